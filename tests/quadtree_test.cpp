// The quadtree: nodes, the classification at its exact boundaries, the shapes of trees the
// subdivision rules make, frames, the listing, lines and the diagram.
#include "Fixtures.h"
#include "ImageClassNEW.h"
#include "NodoQuad.h"
#include "Picture.h"
#include "QuadModel.h"
#include "Quadtree.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(NodoQuad, HoldsItsRegionAndPrintsIt) {
    const char* names[] = {"RED   ", "GREEN ", "BLUE  ", "GRAY  ", "WHITE "};
    for (int status = RED; status <= WHITE; status++) {
        nodoQuad n(0, 0, 640, 480, status);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(n.getFilho(i), nullptr);
        EXPECT_EQ(n.getStringStatus(), names[status]);
    }
    nodoQuad n(0, 0, 640, 480, GRAY);
    EXPECT_EQ(Printed([&] { n.Imprime(); }), "(0,0-640,480)    Status: GRAY  \n");
}

TEST(NodoQuad, DrawBoxOutlinesTheRegionWithBothEnds) {
    Img img(Picture(12, 8));
    nodoQuad(0, 0, 8, 4, WHITE).DrawBox(&img.image);
    nodoQuad(10, 2, 10, 6, RED).DrawBox(&img.image); // no width: one column
    Picture expected(12, 8);
    expected.Fill(0, 0, 9, 5, kFrameGrey);
    expected.Fill(1, 1, 8, 4, kWhite);
    expected.Fill(10, 2, 11, 7, kFrameGrey);
    EXPECT_EQ(Difference(expected, img.Now()), "");
}

struct StatusCase {
    const char* what;
    Picture picture;
    int status;
    Rule rule = Rule(); // the program's unless given
};

TEST(QuadTree, ClassifiesAtTheExactBoundaries) {
    const Rgb yellow{255, 255, 0}, magenta{255, 0, 255}, cyan{0, 255, 255};
    const Rule half{50, 8}, all{100, 8};
    const StatusCase cases[] = {
        {"95 of 100 white", WithSome(10, 10, kWhite, kBlack, 5), WHITE},
        {"94 of 100 white", WithSome(10, 10, kWhite, kBlack, 6), GRAY},
        {"9 of 9 red", Picture(3, 3, kRed), RED},
        {"8 of 9 red", WithSome(3, 3, kRed, kBlack, 1), GRAY},
        {"yellow counts as red", Picture(4, 4, yellow), RED},
        {"magenta counts as red", Picture(4, 4, magenta), RED},
        {"cyan counts as green", Picture(4, 4, cyan), GREEN},
        {"blue", WithSome(10, 10, kBlue, kWhite, 5), BLUE},
        {"half red, half green", WithSome(4, 4, kRed, kGreen, 8), GRAY},
        {"luminance exactly 250 is not white", Picture(4, 4, Rgb{255, 251, 231}), RED},
        {"luminance 251 is white", Picture(4, 4, Rgb{251, 251, 251}), WHITE},
        {"components of 250 are no colour", Picture(4, 4, Rgb{250, 0, 0}), GRAY},
        {"frame grey is no colour", Picture(4, 4, kFrameGrey), GRAY},
        // Other shares: both bounds, and one of no whole number of twentieths.
        {"half red, half green at 50 %: red, tried first", WithSome(4, 4, kRed, kGreen, 8), RED,
         half},
        {"half green, half blue at 50 %: green", WithSome(4, 4, kGreen, kBlue, 8), GREEN, half},
        {"half blue, half white at 50 %: white", WithSome(4, 4, kBlue, kWhite, 8), WHITE, half},
        {"7 of 16 red at 50 %", WithSome(4, 4, kBlack, kRed, 7), GRAY, half},
        {"all red at 100 %", Picture(3, 3, kRed), RED, all},
        {"99 of 100 white at 100 %", WithSome(10, 10, kWhite, kBlack, 1), GRAY, all},
        {"2 of 3 blue at 66 %", WithSome(3, 1, kBlue, kBlack, 1), BLUE, Rule{66, 8}},
        {"2 of 3 blue at 67 %", WithSome(3, 1, kBlue, kBlack, 1), GRAY, Rule{67, 8}},
    };
    for (const StatusCase& c : cases) {
        Img img(c.picture);
        quadTree t(&img.image, &img.image, c.rule);
        EXPECT_EQ(t.calcStatus(0, 0, c.picture.width, c.picture.height), c.status) << c.what;
    }
    Img img(Picture(4, 4));
    quadTree t(&img.image, &img.image);
    EXPECT_EQ(t.calcStatus(1, 2, 3, 2), GRAY) << "no area";
    EXPECT_EQ(t.calcStatus(2, 1, 2, 3), GRAY) << "no area";
}

