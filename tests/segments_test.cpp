// The merge of a tree's uniform leaves into segments, against the model, which joins the leaves'
// pixels to their neighbours of the same status: trees of random pictures under several rules,
// pictures of one colour, and trees made by hand for each way two leaves can meet.
#include "Fixtures.h"
#include "NodoQuad.h"
#include "Picture.h"
#include "QuadModel.h"
#include "Quadtree.h"
#include "Segments.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A region as both trees give it: its rectangle, status, and whether it is a leaf.
struct Region {
    int x1, y1, x2, y2, status;
    bool leaf;
    bool operator==(const Region& o) const {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && status == o.status &&
               leaf == o.leaf;
    }
};

std::ostream& operator<<(std::ostream& out, const Region& r) {
    return out << "(" << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2 << ") status "
               << r.status << (r.leaf ? " leaf" : "");
}

void RegionsOf(const QuadNode* n, std::vector<Region>* out) {
    if (n == nullptr) return;
    bool leaf = true;
    for (const auto& c : n->child)
        leaf = leaf && c == nullptr;
    out->push_back(Region{n->x1, n->y1, n->x2, n->y2, int(n->status), leaf});
    for (const auto& c : n->child)
        RegionsOf(c.get(), out);
}

void RegionsOf(const nodoQuad* n, std::vector<Region>* out) {
    if (n == nullptr) return;
    bool leaf = true;
    for (const nodoQuad* c : n->filho)
        leaf = leaf && c == nullptr;
    out->push_back(Region{n->x1, n->y1, n->x2, n->y2, n->status, leaf});
    for (const nodoQuad* c : n->filho)
        RegionsOf(c, out);
}

// The model's tree of the same regions as `n`, for trees made by hand.
std::unique_ptr<QuadNode> ModelOf(const nodoQuad* n) {
    if (n == nullptr) return nullptr;
    std::unique_ptr<QuadNode> m(new QuadNode);
    m->x1 = n->x1;
    m->y1 = n->y1;
    m->x2 = n->x2;
    m->y2 = n->y2;
    m->status = Status(n->status);
    for (int i = 0; i < 4; i++)
        m->child[i] = ModelOf(n->filho[i]);
    return m;
}

// Checks the merge of `root`, a tree of a `width` x `height` picture, against the model's
// segments of `model`, a tree of the same regions; by a test of luminance, of `picture`'s pixels
// by `rule`.
void ExpectModelsSegments(const nodoQuad* root, const QuadNode* model, int width, int height,
                          const std::string& what, const Rule& rule = Rule(),
                          const Picture* picture = nullptr, ModelRule modelRule = {}) {
    std::vector<Region> regions, modelRegions;
    RegionsOf(root, &regions);
    RegionsOf(model, &modelRegions);
    ASSERT_EQ(regions, modelRegions) << what << ": the trees differ, so their merges cannot agree";

    const Segmentation s = MergeLeaves(root, rule);
    std::vector<int> labels;
    const int modelCount = rule.Luminous() ? SegmentsByTest(*picture, model, modelRule, &labels)
                                           : Segments(model, width, height, &labels);
    EXPECT_EQ(s.count, modelCount) << what;
    ASSERT_EQ(s.of.size(), regions.size()) << what;

    int uniform = 0, mixed = 0, numbered = 0;
    std::map<int, int> modelOf, ofModel; // each segment's model segment, and back
    for (size_t i = 0; i < regions.size(); i++) {
        const Region& r = regions[i];
        const int segment = s.of[i];
        const std::string at = what + ", region " + std::to_string(i);
        if (!r.leaf || r.status == GRAY) {
            mixed += r.leaf;
            EXPECT_EQ(segment, -1) << at << " is no uniform leaf";
            continue;
        }
        uniform++;
        ASSERT_GE(segment, 0) << at;
        ASSERT_LT(segment, s.count) << at;
        // Numbered as their first leaf comes: a segment not seen before is the next number.
        EXPECT_LE(segment, numbered) << at;
        if (segment == numbered) numbered++;
        // Any of the leaf's pixels is in its model segment; the map between them must be one to
        // one for the partitions to be the same.
        ASSERT_TRUE(r.x1 < r.x2 && r.y1 < r.y2) << at << " has no pixels";
        const int label = labels[size_t(r.y1) * size_t(width) + size_t(r.x1)];
        auto mine = modelOf.emplace(segment, label);
        EXPECT_EQ(mine.first->second, label)
            << at << ": one segment holds leaves of two model segments";
        auto theirs = ofModel.emplace(label, segment);
        EXPECT_EQ(theirs.first->second, segment)
            << at << ": one model segment holds leaves of two segments";
    }
    EXPECT_EQ(s.uniformLeaves, uniform) << what;
    EXPECT_EQ(s.mixedLeaves, mixed) << what;
    EXPECT_EQ(numbered, s.count) << what;
}

