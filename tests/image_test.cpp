// The image class: allocation, pixel and line operations with their clipping, the classes it
// keeps, exact luminance, and loading through the extension test.
#include "BmpWriter.h"
#include "Fixtures.h"
#include "ImageClassNEW.h"
#include "Picture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(ImageClass, DefaultHasNoPixels) {
    ImageClass img;
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.posX, 0);
    EXPECT_EQ(img.posY, 0);
    EXPECT_EQ(img.zoomX, 1.0f);
    EXPECT_EQ(img.zoomY, 1.0f);
}

TEST(ImageClass, SizedIsWhiteAndClearRestoresWhite) {
    Img img(1000, 400);
    ASSERT_NE(img.image.pixels, nullptr);
    EXPECT_EQ(img.image.SizeX(), 1000);
    EXPECT_EQ(img.image.SizeY(), 400);
    EXPECT_EQ(img.Now(), Picture(1000, 400, kWhite));
    img.image.DrawPixel(3, 7, 1, 2, 3);
    img.image.DrawLineH(399, 0, 999, 0, 0, 0);
    img.image.Clear();
    EXPECT_EQ(img.Now(), Picture(1000, 400, kWhite));
    img.image.Delete();
    EXPECT_EQ(img.image.pixels, nullptr);
    img.image.Delete(); // twice is harmless
}

// A size the memory cannot hold, or a negative one, leaves the image without pixels rather than
// failing later.
TEST(ImageClass, SizesThatCannotBeAllocatedLeaveNoPixels) {
    const int sizes[][2] = {{1 << 30, 1 << 30}, {-1, 5}, {5, -1}};
    for (auto& s : sizes) {
        ImageClass img(s[0], s[1]);
        EXPECT_EQ(img.pixels, nullptr) << s[0] << " x " << s[1];
    }
}

TEST(ImageClass, SetSizeReplacesPixelsAndResetsPlacement) {
    Img img(4, 4);
    img.image.SetPos(5, 6);
    img.image.DrawPixel(0, 0, 0, 0, 0);
    img.image.SetSize(3, 2);
    EXPECT_EQ(img.image.posX, 0);
    EXPECT_EQ(img.image.posY, 0);
    EXPECT_EQ(img.Now(), Picture(3, 2, kWhite));
}

TEST(ImageClass, PixelsAreRgbBottomRowFirst) {
    Img img(3, 2);
    img.image.DrawPixel(2, 1, 10, 20, 30);
    const unsigned char* top_right = img.image.GetImagePtr() + (2 + 1 * 3) * 3;
    EXPECT_EQ(top_right[0], 10);
    EXPECT_EQ(top_right[1], 20);
    EXPECT_EQ(top_right[2], 30);
    unsigned char r, g, b;
    img.image.ReadPixel(2, 1, r, g, b);
    EXPECT_EQ(Rgb({r, g, b}), Rgb({10, 20, 30}));
}

