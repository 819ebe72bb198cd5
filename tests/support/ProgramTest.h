// The fixture the end-to-end tests share: the test executable's Xvfb, a fixture folder and one
// run of the program, killed afterwards with its window waited out, so that the next test in
// the same process finds only its own; and the ways to open a picture in it and to see what its
// window shows and what it prints, each waiting as long as Patience.h allows.
#ifndef TESTS_PROGRAMTEST_H
#define TESTS_PROGRAMTEST_H

#include "BmpWriter.h"
#include "Launch.h"
#include "Patience.h"
#include "Picture.h"
#include "QuadModel.h"
#include "TempDir.h"
#include "XHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

const char* const kTitle = "Quadtree - Pressione 'q' para testar...";

class ProgramTest : public ::testing::Test {
protected:
    VirtualDisplay* display = nullptr;
    Display* x = nullptr;
    std::string displayName;
    TempDir dir;
    ProgramRun run;
    const Launcher& program = ProgramUnderTest(QUADTREE_EXE);
    Window w = 0;   // the program's window, once found
    int frameX = 0; // where the window's client area lies when the program asks for (0, 0):
    int frameY = 0; // Wine leaves room for a frame it does not draw

    void SetUp() override {
        std::string why;
        display = SharedDisplay(&why);
        ASSERT_NE(display, nullptr) << why;
        x = display->x;
        displayName = display->name;
        ASSERT_TRUE(dir.Create());
    }

    void TearDown() override {
        run.Kill();
        if (x != nullptr)
            WaitUntil([&] { return WindowsTitled(x, kTitle).empty(); }, kWindowGonePatience);
    }

    // Starts the program under test with `args`.
    bool Start(const std::vector<std::string>& args) {
        return StartProgram(run, program, args, *display);
    }

    // Starts the program under test with `args` and waits for its window: keys sent earlier
    // could reach no window.
    ::testing::AssertionResult StartWithWindow(const std::vector<std::string>& args) {
        if (!Start(args)) return ::testing::AssertionFailure() << run.error;
        return HasWindow();
    }

    // Waits for the window of the program that `run` has started.
    ::testing::AssertionResult HasWindow() {
        if (WaitForWindow() != 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no window; " << State();
    }

    // Starts the program on `picture`, written into the fixture folder, and waits until its
    // window shows it.
    ::testing::AssertionResult Open(const Picture& picture) {
        std::string path = dir.File("picture.bmp");
        if (!WriteFile(path, Bmp24(picture))) return ::testing::AssertionFailure() << path;
        ::testing::AssertionResult started = StartWithWindow({path});
        if (!started) return started;
        return Shows(Demo(picture).Window());
    }

    // Polls until the window has `expected`'s size and shows it: all of it, or for a window
    // taller than the screen, its rows on the screen.
    ::testing::AssertionResult Shows(const Picture& expected) {
        std::string why;
        if (WaitForContents(x, w, expected, kShowPatience, &why))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why << "; " << State();
    }

    // The program's window once it is mapped; 0 if the program ends or the time runs out first.
    Window WaitForWindow() {
        w = 0;
        WaitUntil([&] { return (w = FindWindow(x, kTitle)) != 0 || !run.Running(); },
                  kWindowPatience);
        WindowGeometry g;
        if (w != 0 && program.platform == Platform::kWine && GetGeometry(x, w, &g)) {
            frameX = g.x;
            frameY = g.y;
            NotePlatformLimit("under Wine the client area of a window placed at (0, 0) lies at (" +
                              std::to_string(g.x) + ", " + std::to_string(g.y) +
                              "), inside the frame Wine does not draw; window positions are "
                              "checked from there");
        }
        return w;
    }

    // Polls until the window's client area is at (`left`, `top`) as the program asked, `width` x
    // `height`; `framed` for a window with its frame (not full screen).
    ::testing::AssertionResult PlacedAt(int left, int top, int width, int height,
                                        bool framed = true) {
        if (framed) left += frameX, top += frameY;
        WindowGeometry g;
        bool there = WaitUntil(
            [&] {
                return GetGeometry(x, w, &g) && g.x == left && g.y == top && g.width == width &&
                       g.height == height;
            },
            kShowPatience);
        if (there) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "window at (" << g.x << ", " << g.y << ") " << g.width << "x" << g.height
               << ", expected (" << left << ", " << top << ") " << width << "x" << height << "; "
               << State();
    }

    std::string State() {
        return "the program " + run.Describe() + "; its standard error: \"" + run.Stderr() + "\"";
    }

    ::testing::AssertionResult Press(KeySym sym) {
        if (SendKey(x, w, sym)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot send key " << sym << "; " << State();
    }

    // Everything the program has printed, with its line ends as the native build writes them.
    std::string Stdout() { return program.Native(run.Stdout()); }

    // Standard error without the warning Windows freeglut gives when DISPLAY is set, as Wine
    // needs it to be (the variable names an X display, which Windows cannot open).
    std::string ToolkitWarningsLeftOut(const std::string& err) {
        if (program.platform != Platform::kWine) return err;
        const std::string warning = "This is quite likely caused by a bad '-display' parameter\n";
        std::string kept;
        for (size_t at = 0, end; at < err.size(); at = end) {
            end = err.find('\n', at);
            end = end == std::string::npos ? err.size() : end + 1;
            std::string line = err.substr(at, end - at);
            if (line.compare(0, 10, "freeglut (") == 0 || line == warning) {
                NotePlatformLimit("under Wine, Windows freeglut warns on standard error about "
                                  "the DISPLAY variable; the warning is left out of the checks");
                continue;
            }
            kept += line;
        }
        return kept;
    }

    // Waits until the program has printed as much as `expected`, then compares all of it, line
    // by line.
    ::testing::AssertionResult Printed(const std::string& expected) {
        run.WaitStdout(
            [&](const std::string& s) { return program.Native(s).size() >= expected.size(); },
            kOutputPatience);
        std::string out = Stdout();
        if (out == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "printed:\n"
                                             << out << "\nexpected:\n"
                                             << expected << "\n"
                                             << State();
    }
};

#endif
