// The fixture the end-to-end tests share: the test executable's Xvfb, a fixture folder and one
// run of the program, killed afterwards with its window waited out, so that the next test in
// the same process finds only its own.
#ifndef TESTS_PROGRAMTEST_H
#define TESTS_PROGRAMTEST_H

#include "XHarness.h"

#include <gtest/gtest.h>

#include <string>

const char* const kTitle = "Quadtree - Pressione 'q' para testar...";

class ProgramTest : public ::testing::Test {
protected:
    VirtualDisplay* display = nullptr;
    Display* x = nullptr;
    std::string displayName;
    TempDir dir;
    ProgramRun run;
    Window w = 0; // the program's window, once found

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
        if (x != nullptr) WaitUntil([&] { return WindowsTitled(x, kTitle).empty(); }, 60);
    }

    // The program's window once it is mapped; 0 if the program ends or the time runs out first.
    Window WaitForWindow(double seconds) {
        w = 0;
        WaitUntil([&] { return (w = FindWindow(x, kTitle)) != 0 || !run.Running(); }, seconds);
        return w;
    }

    std::string State() {
        return "the program " + run.Describe() + "; its standard error: \"" + run.Stderr() + "\"";
    }

    ::testing::AssertionResult Press(KeySym sym) {
        if (SendKey(x, w, sym)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot send key " << sym << "; " << State();
    }

    // Waits until the program has printed as much as `expected`, then compares all of it.
    ::testing::AssertionResult Printed(const std::string& expected, double seconds) {
        run.WaitStdout([&](const std::string& s) { return s.size() >= expected.size(); }, seconds);
        std::string out = run.Stdout();
        if (out == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "printed:\n"
                                             << out << "\nexpected:\n"
                                             << expected << "\n"
                                             << State();
    }
};

#endif
