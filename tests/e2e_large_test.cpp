// A 16384 x 16384 picture end to end: it loads, `q` segments it and prints the listing, the
// part of the 1000 x 16814 window on the screen shows the top of the framed picture, and at
// 700 x 500 (the down arrow) the window shows the picture's lower-left corner, pixel for pixel.
// OpenGL draws at most 16384 rows here (Mesa's largest viewport), so the canvas, 16394 rows up,
// lies beyond what it can draw and is not checked.
#include "BmpWriter.h"
#include "Launch.h"
#include "Picture.h"
#include "QuadModel.h"
#include "XHarness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kTitle = "Quadtree - Pressione 'q' para testar...";
const int kSide = 16384;
const double kPatience = 120; // seconds: writing and loading 768 MiB on a shared machine

// The picture's rows among the top `rows` rows of the window: its left half red, its first
// column grey once framed.
Picture TopOfPicture(int rows, bool framed) {
    int below = kSide + kWindowExtra - rows; // window rows under the grabbed ones
    Picture top(kWindowWidth, kSide - below, kRed);
    if (framed) top.Fill(0, 0, 1, top.height, kFrameGrey);
    return top;
}

bool ShowsPicture(Display* x, Window w, const Picture& expected, std::string* why) {
    return WaitUntil(
        [&] {
            Picture seen;
            if (!GrabOnScreen(x, w, &seen)) return false;
            seen.height = expected.height; // the picture's rows are the lowest ones grabbed
            seen.rgb.resize(expected.rgb.size());
            *why = Difference(expected, seen);
            return why->empty();
        },
        kPatience, 200);
}

TEST(LargePicture, LoadsSegmentsAndShows) {
    const Launcher& program = ProgramUnderTest(QUADTREE_EXE);
    if (program.Emulated())
        GTEST_SKIP() << "not under emulation: 768 MiB through " << program.Describe()
                     << " takes minutes to show what the native run shows";
    std::string reason;
    VirtualDisplay* display = SharedDisplay(&reason);
    ASSERT_NE(display, nullptr) << reason;
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    BmpFile f;
    f.width = f.height = kSide;
    std::string path = dir.File("large.bmp");
    ASSERT_TRUE(WriteRows(path, f, size_t(kSide) * 3, [](int, unsigned char* row) {
        for (int x = 0; x < kSide; x++) {
            unsigned char v = x < kSide / 2 ? 0 : 255; // red (stored BGR) then white
            row[3 * x] = v, row[3 * x + 1] = v, row[3 * x + 2] = 255;
        }
    }));

    ProgramRun run;
    ASSERT_TRUE(StartProgram(run, program, {path}, display->name)) << run.error;
    Window w = 0;
    WaitUntil([&] { return (w = FindWindow(display->x, kTitle)) != 0 || !run.Running(); },
              kPatience);
    ASSERT_NE(w, Window(0)) << "the program " << run.Describe() << ": " << run.Stderr();
    int rows = ScreenHeight(display->x);
    std::string why;
    EXPECT_TRUE(ShowsPicture(display->x, w, TopOfPicture(rows, false), &why)) << why;

    ASSERT_TRUE(SendKey(display->x, w, 'q'));
    const std::string listing = "GRAY  \n-RED   \n-WHITE \n-RED   \n-WHITE \n";
    EXPECT_TRUE(run.WaitStdout([&](const std::string& out) { return out == listing; }, kPatience))
        << run.Stdout();
    EXPECT_TRUE(ShowsPicture(display->x, w, TopOfPicture(rows, true), &why)) << why;

    ASSERT_TRUE(SendKey(display->x, w, XK_Down));
    Picture corner(700, 500, kRed); // the frames' row 0 and column 0
    corner.Fill(0, 0, 700, 1, kFrameGrey);
    corner.Fill(0, 0, 1, 500, kFrameGrey);
    EXPECT_TRUE(WaitForContents(display->x, w, corner, kPatience, &why)) << why;
    EXPECT_TRUE(run.Running()) << run.Describe() << ": " << run.Stderr();
}

} // namespace
