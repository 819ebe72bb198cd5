// End-to-end tests of the program's keys under a private Xvfb, with real key presses: what `q`
// prints and draws (once and twice), the black-and-white copy of `2`, Escape, keys that do
// nothing, and the two window sizes of the arrows, each compared with the test model.
#include "Picture.h"
#include "ProgramTest.h"
#include "QuadModel.h"
#include "XHarness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const Rgb kYellow{255, 255, 0};
const Rgb kMagenta{255, 0, 255};
const Rgb kCyan{0, 255, 255};

// 100 wide, so the level-3 regions are 12 and 13 wide: a leaf of each class, yellow and
// magenta counting as red and cyan as green, a quarter with exactly one twentieth black that is
// still white, a quarter of luminance exactly 250 (no class) that splits down to the level-3
// regions, and a mixed level-2 region whose children differ.
Picture Blocks() {
    Picture p(100, 80, kWhite);
    p.Fill(0, 0, 25, 20, kGreen);
    p.Fill(25, 0, 50, 20, kBlue);
    p.Fill(0, 20, 25, 40, kYellow);
    p.Fill(25, 20, 37, 40, kCyan);
    p.Fill(37, 20, 50, 40, kBlack);
    p.Fill(50, 0, 100, 40, Rgb{250, 250, 250});
    p.Fill(50, 40, 100, 80, kMagenta);
    p.Fill(10, 40, 11, 80, kBlack); // 40 + 40 + 20 = 100 of the quarter's 2000 pixels
    p.Fill(20, 40, 21, 80, kBlack);
    p.Fill(30, 40, 31, 60, kBlack);
    return p;
}

// 20 wide and taller than wide: regions of 3 columns split into 1 and 2, so level-4 nodes
// appear beside missing siblings; the frames of the first `q` change much of the second tree.
Picture Tall() {
    Picture p(20, 60, kBlack);
    for (int y = 0; y < 30; y += 2)
        p.Fill(0, y, 20, y + 1, kWhite);
    p.Fill(0, 30, 5, 60, kRed);
    p.Fill(10, 30, 15, 60, kGreen);
    p.Fill(15, 30, 20, 60, kBlue);
    p.Fill(17, 30, 18, 60, kWhite);
    return p;
}

// Cells of class colours, threshold greys and black, not aligned with the regions, under a
// green band: deep trees for any size.
Picture Mosaic(int w, int h) {
    const Rgb colours[] = {kWhite,          kRed,    kGreen,          kBlue,          kBlack, kCyan,
                           {250, 250, 250}, kYellow, {200, 200, 200}, {199, 199, 199}};
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.Set(x, y, colours[(x / 23 * 7 + y / 17 * 3) % 10]);
    p.Fill(0, h - h / 4, w / 2, h, kGreen);
    return p;
}

// Every channel varies, so a shifted or wrapped copy differs; in a picture larger than the
// canvas, dark pixels lie beyond it on both sides, and patches of luminance 200 (twice, white in
// the copy) and 199 (black) sit inside it.
Picture Stripes(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.Set(x, y,
                  Rgb{(unsigned char)(x * 7 + y * 3), (unsigned char)(x * 2 + y * 11),
                      (unsigned char)(x + y * 5)});
    if (w < 130 || h < 110) return p;
    p.Fill(100, 100, 110, 110, Rgb{200, 200, 200});
    p.Fill(110, 100, 120, 110, Rgb{74, 254, 254});
    p.Fill(120, 100, 130, 110, Rgb{199, 199, 199});
    return p;
}

struct PictureCase {
    const char* name;
    std::function<Picture()> make;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<PictureCase>& p) {
    return p.param.name;
}

class Keys : public ProgramTest {};

class KeyQ : public Keys, public ::testing::WithParamInterface<PictureCase> {};

// Each `q` prints a tree of the picture as it is then, frames it into the picture and draws its
// diagram; the second tree is built on the first one's frames.
TEST_P(KeyQ, ListsFramesAndDiagramsTheTreeTwice) {
    Demo demo(GetParam().make());
    ASSERT_TRUE(Open(demo.picture));
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Press('q'));
        demo.PressQ();
        EXPECT_TRUE(Printed(demo.printed));
        ASSERT_TRUE(Shows(demo.Window()));
    }
    EXPECT_TRUE(run.Running()) << State();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, KeyQ,
    ::testing::Values(PictureCase{"Halves640x480", [] { return Halves(640, 480); }},
                      PictureCase{"Blocks100x80", Blocks}, PictureCase{"Tall20x60", Tall},
                      // Rows of height 0 below the first levels: only the width ends the tree.
                      PictureCase{"Flat800x2", [] { return Stripes(800, 2); }},
                      // Under 16 wide the 1-wide regions end it.
                      PictureCase{"Narrow15x4", [] { return Stripes(15, 4); }}),
    CaseName);