// Counts of nodes by level, and whether a GRAY node has children, for the shape of a tree.
void Shape(nodoQuad* n, int level, std::vector<int>& perLevel) {
    if (n == nullptr) return;
    if (int(perLevel.size()) <= level) perLevel.resize(level + 1);
    perLevel[level]++;
    for (int i = 0; i < 4; i++)
        Shape(n->getFilho(i), level + 1, perLevel);
}

struct ShapeCase {
    int w, h;
    Rgb fill;
    std::vector<int> perLevel;
    Rule rule = Rule(); // the program's unless given
};

// Mixed regions split until a quadrant is narrower than an eighth of the picture, or the
// rule's part of it; only the width decides, and uneven halves differ by one pixel.
TEST(QuadTree, SubdivisionStopsAtAnEighthOfTheWidth) {
    const std::vector<int> full = {1, 4, 16, 64};
    const ShapeCase cases[] = {
        {640, 480, kWhite, {1}},
        {64, 64, kBlack, full},
        {100, 100, kBlack, full}, // 100, 50, 25, then 12 and 13 against a limit of 12
        {800, 2, kBlack, full},   // heights reach 0; widths still end it
        {16, 16, kBlack, full},
        {20, 9, kBlack, {1, 4, 16, 64, 64}}, // level-3 regions 3 wide have two 2-wide ones
        {17, 3, kBlack, {1, 4, 16, 64, 16}}, // 17: 8 and 9, 4 and 5, 2 and 3
        {24, 24, kBlack, full},
        {64, 64, kBlack, {1}, Rule{95, 1}},       // quadrants of half the width
        {20, 9, kBlack, {1, 4, 16}, Rule{95, 4}}, // 20, 10, 5, then 2 and 3 against 5
        {10, 4, kBlack, {1, 4, 8}, Rule{95, 3}},  // 10, 5, then 2 and 3 against 3
        {64, 64, kBlack, {1, 4, 16, 64, 256, 1024, 4096}, Rule{95, 64}}, // down to 1 wide
        {10, 3, kBlack, {1, 4, 16, 64, 64}, Rule{95, 64}}, // narrower than the divisor: 0
    };
    for (const ShapeCase& c : cases) {
        Img img(Picture(c.w, c.h, c.fill));
        quadTree t(&img.image, &img.image, c.rule);
        std::vector<int> perLevel;
        Shape(t.root, 0, perLevel);
        EXPECT_EQ(perLevel, c.perLevel) << c.w << " x " << c.h << ", width / " << c.rule.divisor;
    }
}

// Pictures under twice the divisor wide admit regions one pixel wide, or none wide; they end as
// leaves, and so do those of pictures narrower than the divisor, where no region is too narrow.
TEST(QuadTree, NarrowPicturesTerminate) {
    for (int divisor : {8, 64})
        for (int w = 1; w <= 16; w++)
            for (int h = 1; h <= 3; h++) {
                Img img(Picture(w, h, kBlack));
                quadTree t(&img.image, &img.image, Rule{95, divisor});
                std::vector<int> perLevel;
                Shape(t.root, 0, perLevel);
                ASSERT_FALSE(perLevel.empty());
                EXPECT_LE(perLevel.size(), 6u) << w << " x " << h << ", width / " << divisor;
            }
}

// The quadrants a region would be split into are the children the tree makes of it, in order,
// those not made left out; a leaf of an all-mixed picture has none. The page's build mode splits
// a student's regions by them.
void ExpectQuadrantsAreChildren(const quadTree& t, nodoQuad* n, int* regions) {
    ++*regions;
    int quadrants[4][4];
    const int count = t.Quadrants(n->x1, n->y1, n->x2, n->y2, quadrants);
    int made = 0;
    for (int i = 0; i < 4; i++) {
        nodoQuad* child = n->getFilho(i);
        if (child == nullptr) continue;
        ASSERT_LT(made, count);
        const int box[4] = {child->x1, child->y1, child->x2, child->y2};
        EXPECT_TRUE(std::equal(box, box + 4, quadrants[made]))
            << "child " << i << " of " << n->x1 << " " << n->y1 << " " << n->x2 << " " << n->y2;
        made++;
        ExpectQuadrantsAreChildren(t, child, regions);
    }
    EXPECT_EQ(made, count) << n->x1 << " " << n->y1 << " " << n->x2 << " " << n->y2;
}

TEST(QuadTree, QuadrantsAreTheChildrenMade) {
    const ShapeCase cases[] = {
        {100, 100, kBlack, {}},
        {20, 9, kBlack, {}, Rule{95, 4}},
        {17, 3, kBlack, {}},
        {10, 4, kBlack, {}, Rule{95, 3}},
        {64, 64, kBlack, {}, Rule{95, 64}},
        {3, 5, kBlack, {}, Rule{95, 64}},
    };
    for (const ShapeCase& c : cases) {
        Img img(Picture(c.w, c.h, c.fill));
        quadTree t(&img.image, &img.image, c.rule);
        int regions = 0;
        ExpectQuadrantsAreChildren(t, t.root, &regions);
        EXPECT_GT(regions, 1) << c.w << " x " << c.h;
    }
}