struct LineCase {
    const char* name;
    bool horizontal;
    int at, from, to;
    std::vector<std::pair<int, int>> painted; // (x, y)
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class Lines : public ::testing::TestWithParam<LineCase> {};

// Lines paint both ends, in either order, and drop what lies outside the picture (frames are
// drawn one past the right and top edges).
TEST_P(Lines, PaintExactlyTheirPixels) {
    const LineCase& c = GetParam();
    Img img(12, 8);
    if (c.horizontal)
        img.image.DrawLineH(c.at, c.from, c.to, 100, 100, 100);
    else
        img.image.DrawLineV(c.at, c.from, c.to, 100, 100, 100);
    Picture expected(12, 8);
    for (auto [x, y] : c.painted)
        expected.Set(x, y, kFrameGrey);
    EXPECT_EQ(Difference(expected, img.Now()), "");
}

std::vector<std::pair<int, int>> Row(int y, int x1, int x2) {
    std::vector<std::pair<int, int>> v;
    for (int x = x1; x <= x2; x++)
        v.push_back({x, y});
    return v;
}

std::vector<std::pair<int, int>> Column(int x, int y1, int y2) {
    std::vector<std::pair<int, int>> v;
    for (int y = y1; y <= y2; y++)
        v.push_back({x, y});
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    ImageClass, Lines,
    ::testing::Values(LineCase{"HReversed", true, 5, 9, 3, Row(5, 3, 9)},
                      LineCase{"HOnePixel", true, 5, 3, 3, Row(5, 3, 3)},
                      LineCase{"HPastRightEdge", true, 2, 4, 12, Row(2, 4, 11)},
                      LineCase{"HPastBothEdges", true, 0, -5, 40, Row(0, 0, 11)},
                      LineCase{"HRowAbove", true, 8, 0, 11, {}},
                      LineCase{"HRowBelow", true, -1, 0, 11, {}},
                      LineCase{"HAllLeft", true, 3, -9, -1, {}},
                      LineCase{"V", false, 4, 2, 6, Column(4, 2, 6)},
                      LineCase{"VReversed", false, 4, 6, 2, Column(4, 2, 6)},
                      LineCase{"VPastTopEdge", false, 0, 3, 8, Column(0, 3, 7)},
                      LineCase{"VColumnRight", false, 12, 0, 7, {}},
                      LineCase{"VColumnLeft", false, -1, 0, 7, {}}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return p.param.name; });

TEST(ImageClass, PositionsOutsideArePassedOverAndReadBlack) {
    Img img(5, 4);
    const int outside[][2] = {{5, 0}, {0, 4}, {-1, 0}, {0, -1}, {5, 4}, {1 << 30, 1 << 30}};
    for (auto& p : outside) {
        img.image.DrawPixel(p[0], p[1], 0, 0, 0);
        unsigned char r = 1, g = 1, b = 1;
        img.image.ReadPixel(p[0], p[1], r, g, b);
        EXPECT_EQ(Rgb({r, g, b}), kBlack) << p[0] << "," << p[1];
        EXPECT_EQ(img.image.GetPointIntensity(p[0], p[1]), 0.0);
    }
    EXPECT_EQ(img.Now(), Picture(5, 4, kWhite));
}

struct Luma {
    Rgb c;
    double value;  // what GetPointIntensity returns
    bool below200; // decided as the exact decimal value decides
    bool above250;
};

// The sum of the three double products lands just below 200 for (74, 254, 254); the exact
// value is 200, which is neither below nor above it.
TEST(ImageClass, LuminanceComparesAsTheExactDecimal) {
    const Luma cases[] = {
        {{200, 200, 200}, 200, false, false}, {{250, 250, 250}, 250, false, false},
        {{251, 251, 251}, 251, false, true},  {{74, 254, 254}, 200, false, false},
        {{95, 245, 245}, 200, false, false},  {{199, 199, 199}, 199, true, false},
        {{255, 255, 255}, 255, false, true},  {{255, 255, 0}, 226.95, false, false},
        {{0, 0, 0}, 0, true, false},          {{100, 100, 100}, 100, true, false},
    };
    Img img(1, 1);
    for (const Luma& l : cases) {
        img.image.DrawPixel(0, 0, l.c.r, l.c.g, l.c.b);
        double v = img.image.GetPointIntensity(0, 0);
        EXPECT_DOUBLE_EQ(v, l.value) << ToString(l.c);
        EXPECT_EQ(v < 200, l.below200) << ToString(l.c);
        EXPECT_EQ(v > 250, l.above250) << ToString(l.c);
    }
}

TEST(ImageClass, CopyToCopiesBytesAndNeverOverrunsTheDestination) {
    Img src(4, 3), small(2, 2), big(5, 5);
    src.image.DrawPixel(0, 0, 1, 2, 3);
    src.image.CopyTo(&big.image);
    EXPECT_EQ(big.image.GetImagePtr()[0], 1);
    EXPECT_EQ(big.image.GetImagePtr()[2], 3);
    src.image.CopyTo(
        &small.image); // only its 12 bytes are written; a sanitizer build would see an overrun
    EXPECT_EQ(small.image.GetImagePtr()[1], 2);
}

// Every way the program draws into a picture, lines running off every edge among them, leaves
// the classes it keeps those of its pixels once brought up to date; so does clearing it, and
// copying into it.
TEST(ImageClass, KeptClassesFollowEveryDrawing) {
    const int w = 13, h = 7;
    Img img(w, h), other(w + 2, h);
    auto expectExact = [&](ImageClass& image, const std::string& after) {
        image.UpdateClasses();
        std::vector<unsigned char> expected(size_t(image.SizeX()) * size_t(image.SizeY()));
        ClassifyPixels(image.GetImagePtr(), expected.size(), expected.data());
        ASSERT_EQ(std::vector<unsigned char>(image.classes, image.classes + expected.size()),
                  expected)
            << "after " << after;
    };
    ASSERT_TRUE(img.image.KeepClasses());
    expectExact(img.image, "KeepClasses");
    const unsigned char colours[][3] = {{255, 0, 0}, {100, 100, 100}, {0, 251, 0},
                                        {0, 0, 255}, {255, 255, 255}, {74, 254, 254}};
    int k = 0;
    for (const unsigned char* c : colours) {
        img.image.DrawPixel(k, k % h, c[0], c[1], c[2]);
        img.image.DrawPixel(w, -1, c[0], c[1], c[2]); // outside: passed over
        img.image.DrawLineH(k % h, -3 + k, w + 2 - k, c[0], c[1], c[2]);
        img.image.DrawLineV(w - 1 - k, h + 1, -2 + k, c[0], c[1], c[2]);
        expectExact(img.image, "drawing in colour " + std::to_string(k));
        k++;
    }
    img.image.Clear();
    expectExact(img.image, "Clear");
    ASSERT_TRUE(other.image.KeepClasses());
    other.image.DrawLineH(2, 0, w + 1, 255, 0, 0);
    other.image.CopyTo(&img.image);
    expectExact(img.image, "CopyTo");
}

class LoadTest : public ::testing::Test {
protected:
    TempDir temp;
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(temp.Create());
        dir = temp.path;
    }
};