// Cells of one colour each, of a random size, with one pixel in a few of any colour.
Picture RandomPicture(std::mt19937& rng, int w, int h) {
    const unsigned kinds = unsigned(sizeof kThresholdColours / sizeof kThresholdColours[0]);
    const int cellW = 1 + int(rng() % unsigned(w / 2 + 1));
    const int cellH = 1 + int(rng() % unsigned(h / 2 + 1));
    const int columns = (w + cellW - 1) / cellW;
    std::vector<Rgb> cells(size_t(columns) * size_t((h + cellH - 1) / cellH));
    for (Rgb& cell : cells)
        cell = kThresholdColours[rng() % kinds];
    const unsigned noise = 4 + rng() % 60;
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Rgb colour = cells[size_t(y / cellH) * size_t(columns) + size_t(x / cellW)];
            if (rng() % noise == 0) colour = kThresholdColours[rng() % kinds];
            p.Set(x, y, colour);
        }
    return p;
}

// Random pictures, each under the rules the lab tries, its trees made from one count pyramid as
// the lab makes them: pictures under 16 pixels wide and of odd widths (quadrants of unequal
// widths, regions down to one pixel), flat ones whose regions reach no height, a tall thin one,
// and wider ones of many leaves.
TEST(Segments, RandomPicturesAgreeWithTheModel) {
    const std::pair<int, int> sizes[] = {{1, 1},   {5, 3},    {7, 13},   {12, 12}, {15, 15},
                                         {13, 40}, {17, 9},   {31, 1},   {64, 3},  {3, 200},
                                         {64, 64}, {100, 37}, {257, 120}};
    const Rule rules[] = {{95, 8}, {50, 1}, {70, 64}, {60, 4}, {100, 2}, {80, 16}};
    for (const auto& [w, h] : sizes)
        for (unsigned seed = 1; seed <= 3; seed++) {
            std::mt19937 rng(seed * 1000u + unsigned(w) * 7u + unsigned(h));
            const Picture p = RandomPicture(rng, w, h);
            Img img(p);
            // Deep enough for the finest divisor; every other rule's tree stops above it.
            CountPyramid counts(&img.image, 0, 0, w, h,
                                SubdivisionDepth(w, Rule{95, 64}.Narrowest(w)));
            for (const Rule& rule : rules) {
                quadTree tree(&img.image, counts, rule);
                std::unique_ptr<QuadNode> model =
                    BuildTree(p, ModelRule{rule.sharePercent, rule.divisor});
                ExpectModelsSegments(tree.root, model.get(), w, h,
                                     std::to_string(w) + " x " + std::to_string(h) + ", seed " +
                                         std::to_string(seed) + ", rule " +
                                         std::to_string(rule.sharePercent) + "/" +
                                         std::to_string(rule.divisor));
            }
        }
}