TEST(QuadTree, ListingIsPreOrderWithAHyphenALevel) {
    Img img(Halves(640, 480));
    quadTree t(&img.image, &img.image);
    EXPECT_EQ(Printed([&] { t.Imprime(); }), kHalvesListing);
}

TEST(QuadTree, FramesAreDrawnIntoThePictureAndClippedAtItsEdges) {
    Img img(Halves(640, 480));
    quadTree t(&img.image, &img.image);
    t.Caminha();
    Picture expected = Halves(640, 480);
    expected.Fill(0, 0, 640, 1, kFrameGrey); // rows 0 and 240 (480 lies past the top)
    expected.Fill(0, 240, 640, 241, kFrameGrey);
    expected.Fill(0, 0, 1, 480, kFrameGrey); // columns 0 and 320 (640 lies past the right)
    expected.Fill(320, 0, 321, 480, kFrameGrey);
    EXPECT_EQ(Difference(expected, img.Now()), "");
}

struct LineCase {
    const char* what;
    int xa, ya, xb, yb;
    std::vector<std::pair<int, int>> pixels; // all of them, in any order
};

TEST(QuadTree, DrawLinePaintsOnePixelAStepWithFloatRounding) {
    const LineCase cases[] = {
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"shallow backwards", 4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"falling", 4, 0, 0, 2, {{4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}},
        {"steep", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"single point", 10, 10, 10, 10, {{10, 10}}},
        {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    };
    for (const LineCase& c : cases) {
        Img img(Picture(20, 20));
        quadTree t(&img.image, &img.image);
        t.DrawLine(c.xa, c.ya, c.xb, c.yb);
        Picture expected(20, 20);
        for (auto [x, y] : c.pixels)
            expected.Set(x, y, kFrameGrey);
        EXPECT_EQ(Difference(expected, img.Now()), "") << c.what;
    }
}

// Pixels of a line on the canvas, one a row or column along its major axis.
std::vector<int> Across(const Picture& p, bool rows, int from, int to) {
    std::vector<int> at;
    for (int v = from; v <= to; v++)
        for (int u = 0; u < (rows ? p.width : p.height); u++)
            if ((rows ? p.Get(u, v) : p.Get(v, u)) == kFrameGrey) at.push_back(u);
    return at;
}

// The slope is a 32-bit float: -2/40 rounds away from zero, which moves two pixels of this
// diagram line (the root's last grandchild to its last child) one column left of where a
// double slope would put them.
TEST(QuadTree, DiagramLinesFollowTheFloatSlope) {
    Img img(Picture(1000, 400));
    quadTree t(&img.image, &img.image);
    t.DrawLine(935, 110, 933, 150);
    std::vector<int> columns = Across(img.Now(), true, 110, 150);
    ASSERT_EQ(columns.size(), 41u);
    EXPECT_EQ(columns[0], 935);
    EXPECT_EQ(columns[10], 934); // row 120
    EXPECT_EQ(columns[30], 933); // row 140
    EXPECT_EQ(columns[40], 933);

    t.DrawLine(35, 110, 5, 150); // steep: a pixel on every row
    EXPECT_EQ(Across(img.Now(), true, 111, 150).size(), 80u);
}

// Squares of the drawn levels: which columns hold a square's left edge on each level's row.
std::vector<int> SquaresOnRow(const Picture& canvas, int row) {
    std::vector<int> left;
    for (int x = 0; x + 10 < canvas.width; x++) {
        bool square = true;
        for (int i = 0; i <= 10 && square; i++)
            square =
                canvas.Get(x + i, row) == kFrameGrey && canvas.Get(x + i, row + 10) == kFrameGrey &&
                canvas.Get(x, row + i) == kFrameGrey && canvas.Get(x + 10, row + i) == kFrameGrey;
        if (square) left.push_back(x);
    }
    return left;
}

TEST(QuadTree, DiagramOfAFullTreeHasFourLevelsOfSquares) {
    Img picture(Picture(64, 64, kBlack));
    Img canvas(Picture(1000, 400));
    quadTree t(&picture.image, &canvas.image);
    t.Desenha();
    Picture c = canvas.Now();
    EXPECT_EQ(SquaresOnRow(c, 0), std::vector<int>({480}));
    EXPECT_EQ(SquaresOnRow(c, 50), std::vector<int>({120, 360, 600, 840}));
    std::vector<int> level2 = SquaresOnRow(c, 100);
    EXPECT_EQ(level2.size(), 16u);
    EXPECT_EQ(std::vector<int>(level2.begin(), level2.begin() + 4),
              std::vector<int>({30, 90, 150, 210}));
    std::vector<int> level3 = SquaresOnRow(c, 150);
    EXPECT_EQ(level3.size(), 64u);
    EXPECT_EQ(std::vector<int>(level3.begin(), level3.begin() + 4),
              std::vector<int>({0, 14, 28, 42}));
    EXPECT_EQ(std::vector<int>(level3.end() - 4, level3.end()),
              std::vector<int>({900, 914, 928, 942}));
    for (int y = 161; y < 400; y++)
        for (int x = 0; x < 1000; x++)
            ASSERT_EQ(c.Get(x, y), kWhite) << "nothing above level 3";
}

TEST(QuadTree, DiagramOfALeafIsOneSquare) {
    Img picture(Picture(640, 480));
    Img canvas(Picture(1000, 400));
    quadTree t(&picture.image, &canvas.image);
    t.Desenha();
    Picture expected(1000, 400);
    expected.Fill(480, 0, 491, 11, kFrameGrey);
    expected.Fill(481, 1, 490, 10, kWhite);
    EXPECT_EQ(Difference(expected, canvas.Now()), "");
}

// Missing children leave out their square, their line and their whole subtree.
TEST(QuadTree, DiagramLeavesGapsForMissingChildren) {
    Img picture(Halves(640, 480));
    Img canvas(Picture(1000, 400)), expected(Picture(1000, 400));
    quadTree t(&picture.image, &canvas.image);
    for (int i = 0; i < 3; i++) {
        delete t.root->getFilho(i);
        t.root->setFilho(i, nullptr);
    }
    t.Desenha();
    quadTree only(&picture.image, &expected.image);
    only.DrawBox(480, 0, 490, 10);
    only.DrawLine(485, 10, 845, 50);
    only.DrawBox(840, 50, 850, 60);
    EXPECT_EQ(Difference(expected.Now(), canvas.Now()), "");
}

} // namespace

