// The test model of the quadtree demonstrator, pinned to the worked examples of the program's
// rules: the shares, the pixel classes, the tree's depth for several widths, the listing, the
// lines and the diagram.
#include "Picture.h"
#include "QuadModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Calls `visit(node, depth)` for every node, pre-order.
void Walk(const QuadNode* n, int depth, const std::function<void(const QuadNode&, int)>& visit) {
    if (n == nullptr) return;
    visit(*n, depth);
    for (const auto& c : n->child)
        Walk(c.get(), depth + 1, visit);
}

int Depth(const QuadNode* root) {
    int deepest = -1;
    Walk(root, 0, [&](const QuadNode&, int d) { deepest = std::max(deepest, d); });
    return deepest;
}

std::vector<std::set<int>> WidthsByDepth(const QuadNode* root) {
    std::vector<std::set<int>> widths;
    Walk(root, 0, [&](const QuadNode& n, int d) {
        widths.resize(std::max(widths.size(), size_t(d) + 1));
        widths[size_t(d)].insert(n.x2 - n.x1);
    });
    return widths;
}

std::vector<std::pair<int, int>> Painted(const Picture& p) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (p.Get(x, y) != kWhite) out.push_back({x, y});
    return out;
}

TEST(QuadModel, HalvesWhiteAndRedListFiveLines) {
    auto root = BuildTree(Halves(640, 480));
    EXPECT_EQ(Listing(root.get()), kHalvesListing);
}

TEST(QuadModel, ShareNeedsNineteenTwentieths) {
    Picture p(10, 10, kBlack);
    p.Fill(0, 0, 10, 9, kWhite);
    p.Fill(0, 9, 5, 10, kWhite); // 95 white
    EXPECT_EQ(Classify(p, 0, 0, 10, 10), Status::White);
    p.Set(0, 9, kBlack); // 94
    EXPECT_EQ(Classify(p, 0, 0, 10, 10), Status::Gray);

    Picture q(3, 3, kRed);
    EXPECT_EQ(Classify(q, 0, 0, 3, 3), Status::Red);
    q.Set(1, 1, kBlack);
    EXPECT_EQ(Classify(q, 0, 0, 3, 3), Status::Gray);
    EXPECT_EQ(Classify(q, 0, 0, 1, 1), Status::Red);
    EXPECT_EQ(Classify(q, 1, 1, 1, 3), Status::Gray); // no area
}

struct ClassCase {
    Rgb colour;
    Status expected;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << ToString(c.colour);
}

class PixelClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(PixelClass, OfAOnePixelRegion) {
    Picture p(1, 1, GetParam().colour);
    EXPECT_EQ(StatusName(Classify(p, 0, 0, 1, 1)), std::string(StatusName(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Colours, PixelClass,
    ::testing::Values(ClassCase{kWhite, Status::White}, ClassCase{{251, 251, 251}, Status::White},
                      ClassCase{{250, 250, 250}, Status::Gray}, // luminance exactly 250
                      ClassCase{{255, 255, 0}, Status::Red},    // yellow
                      ClassCase{{255, 0, 255}, Status::Red},    // magenta
                      ClassCase{{0, 255, 255}, Status::Green},  // cyan
                      ClassCase{{251, 0, 0}, Status::Red}, ClassCase{{250, 0, 0}, Status::Gray},
                      ClassCase{{0, 251, 0}, Status::Green}, ClassCase{{0, 0, 251}, Status::Blue},
                      ClassCase{kFrameGrey, Status::Gray}, ClassCase{kBlack, Status::Gray}));

TEST(QuadModel, BlackPictureIsGrayDownToTheNarrowestRegions) {
    auto root = BuildTree(Picture(64, 64, kBlack));
    int nodes = 0;
    Walk(root.get(), 0, [&](const QuadNode& n, int d) {
        nodes++;
        EXPECT_EQ(n.status, Status::Gray);
        for (const auto& c : n.child)
            EXPECT_EQ(c == nullptr, d == 3);
    });
    EXPECT_EQ(nodes, 1 + 4 + 16 + 64);
}

TEST(QuadModel, OnlyTheWidthEndsTheRecursion) {
    auto wide = BuildTree(Picture(800, 2, kBlack));
    EXPECT_EQ(Depth(wide.get()), 3);

    auto hundred = BuildTree(Picture(100, 40, kBlack));
    std::vector<std::set<int>> expected = {{100}, {50}, {25}, {12, 13}};
    EXPECT_EQ(WidthsByDepth(hundred.get()), expected);

    for (int w = 1; w <= 23; w++) {
        auto root = BuildTree(Picture(w, 5, kBlack));
        ASSERT_NE(root, nullptr) << w;
        if (w >= 17) {
            EXPECT_EQ(Depth(root.get()), 4) << w;
        }
    }
}

TEST(QuadModel, LinesPaintOnePixelPerStepBetweenTheEnds) {
    struct Case {
        int xa, ya, xb, yb;
        size_t pixels;
    };
    for (Case c : {Case{485, 10, 125, 50, 361}, Case{35, 110, 5, 150, 41}, Case{10, 10, 10, 10, 1},
                   Case{5, 150, 35, 110, 41}}) {
        Picture p(1000, 400, kWhite);
        Line(p, c.xa, c.ya, c.xb, c.yb, kFrameGrey);
        EXPECT_EQ(Painted(p).size(), c.pixels) << c.xa << "," << c.ya;
        EXPECT_EQ(p.Get(c.xa, c.ya), kFrameGrey);
        EXPECT_EQ(p.Get(c.xb, c.yb), kFrameGrey);
    }
}

TEST(QuadModel, LeafRootDiagramIsOneSquare) {
    auto root = BuildTree(Picture(64, 64, kWhite));
    Picture canvas = Diagram(root.get());
    std::vector<std::pair<int, int>> square;
    for (int y = 0; y <= 10; y++)
        for (int x = 480; x <= 490; x++)
            if (y == 0 || y == 10 || x == 480 || x == 490) square.push_back({x, y});
    EXPECT_EQ(Painted(canvas), square);
}

TEST(QuadModel, FramesOfEveryNodeLieOnTheRegionsEdges) {
    Picture p(640, 480, kWhite);
    p.Fill(320, 0, 640, 480, kRed);
    Demo demo(p);
    demo.PressQ();
    // Rows 0 and 240 and columns 0 and 320; rows 480 and columns 640 are past the edge.
    Picture framed = p;
    framed.Fill(0, 0, 640, 1, kFrameGrey);
    framed.Fill(0, 240, 640, 241, kFrameGrey);
    framed.Fill(0, 0, 1, 480, kFrameGrey);
    framed.Fill(320, 0, 321, 480, kFrameGrey);
    EXPECT_EQ(Difference(framed, demo.picture), "");
}

TEST(QuadModel, BlackAndWhiteIsDarkerThan200CutToTheCanvas) {
    Picture p(1200, 500, kWhite);
    p.Set(0, 0, {200, 200, 200});
    p.Set(1, 0, {74, 254, 254}); // exactly 200
    p.Set(2, 0, {199, 199, 199});
    p.Set(999, 399, kRed);
    p.Set(1000, 399, kBlack);
    p.Set(999, 400, kBlack);
    Picture expected(1000, 400, kWhite);
    expected.Set(2, 0, kBlack);
    expected.Set(999, 399, kBlack);
    EXPECT_EQ(Difference(expected, BlackAndWhite(p)), "");
}

} // namespace