// By the tests of luminance, on grey pictures near their bounds: the order of joining decides,
// and the model's, on the pixels, is the listing's order of the leaves.
TEST(Segments, TestsOfLuminanceJoinInTheListingsOrder) {
    using T = ModelRule::Test;
    const ModelRule rules[] = {{95, 8, T::Range, 0, 10},      {95, 16, T::Range, 12, 10},
                               {95, 64, T::Range, 30, 10},    {95, 8, T::Deviation, 20, 0},
                               {95, 16, T::Deviation, 20, 5}, {95, 64, T::Deviation, 20, 12}};
    std::mt19937 rng(7);
    // Merges that join leaves, and merges that refuse a union: fewer joins than joining every
    // touching FLAT leaf would make.
    int joined = 0, refused = 0;
    for (int round = 0; round < 40; round++) {
        const int w = 1 + int(rng() % 130), h = 1 + int(rng() % 90);
        const Picture p = RandomGreyPicture(rng, w, h);
        Img img(p);
        CountPyramid sums(&img.image, 0, 0, w, h, SubdivisionDepth(w, std::max(1, w / 64)), true);
        for (const ModelRule& r : rules) {
            const Rule rule{r.sharePercent, r.divisor,
                            r.test == T::Range ? kRangeTest : kDeviationTest, r.range, r.deviation};
            quadTree tree(&img.image, sums, rule);
            std::unique_ptr<QuadNode> model = BuildTree(p, r);
            const std::string what = std::to_string(w) + " x " + std::to_string(h) +
                                     (r.test == T::Range ? ", range " : ", deviation ") +
                                     std::to_string(r.test == T::Range ? r.range : r.deviation) +
                                     ", width / " + std::to_string(r.divisor);
            ExpectModelsSegments(tree.root, model.get(), w, h, what, rule, &p, r);
            const Segmentation s = MergeLeaves(tree.root, rule);
            joined += s.count < s.uniformLeaves;
            refused += s.count > Segments(model.get(), w, h);
        }
    }
    // The pictures make both: leaves joined, and unions refused.
    EXPECT_GT(joined, 40);
    EXPECT_GT(refused, 40);
}

struct WholeCase {
    const char* what;
    Picture picture;
    Rule rule;
    int count, uniformLeaves, mixedLeaves;
};

// Pictures of one colour: one uniform leaf, or, where no class reaches the share, a tree of GRAY
// leaves only and no segment at all.
TEST(Segments, PicturesOfOneColour) {
    const WholeCase cases[] = {
        {"green", Picture(40, 30, kGreen), Rule(), 1, 1, 0},
        {"red, one pixel", Picture(1, 1, kRed), Rule{50, 1}, 1, 1, 0},
        {"black: 64 GRAY leaves", Picture(64, 64, kBlack), Rule(), 0, 0, 64},
        // 13 is halved into 6 and 7, then 3, 3, 3 and 4, down to regions one pixel wide.
        {"black, 13 wide: 184 GRAY leaves", Picture(13, 5, kBlack), Rule{95, 64}, 0, 0, 184},
    };
    for (const WholeCase& c : cases) {
        Img img(c.picture);
        quadTree tree(&img.image, &img.image, c.rule);
        const Segmentation s = MergeLeaves(tree.root);
        EXPECT_EQ(s.count, c.count) << c.what;
        EXPECT_EQ(s.uniformLeaves, c.uniformLeaves) << c.what;
        EXPECT_EQ(s.mixedLeaves, c.mixedLeaves) << c.what;
        std::unique_ptr<QuadNode> model =
            BuildTree(c.picture, ModelRule{c.rule.sharePercent, c.rule.divisor});
        ExpectModelsSegments(tree.root, model.get(), c.picture.width, c.picture.height, c.what);
    }
}

// A tree made by hand from its pre-order: a letter a region. W, R, G and B are uniform leaves,
// m a GRAY leaf, M a GRAY region split into the four quadrants that follow it, halved as the
// program halves, and . a quadrant not made.
nodoQuad* MakeTree(const char** tree, int x1, int y1, int x2, int y2) {
    const char c = *(*tree)++;
    if (c == '.') return nullptr;
    const int status = c == 'W'   ? WHITE
                       : c == 'R' ? RED
                       : c == 'G' ? GREEN
                       : c == 'B' ? BLUE
                                  : GRAY;
    nodoQuad* n = new nodoQuad(x1, y1, x2, y2, status);
    if (c != 'M') return n;
    const int xm = x1 + (x2 - x1) / 2, ym = y1 + (y2 - y1) / 2;
    n->filho[0] = MakeTree(tree, x1, y1, xm, ym);
    n->filho[1] = MakeTree(tree, xm, y1, x2, ym);
    n->filho[2] = MakeTree(tree, x1, ym, xm, y2);
    n->filho[3] = MakeTree(tree, xm, ym, x2, y2);
    return n;
}