namespace {

#if !defined(__linux__)
TEST(QuadTree, CountsPastTwoToThe32Pixels) {
    GTEST_SKIP() << "needs 12 GiB of address space mapped onto a few pages, done with Linux's "
                    "memfd_create and mmap";
}
#elif !defined(__SANITIZE_ADDRESS__)
// 65536 x 65537 pixels, 2^32 + 2^16 of them, in 12 GiB of address space backed by a few
// megabytes: every row but the bottom one maps the same white pages, the bottom row black ones.
// The white share is 2^32 / (2^32 + 2^16), above 95 %; counters or an area that wrapped at
// 2^32 would see a share of 0.
TEST(QuadTree, CountsPastTwoToThe32Pixels) {
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "a 32-bit address space cannot hold 2^32 pixels; the reader's limit there "
                        "is 2^28";
    const int w = 65536, h = 65537;
    const size_t row = size_t(w) * 3; // 48 pages: rows start on page boundaries
    const int rowsPerBlock = 16;
    const size_t block = row * rowsPerBlock;
    int white = memfd_create("white", 0), black = memfd_create("black", 0);
    ASSERT_GE(white, 0);
    ASSERT_GE(black, 0);
    ASSERT_EQ(ftruncate(white, off_t(block)), 0);
    ASSERT_EQ(ftruncate(black, off_t(row)), 0); // zero-filled: black
    void* fill = mmap(nullptr, block, PROT_WRITE, MAP_SHARED, white, 0);
    ASSERT_NE(fill, MAP_FAILED);
    memset(fill, 255, block);
    munmap(fill, block);

    size_t bytes = row * size_t(h);
    void* area =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) GTEST_SKIP() << "no 12 GiB of address space here";
    unsigned char* base = static_cast<unsigned char*>(area);
    ASSERT_NE(mmap(base, row, PROT_READ, MAP_SHARED | MAP_FIXED, black, 0), MAP_FAILED);
    for (int y = 1; y < h; y += rowsPerBlock) {
        size_t len = row * size_t(std::min(rowsPerBlock, h - y));
        ASSERT_NE(mmap(base + row * size_t(y), len, PROT_READ, MAP_SHARED | MAP_FIXED, white, 0),
                  MAP_FAILED);
    }
    close(white);
    close(black);

    ImageClass img;
    PixelRecord rec{w, h, base};
    img.pixels = &rec;
    quadTree t(&img, &img); // a white root is a leaf: one pass over the pixels
    EXPECT_EQ(t.root->getStatus(), WHITE);
    EXPECT_EQ(t.root->getFilho(0), nullptr);
    img.pixels = nullptr;
    munmap(area, bytes);
}
#endif

} // namespace
