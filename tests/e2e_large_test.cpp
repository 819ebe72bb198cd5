// A 16384 x 16384 picture end to end: it loads, `q` segments it and prints the listing, the
// part of the 1000 x 16814 window on the screen shows the top of the framed picture, and at
// 700 x 500 (the down arrow) the window shows the picture's lower-left corner, pixel for pixel.
// OpenGL draws at most 16384 rows here (Mesa's largest viewport), so the canvas, 16394 rows up,
// lies beyond what it can draw and is not checked.
#include "BmpWriter.h"
#include "Patience.h"
#include "Picture.h"
#include "ProgramTest.h"
#include "QuadModel.h"
#include "XHarness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const int kSide = 16384;

// The picture's rows among the top `rows` rows of the window: its left half red, its first
// column grey once framed.
Picture TopOfPicture(int rows, bool framed) {
    int below = kSide + kWindowExtra - rows; // window rows under the grabbed ones
    Picture top(kWindowWidth, kSide - below, kRed);
    if (framed) top.Fill(0, 0, 1, top.height, kFrameGrey);
    return top;
}

class LargePicture : public ProgramTest {
protected:
    // Polls until the picture's rows on the screen show `expected`: the canvas above them is
    // beyond what OpenGL draws.
    ::testing::AssertionResult ShowsPicture(const Picture& expected) {
        std::string why;
        bool same = WaitUntil(
            [&] {
                Picture seen;
                if (!GrabOnScreen(x, w, &seen)) return false;
                seen.height = expected.height; // the picture's rows are the lowest ones grabbed
                seen.rgb.resize(expected.rgb.size());
                why = Difference(expected, seen);
                return why.empty();
            },
            kShowPatience, 200);
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why;
    }
};

TEST_F(LargePicture, LoadsSegmentsAndShows) {
    if (program.Emulated())
        GTEST_SKIP() << "not under emulation: 768 MiB through " << program.Describe()
                     << " takes minutes to show what the native run shows";
    BmpFile f;
    f.width = f.height = kSide;
    std::string path = dir.File("large.bmp");
    ASSERT_TRUE(WriteRows(path, f, size_t(kSide) * 3, [](int, unsigned char* row) {
        for (int i = 0; i < kSide; i++) {
            unsigned char v = i < kSide / 2 ? 0 : 255; // red (stored BGR) then white
            row[3 * i] = v, row[3 * i + 1] = v, row[3 * i + 2] = 255;
        }
    }));

    ASSERT_TRUE(StartWithWindow({path}));
    int rows = ScreenHeight(x);
    EXPECT_TRUE(ShowsPicture(TopOfPicture(rows, false)));

    ASSERT_TRUE(Press('q'));
    const std::string listing = "GRAY  \n-RED   \n-WHITE \n-RED   \n-WHITE \n";
    EXPECT_TRUE(
        run.WaitStdout([&](const std::string& out) { return out == listing; }, kOutputPatience))
        << run.Stdout();
    EXPECT_TRUE(ShowsPicture(TopOfPicture(rows, true)));

    ASSERT_TRUE(Press(XK_Down));
    Picture corner(700, 500, kRed); // the frames' row 0 and column 0
    corner.Fill(0, 0, 700, 1, kFrameGrey);
    corner.Fill(0, 0, 1, 500, kFrameGrey);
    EXPECT_TRUE(Shows(corner));
    EXPECT_TRUE(run.Running()) << State();
}

} // namespace