void FreeTree(nodoQuad* n) {
    if (n == nullptr) return;
    for (nodoQuad* c : n->filho)
        FreeTree(c);
    delete n;
}

struct HandCase {
    const char* what;
    int width, height;
    const char* tree;
    int count;
    std::vector<int> of;
};

// The quadrants are lower left, lower right, upper left, upper right.
TEST(Segments, HandMadeTreesJoinLeavesSharingAnEdge) {
    const HandCase cases[] = {
        {"red quadrants meeting only at a corner, and green ones",
         4,
         4,
         "MRGGR",
         4,
         {-1, 0, 1, 2, 3}},
        {"a one-pixel red leaf and the red quadrant along one pixel of edge",
         4,
         4,
         "MRMGGRGBB",
         3,
         {-1, 0, -1, 1, 1, 0, 1, 2, 2}},
        {"four statuses meeting along edges", 4, 4, "MWRGB", 4, {-1, 0, 1, 2, 3}},
        {"two red groups joined only through the last leaf",
         8,
         8,
         "MRMGRGRRR",
         2,
         {-1, 0, -1, 1, 0, 1, 0, 0, 0}},
        {"GRAY leaves meeting each other and a red one", 4, 4, "MmmRm", 1, {-1, -1, -1, 0, -1}},
        {"red leaves kept apart by GRAY ones",
         8,
         8,
         "MMRmmmRRm",
         3,
         {-1, -1, 0, -1, -1, -1, 1, 2, -1}},
        {"red leaves around a quadrant not made", 4, 4, "MR.RR", 1, {-1, 0, 0, 0}},
        {"a region one row high, halved into no rows below and its row above",
         8,
         3,
         "MRBMMmmRGGBBB",
         3,
         {-1, 0, 1, -1, -1, -1, -1, 0, 2, 2, 1, 1, 1}},
        {"a region one column wide, halved into no columns on the left and its column",
         4,
         2,
         "MMmmRMmmmRGGG",
         2,
         {-1, -1, -1, -1, 0, -1, -1, -1, -1, 0, 1, 1, 1}},
        {"uneven widths: a wide blue leaf on two narrower ones, one of them blue",
         7,
         5,
         "MGMGBRBRB",
         4,
         {-1, 0, -1, 0, 1, 2, 1, 3, 1}},
    };
    for (const HandCase& c : cases) {
        const char* letters = c.tree;
        nodoQuad* root = MakeTree(&letters, 0, 0, c.width, c.height);
        ASSERT_EQ(*letters, '\0') << c.what << ": letters left over";
        const Segmentation s = MergeLeaves(root);
        EXPECT_EQ(s.count, c.count) << c.what;
        EXPECT_EQ(s.of, c.of) << c.what;
        std::unique_ptr<QuadNode> model = ModelOf(root);
        ExpectModelsSegments(root, model.get(), c.width, c.height, c.what);
        FreeTree(root);
    }
}

// Leaves of a class without rows or columns, which only trees made by hand have (a region without
// pixels reaches no share), and which the model, counting pixels, cannot judge: their sides of no
// length touch nothing, their sides of positive length join as any other.
TEST(Segments, EdgesOfNoLengthJoinNothing) {
    const HandCase cases[] = {
        {"red leaves without rows side by side; one joins the red leaf above it",
         4,
         1,
         "MRRRG",
         3,
         {-1, 0, 1, 0, 2}},
        {"red leaves without columns one above the other; one joins the red leaf beside it",
         1,
         4,
         "MRRRG",
         3,
         {-1, 0, 0, 1, 2}},
    };
    for (const HandCase& c : cases) {
        const char* letters = c.tree;
        nodoQuad* root = MakeTree(&letters, 0, 0, c.width, c.height);
        ASSERT_EQ(*letters, '\0') << c.what << ": letters left over";
        const Segmentation s = MergeLeaves(root);
        EXPECT_EQ(s.count, c.count) << c.what;
        EXPECT_EQ(s.of, c.of) << c.what;
        FreeTree(root);
    }
}

TEST(Segments, NoTreeHasNoSegments) {
    const Segmentation s = MergeLeaves(nullptr);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.uniformLeaves, 0);
    EXPECT_EQ(s.mixedLeaves, 0);
    EXPECT_TRUE(s.of.empty());
}

} // namespace