// Only the third character from the end decides whether a name is tried.
TEST_F(LoadTest, ExtensionTestLooksAtOneCharacter) {
    Picture p(3, 2, kRed);
    p.Set(2, 1, kBlue);
    const char* passing[] = {"a.bmp", "a.BMP", "a.bxx", "a.Bz!"};
    for (const char* name : passing) {
        std::string path = dir + "/" + name;
        ASSERT_TRUE(WriteFile(path, Bmp24(p)));
        Img img;
        EXPECT_EQ(img.image.Load(path.c_str()), 1) << name;
        EXPECT_EQ(Difference(p, img.Now()), "") << name;
    }
    const char* failing[] = {"a.png", "a.bm", "bmp.x"};
    for (const char* name : failing) {
        std::string path = dir + "/" + name;
        ASSERT_TRUE(WriteFile(path, Bmp24(p)));
        Img img(2, 2);
        PixelRecord* before = img.image.pixels;
        EXPECT_EQ(img.image.Load(path.c_str()), 0) << name;
        EXPECT_EQ(img.image.pixels, before) << "a refused name leaves the pixels";
    }
}

// Names too short to have a third character from the end fail the test.
TEST(ImageClass, ShortNamesAreRefused) {
    const char* names[] = {"ab", "b", ""};
    for (const char* name : names) {
        Img img(2, 2);
        PixelRecord* before = img.image.pixels;
        EXPECT_EQ(img.image.Load(name), 0) << name;
        EXPECT_EQ(img.image.pixels, before);
    }
}

TEST_F(LoadTest, UnreadableFilesLeaveNoPixels) {
    ASSERT_TRUE(WriteFile(dir + "/text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(WriteFile(dir + "/empty.bmp", Bytes{}));
    std::vector<std::string> names = {dir + "/missing.bmp", dir + "/text.bmp", dir + "/empty.bmp"};
    for (const NotAFile& n : NotFiles(temp))
        names.push_back(n.path);
    for (const std::string& name : names) {
        ImageClass img(2, 2);
        EXPECT_EQ(img.Load(name.c_str()), 0) << name;
        EXPECT_EQ(img.pixels, nullptr) << name;
    }
}

} // namespace