// The frames come out as black lines; a second `2` redraws the same copy. The resize after it
// is there to know that the second `2` has been handled: keys are handled in order.
TEST_F(Keys, TwoCopiesTheFramedPictureInBlackAndWhite) {
    Demo demo(Blocks());
    ASSERT_TRUE(Open(demo.picture));
    ASSERT_TRUE(Press('q'));
    demo.PressQ();
    ASSERT_TRUE(Printed(demo.printed));
    ASSERT_TRUE(Press('2'));
    demo.Press2();
    ASSERT_TRUE(Shows(demo.Window()));
    ASSERT_TRUE(Press('2'));
    ASSERT_TRUE(Press(XK_Down));
    EXPECT_TRUE(Shows(demo.Window(700, 500)));
    EXPECT_EQ(Stdout(), demo.printed);
}

TEST_F(Keys, TwoCopiesOnlyWhatFitsTheCanvas) {
    Demo demo(Stripes(1200, 500));
    ASSERT_TRUE(Open(demo.picture));
    ASSERT_TRUE(Press('2'));
    demo.Press2();
    EXPECT_TRUE(Shows(demo.Window()));
    EXPECT_TRUE(run.Running()) << State();
    EXPECT_EQ(Stdout(), "");
}

TEST_F(Keys, EscapeEndsWithStatusZero) {
    Demo demo(Tall());
    ASSERT_TRUE(Open(demo.picture));
    ASSERT_TRUE(Press('q'));
    demo.PressQ();
    ASSERT_TRUE(Printed(demo.printed));
    ASSERT_TRUE(Press(XK_Escape));
    ASSERT_TRUE(run.WaitExit(kExitPatience)) << State();
    EXPECT_EQ(run.ExitCode(), 0) << State();
    EXPECT_EQ(Stdout(), demo.printed);
}

// Had any of the other keys drawn, printed, resized or quit, the window after the `2` that
// follows them would differ from a plain copy of the unframed picture, or text would be there.
TEST_F(Keys, OtherKeysDoNothing) {
    Demo demo(Blocks());
    ASSERT_TRUE(Open(demo.picture));
    for (KeySym k : {KeySym('Q'), KeySym('a'), KeySym('1'), KeySym('3'), KeySym(' '),
                     KeySym(XK_Return), KeySym(XK_Left), KeySym(XK_Right)})
        ASSERT_TRUE(Press(k));
    ASSERT_TRUE(Press('2'));
    demo.Press2();
    EXPECT_TRUE(Shows(demo.Window()));
    EXPECT_EQ(Stdout(), "");
    EXPECT_TRUE(run.Running()) << State();
}

class DownArrow : public Keys, public ::testing::WithParamInterface<PictureCase> {};

// 700 x 500 at (50, 50), the layout kept from the lower-left corner and cut at the top and
// right; a canvas starting at or above row 500 is not drawn. `q` still works at that size.
TEST_P(DownArrow, ShrinksTo700x500AndQStillWorks) {
    Demo demo(GetParam().make());
    ASSERT_TRUE(Open(demo.picture));
    ASSERT_TRUE(Press(XK_Down));
    EXPECT_TRUE(PlacedAt(50, 50, 700, 500));
    ASSERT_TRUE(Shows(demo.Window(700, 500)));
    ASSERT_TRUE(Press('q'));
    demo.PressQ();
    EXPECT_TRUE(Printed(demo.printed));
    EXPECT_TRUE(Shows(demo.Window(700, 500)));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DownArrow,
    ::testing::Values(PictureCase{"WholeCanvasRows100x80", Blocks},
                      PictureCase{"TenCanvasRows640x480", [] { return Halves(640, 480); }},
                      PictureCase{"NoCanvas300x700", [] { return Mosaic(300, 700); }},
                      PictureCase{"NoCanvasWide1200x490", [] { return Mosaic(1200, 490); }}),
    CaseName);

// Full screen is the whole 2400 x 2400 screen, with the layout kept from the lower-left corner.
TEST_F(Keys, UpArrowFillsTheScreenAndQStillWorks) {
    Demo demo(Blocks());
    ASSERT_TRUE(Open(demo.picture));
    ASSERT_TRUE(Press(XK_Up));
    EXPECT_TRUE(PlacedAt(0, 0, 2400, 2400, false));
    ASSERT_TRUE(Shows(demo.Window(2400, 2400)));
    ASSERT_TRUE(Press('q'));
    demo.PressQ();
    EXPECT_TRUE(Printed(demo.printed));
    EXPECT_TRUE(Shows(demo.Window(2400, 2400)));
}

} // namespace
