// The program's code against plain, obviously right versions on many random pictures: the fast
// classification (rows of every length, the vector loop's steps and the ends of rows), single
// regions anywhere in the picture, whole trees with their frames and diagrams, trees under other
// shares and divisors, and the commands that the keys run, in sequence, with all their outputs.
#include "Commands.h"
#include "Explain.h"
#include "Fixtures.h"
#include "ImageClassNEW.h"
#include "Lab.h"
#include "Picture.h"
#include "PixelClasses.h"
#include "QuadModel.h"
#include "Quadtree.h"
#include "SumCells.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Blocks of one colour, each with a random share of other pixels, so that many regions sit
// near `share` percent (for 95, up to 11 % of other pixels).
Picture RandomPicture(std::mt19937& rng, int w, int h, int share = 95) {
    Picture p(w, h);
    int block = 1 + int(rng() % 24);
    for (int by = 0; by < h; by += block)
        for (int bx = 0; bx < w; bx += block) {
            Rgb base{Component(rng), Component(rng), Component(rng)};
            unsigned noise = rng() % unsigned(2 * (100 - share) + 2); // percent
            for (int y = by; y < std::min(h, by + block); y++)
                for (int x = bx; x < std::min(w, bx + block); x++)
                    p.Set(x, y,
                          rng() % 100 < noise ? Rgb{Component(rng), Component(rng), Component(rng)}
                                              : base);
        }
    return p;
}

// One pixel at a time, straight from the class rules.
ClassCounts PlainCounts(const unsigned char* rgb, size_t n) {
    ClassCounts c;
    for (size_t i = 0; i < n; i++) {
        Rgb px{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
        if (30 * px.r + 59 * px.g + 11 * px.b > 25000)
            c.white++;
        else if (px.r > 250)
            c.red++;
        else if (px.g > 250)
            c.green++;
        else if (px.b > 250)
            c.blue++;
    }
    return c;
}

// A block of kept classes, one byte at a time.
void CountBytesOneByOne(const unsigned char* classes, size_t width, size_t rows, size_t stride,
                        ClassCounts& c) {
    for (size_t y = 0; y < rows; y++)
        for (size_t x = 0; x < width; x++)
            switch (classes[y * stride + x]) {
            case kWhiteClass:
                c.white++;
                break;
            case kRedClass:
                c.red++;
                break;
            case kGreenClass:
                c.green++;
                break;
            case kBlueClass:
                c.blue++;
                break;
            default:
                break;
            }
}

std::string Show(const ClassCounts& c) {
    std::ostringstream s;
    s << c.white << " white, " << c.red << " red, " << c.green << " green, " << c.blue << " blue";
    return s.str();
}

// Each counting path is a test case of its own, named by the path, so that one this CPU lacks
// is shown as skipped.
class OnPath : public ::testing::TestWithParam<int> {
protected:
    CpuPath path = CpuPath(GetParam());

    void SetUp() override {
        if (!CpuPathRuns(path))
            GTEST_SKIP() << "this CPU cannot run the " << CpuPathName(path) << " path";
    }
};

// Test names take letters and digits only: "AVX-512" becomes "AVX512".
std::string PathTestName(const ::testing::TestParamInfo<int>& p) {
    std::string name;
    for (const char* c = CpuPathName(CpuPath(p.param)); *c != '\0'; c++)
        if (isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Differential, OnPath, ::testing::Range(0, kCpuPaths), PathTestName);

// Rows of every length up to several of the widest vector steps (so every tail), starting at
// every offset within a step.
TEST_P(OnPath, CountsOfRowsOfEveryLength) {
    std::mt19937 rng(1);
    std::vector<unsigned char> row(3 * 400);
    for (size_t n = 0; n <= 300; n++) {
        for (unsigned char& b : row)
            b = Component(rng);
        for (size_t offset = 0; offset < 64; offset++) {
            ClassCounts counts;
            CountClassesWith(path, row.data() + 3 * offset, n, counts);
            ASSERT_EQ(Show(counts), Show(PlainCounts(row.data() + 3 * offset, n)))
                << n << " pixels from " << offset;
        }
    }
    // Long enough for the vector loops' counters to be summed several times.
    std::vector<unsigned char> white(3 * 20000, 255);
    ClassCounts counts;
    CountClassesWith(path, white.data(), 20000, counts);
    EXPECT_EQ(counts.white, 20000u);
}

// The classes a picture keeps, made and counted on the path, against the rule one pixel at a
// time and the plain count: rows of every length from every offset.
TEST_P(OnPath, KeptClassesOfRowsOfEveryLength) {
    ForcedCpuPath forced(path);
    std::mt19937 rng(12);
    std::vector<unsigned char> row(3 * 400), classes(400);
    for (size_t n = 0; n <= 300; n += 1 + n / 40) {
        for (unsigned char& b : row)
            b = Component(rng);
        for (size_t offset = 0; offset < 32; offset++) {
            const unsigned char* rgb = row.data() + 3 * offset;
            ClassifyPixels(rgb, n, classes.data() + offset);
            ClassCounts counts;
            const int bounds[] = {int(offset), int(offset + n)};
            CountClassBytes(classes.data(), bounds, 1, 1, n, &counts);
            ASSERT_EQ(Show(counts), Show(PlainCounts(rgb, n))) << n << " pixels from " << offset;
            for (size_t i = 0; i < n; i++)
                ASSERT_EQ(int(classes[offset + i]),
                          int(ClassOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])))
                    << "pixel " << i << " of " << n << " from " << offset;
        }
    }
    std::vector<unsigned char> red(20000, kRedClass);
    ClassCounts counts;
    const int bounds[] = {0, int(red.size())};
    CountClassBytes(red.data(), bounds, 1, 1, red.size(), &counts);
    EXPECT_EQ(counts.red, 20000u);
}

// Rows of cells of kept classes, as the tree counts its grid, within a wider picture: cells of
// widths and heights whose steps fill the vector counters within a row, across rows, and
// exactly, beside empty ones.
TEST_P(OnPath, KeptClassesOfCells) {
    ForcedCpuPath forced(path);
    std::mt19937 rng(13);
    const size_t stride = 8500, rows = 300;
    std::vector<unsigned char> rgb(3 * stride), classes(stride * rows);
    for (size_t y = 0; y < rows; y++) {
        for (unsigned char& b : rgb)
            b = Component(rng);
        ClassifyPixels(rgb.data(), stride, classes.data() + y * stride);
    }
    const struct {
        std::vector<int> bounds;
        size_t rows;
    } bands[] = {{{0, 0, 7, 23}, 5},
                 {{3, 10}, 0},
                 {{5, 21, 37, 53}, 255},
                 {{0, 16, 32}, 256},
                 {{9, 265, 521, 776, 1032}, 40},
                 {{7, 4087, 8167}, 3},
                 {{0, 4096, 8192}, 2},
                 {{11, 4192, 8373}, 5},
                 {{2, 102, 102, 203}, 300}};
    for (const auto& b : bands) {
        const size_t cells = b.bounds.size() - 1;
        std::vector<ClassCounts> counts(cells);
        CountClassBytes(classes.data(), b.bounds.data(), cells, b.rows, stride, counts.data());
        for (size_t i = 0; i < cells; i++) {
            ClassCounts plain;
            CountBytesOneByOne(classes.data() + b.bounds[i], size_t(b.bounds[i + 1] - b.bounds[i]),
                               b.rows, stride, plain);
            EXPECT_EQ(Show(counts[i]), Show(plain))
                << "cell " << i << " of " << cells << ", " << b.rows << " rows";
        }
    }
}

// The luminance sums of rows of cells on the path, against the sums one pixel at a time: cells of
// every width up to past two steps (so every tail), rows enough to flush the lanes' sums, the
// widest pixels' squares, and the pixels right at the end of the picture.
TEST_P(OnPath, LuminanceSumsOfCells) {
    std::mt19937 rng(14);
    const size_t stride = 3000, rows = 70;
    std::vector<unsigned char> rgb(3 * stride * rows);
    for (unsigned char& b : rgb)
        b = Component(rng);
    // White pixels, whose L^2 are the greatest, across a cell's first three rows: more steps of
    // them than any path's lanes could take without a flush.
    for (size_t y = 0; y < 3; y++)
        std::fill(rgb.begin() + long(3 * y * stride), rgb.begin() + long(3 * (y * stride + 2500)),
                  255);
    auto show = [](const LuminanceSums& s) {
        std::ostringstream o;
        o << "L " << s.least << ".." << s.most << ", sum " << s.sum << ", squares " << s.squares
          << ", RGB " << s.red << " " << s.green << " " << s.blue;
        return o.str();
    };
    std::vector<int> bounds{0};
    for (int w = 0; w <= 70; w++)
        bounds.push_back(bounds.back() + w);
    const struct {
        std::vector<int> bounds;
        size_t rows;
    } bands[] = {{bounds, 3}, {{0, 2500, 2999}, 70}, {{1, 2, 3000}, 1}, {{5, 9}, 0}};
    for (const auto& b : bands) {
        const size_t cells = b.bounds.size() - 1;
        // Each band ends on the picture's last row, where a cell to column 3000 ends the picture.
        const unsigned char* from = rgb.data() + 3 * stride * (rows - std::max<size_t>(b.rows, 1));
        std::vector<LuminanceSums> sums(cells);
        SumCellsWith(path, from, b.bounds.data(), cells, b.rows, 3 * stride, sums.data());
        for (size_t i = 0; i < cells; i++) {
            LuminanceSums plain;
            for (size_t y = 0; y < b.rows; y++)
                for (int x = b.bounds[i]; x < b.bounds[i + 1]; x++) {
                    const unsigned char* p = from + 3 * (y * stride + size_t(x));
                    plain.Add(p[0], p[1], p[2]);
                }
            ASSERT_EQ(show(sums[i]), show(plain))
                << "cell " << i << " of " << cells << ", " << b.rows << " rows";
        }
    }
}

TEST(Differential, RegionsAnywhereInThePicture) {
    std::mt19937 rng(2);
    for (int round = 0; round < 300; round++) {
        int w = 1 + int(rng() % 120), h = 1 + int(rng() % 80);
        Picture p = RandomPicture(rng, w, h);
        Img img(p);
        quadTree t(&img.image, &img.image);
        for (int k = 0; k < 20; k++) {
            int x1 = int(rng() % (w + 1)), x2 = int(rng() % (w + 1));
            int y1 = int(rng() % (h + 1)), y2 = int(rng() % (h + 1));
            if (x1 > x2) std::swap(x1, x2);
            if (y1 > y2) std::swap(y1, y2);
            ASSERT_EQ(t.calcStatus(x1, y1, x2, y2), int(Classify(p, x1, y1, x2, y2)))
                << w << " x " << h << " picture, region " << x1 << "," << y1 << "-" << x2 << ","
                << y2;
        }
    }
}

// Standard output, collected while it lives.

std::string ListingOf(quadTree& t) {
    return Printed([&] { t.Imprime(); });
}

// Whole trees on the path: pictures of odd sizes, so that rows end in every kind of tail.
TEST_P(OnPath, Trees) {
    ForcedCpuPath forced(path);
    std::mt19937 rng(6);
    for (int round = 0; round < 40; round++) {
        int w = 1 + int(rng() % 260), h = 1 + int(rng() % 90);
        Picture picture = RandomPicture(rng, w, h);
        Img img(picture);
        quadTree t(&img.image, &img.image);
        std::unique_ptr<QuadNode> model = BuildTree(picture);
        EXPECT_EQ(ListingOf(t), Listing(model.get())) << w << " x " << h;
        if (HasFailure()) break;
    }
}

// A node's printed status and its children, in the program's tree and in the model's.
std::string NameOf(nodoQuad* n) {
    return n->getStringStatus();
}
std::string NameOf(const QuadNode* n) {
    return StatusName(n->status);
}
nodoQuad* ChildOf(nodoQuad* n, int i) {
    return n->getFilho(i);
}
const QuadNode* ChildOf(const QuadNode* n, int i) {
    return n->child[i].get();
}

// Every region of a subtree, with its status, in the listing's order, added to `s`.
template <class Node> void Regions(std::string& s, Node* node) {
    if (node == nullptr) {
        s += " -";
        return;
    }
    s += " (" + std::to_string(node->x1) + "," + std::to_string(node->y1) + "-" +
         std::to_string(node->x2) + "," + std::to_string(node->y2) + " " + NameOf(node);
    for (int i = 0; i < 4; i++)
        Regions(s, ChildOf(node, i));
    s += ")";
}

template <class Node> std::string Regions(Node* root) {
    std::string s;
    Regions(s, root);
    return s;
}

// The program's rule and others: the share's bounds (at 50 % two classes can both reach it, the
// first one wins; at 100 % every pixel must be of the class), a share of no whole number of
// twentieths, and the divisors 1 (the root alone) and 64, wider than most pictures here (no
// region of theirs is too narrow).
const ModelRule kRules[] = {{95, 8}, {50, 8}, {100, 8}, {67, 3}, {95, 1}, {80, 64}};

// The count pyramid builds the very tree the rule states region by region, for whole pictures
// and for regions anywhere in them, narrow and flat ones included, and the model's tree, under
// each rule.
TEST(Differential, PyramidBuildsTheRulesTree) {
    std::mt19937 rng(7);
    for (const ModelRule& r : kRules)
        for (int round = 0; round < 80; round++) {
            int w = 1 + int(rng() % (round % 2 == 0 ? 70 : 300)), h = 1 + int(rng() % 60);
            Picture picture = RandomPicture(rng, w, h, r.sharePercent);
            Img img(picture, round % 2 == 1); // the pyramid counts kept classes, the rule pixels
            quadTree t(&img.image, &img.image, Rule{r.sharePercent, r.divisor});
            const std::string rule = std::to_string(r.sharePercent) + " %, width / " +
                                     std::to_string(r.divisor) + ", " + std::to_string(w) + " x " +
                                     std::to_string(h);
            ASSERT_EQ(Regions(t.root), Regions(BuildTree(picture, r).get())) << rule;
            int x1 = int(rng() % (w + 1)), x2 = int(rng() % (w + 1));
            int y1 = int(rng() % (h + 1)), y2 = int(rng() % (h + 1));
            if (x1 > x2) std::swap(x1, x2);
            if (y1 > y2) std::swap(y1, y2);
            const int regions[2][4] = {{0, 0, w, h}, {x1, y1, x2, y2}};
            for (const int* q : regions) {
                nodoQuad* fast = t.criaQuadtree(q[0], q[1], q[2], q[3]);
                nodoQuad* stated = t.criaQuadtreeRegra(q[0], q[1], q[2], q[3]);
                std::string fastRegions = Regions(fast), statedRegions = Regions(stated);
                t.Libera(fast);
                t.Libera(stated);
                ASSERT_EQ(fastRegions, statedRegions)
                    << rule << ", region " << q[0] << "," << q[1] << "-" << q[2] << "," << q[3];
            }
        }
}

// The tests of luminance at their bounds and between, at several divisors: the tree from the
// pixels as the rule states it, from a pyramid of sums (the lab's), and the model's are one.
TEST(Differential, LuminanceTestsAreTheModels) {
    using T = ModelRule::Test;
    ModelRule rules[] = {{95, 8, T::Range, 0, 10},      {95, 8, T::Range, 20, 10},
                         {95, 3, T::Range, 1, 10},      {95, 64, T::Range, 255, 10},
                         {95, 8, T::Deviation, 20, 0},  {95, 8, T::Deviation, 20, 10},
                         {95, 1, T::Deviation, 20, 3},  {95, 64, T::Deviation, 20, 128},
                         {95, 17, T::Deviation, 20, 6}, {95, 5, T::Range, 7, 10}};
    std::mt19937 rng(30);
    int flat = 0, split = 0; // trees with a flat region, and trees split
    for (int round = 0; round < 60; round++) {
        const int w = 1 + int(rng() % (round % 2 == 0 ? 70 : 250)), h = 1 + int(rng() % 60);
        const Picture picture = RandomGreyPicture(rng, w, h);
        Img img(picture);
        const int depth = SubdivisionDepth(w, std::max(1, w / 64));
        CountPyramid sums(&img.image, 0, 0, w, h, depth, true);
        for (const ModelRule& r : rules) {
            const Rule rule{r.sharePercent, r.divisor,
                            r.test == T::Range ? kRangeTest : kDeviationTest, r.range, r.deviation};
            const std::string at = std::to_string(w) + " x " + std::to_string(h) + ", " +
                                   (r.test == T::Range ? "range " : "deviation ") +
                                   std::to_string(r.test == T::Range ? r.range : r.deviation) +
                                   ", width / " + std::to_string(r.divisor);
            const std::unique_ptr<QuadNode> expected = BuildTree(picture, r);
            quadTree fromPixels(&img.image, &img.image, rule);
            quadTree fromSums(&img.image, sums, rule);
            nodoQuad* stated = fromPixels.criaQuadtreeRegra(0, 0, w, h);
            const std::string statedRegions = Regions(stated);
            fromPixels.Libera(stated);
            ASSERT_EQ(Regions(fromPixels.root), Regions(expected.get())) << at;
            ASSERT_EQ(Regions(fromSums.root), Regions(expected.get())) << at;
            ASSERT_EQ(statedRegions, Regions(expected.get())) << at;
            const std::string listing = ListingOf(fromSums);
            ASSERT_EQ(listing, Listing(expected.get())) << at;
            flat += listing.find("FLAT") != std::string::npos;
            split += listing.find("\n-") != std::string::npos;
        }
    }
    // Both ways of deciding, often: the pictures sit near the bounds.
    EXPECT_GT(flat, 150);
    EXPECT_GT(split, 150);
}

// The rule lab's trees, made from counts gathered once, are the model's under every rule of the
// lab's range the picture admits: the share's and the divisor's bounds among them. The program's
// own tree and listing are the same before and after.
TEST(Differential, LabTreesAreTheModelsAtEveryRule) {
    const ModelRule rules[] = {{95, 8}, {50, 8},  {100, 8}, {50, 1},  {100, 64},
                               {67, 3}, {80, 64}, {95, 2},  {51, 17}, {99, 40}};
    std::mt19937 rng(11);
    for (int round = 0; round < 60; round++) {
        int w = 1 + int(rng() % (round % 3 == 0 ? 600 : 140)), h = 1 + int(rng() % 90);
        Picture p = RandomPicture(rng, w, h, round % 2 == 0 ? 95 : 60);
        App app(p, round % 4 >= 2);
        Demo model(p);
        Captured printed;
        ASSERT_EQ(RunKey('q'), kKeyRedisplay);
        model.PressQ();
        RuleLab labs;
        ASSERT_TRUE(labs.Gather(Image));
        for (const ModelRule& r : rules) {
            const std::string at = std::to_string(w) + " x " + std::to_string(h) + ", " +
                                   std::to_string(r.sharePercent) + " %, width / " +
                                   std::to_string(r.divisor);
            RuleRefusal why;
            quadTree* lab = labs.Make(Rule{r.sharePercent, r.divisor}, &why);
            if (r.divisor != 8 && w < 2 * r.divisor) {
                ASSERT_EQ(lab, nullptr) << at;
                continue;
            }
            ASSERT_NE(lab, nullptr) << at << ": refused " << why.code;
            // Gathered after a q, the counts are those of the framed picture, as a second q's.
            std::unique_ptr<QuadNode> expected = BuildTree(model.picture, r);
            ASSERT_EQ(Regions(lab->root), Regions(expected.get())) << at;
            ASSERT_EQ(ListingOf(*lab), Listing(expected.get())) << at;
        }
        ASSERT_EQ(RunKey('q'), kKeyRedisplay);
        model.PressQ();
        ASSERT_EQ(printed.out.str(), model.printed);
        ASSERT_EQ(Difference(model.picture, PictureOf(w, h, Image->GetImagePtr())), "");
    }
}

// Whole trees, of pictures of every shape from one pixel to wider than the canvas: the listing,
// the frames drawn into the picture and the diagram.
TEST(Differential, TreesFramesAndDiagrams) {
    std::mt19937 rng(3);
    Img canvas(Picture(1000, 400));
    for (int round = 0; round < 400; round++) {
        int w = 1 + int(rng() % (round % 4 == 0 ? 1100 : 70));
        int h = 1 + int(rng() % (round % 5 == 0 ? 300 : 60));
        Picture p = RandomPicture(rng, w, h);
        Img img(p);
        canvas.image.Clear();
        quadTree t(&img.image, &canvas.image);
        std::unique_ptr<QuadNode> model = BuildTree(p);
        std::string shape = std::to_string(w) + " x " + std::to_string(h);
        ASSERT_EQ(ListingOf(t), Listing(model.get())) << shape;
        t.Caminha();
        DrawFrames(p, model.get());
        ASSERT_EQ(Difference(p, PictureOf(w, h, img.image.GetImagePtr())), "") << shape;
        t.Desenha();
        ASSERT_EQ(
            Difference(Diagram(model.get()), PictureOf(1000, 400, canvas.image.GetImagePtr())), "")
            << shape;
    }
}

// Every width from 1 to 64 at heights 1 to 3, and 17 to 23 (where level-4 regions reach the
// width limit) at taller heights: widths under 16 admit one-pixel-wide regions, flat pictures
// have regions of no height, and odd halvings give quadrants of two widths. Mixed pictures make
// the deepest trees.
TEST(Differential, NarrowAndFlatPictures) {
    std::mt19937 rng(4);
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 64; w++)
        for (int h = 1; h <= 3; h++)
            sizes.push_back({w, h});
    for (int w = 17; w <= 23; w++)
        for (int h : {4, 7, 16, 17, 23, 31, 45})
            sizes.push_back({w, h});
    for (auto [w, h] : sizes)
        for (bool black : {true, false}) {
            Picture p = black ? Picture(w, h, kBlack) : RandomPicture(rng, w, h);
            Img img(p);
            quadTree t(&img.image, &img.image);
            std::unique_ptr<QuadNode> model = BuildTree(p);
            ASSERT_EQ(ListingOf(t), Listing(model.get())) << w << " x " << h;
            t.Caminha();
            DrawFrames(p, model.get());
            ASSERT_EQ(Difference(p, PictureOf(w, h, img.image.GetImagePtr())), "")
                << w << " x " << h;
        }
}

// The program's own key commands, q and 2 in random sequences and keys that do nothing, against
// the model, on pictures that keep their classes and pictures that do not: after every key the
// printed listings, the framed picture and the canvas are what the model says, and what the window
// must do.
TEST(Differential, KeySequences) {
    std::mt19937 rng(5);
    for (int round = 0; round < 150; round++) {
        int w = 1 + int(rng() % (round % 3 == 0 ? 1200 : 90));
        int h = 1 + int(rng() % (round % 3 == 0 ? 500 : 70));
        Picture p = RandomPicture(rng, w, h);
        App app(p, round % 2 == 1); // kept classes: a second q counts the frames of the first
        Demo model(p);
        Captured printed;
        std::string keys;
        for (int k = 0; k < 5; k++) {
            const char keySet[] = {'q', 'q', '2', 'Q', 'x'};
            char key = keySet[rng() % 5];
            keys += key;
            KeyEffect effect = RunKey(static_cast<unsigned char>(key));
            if (key == 'q')
                model.PressQ();
            else if (key == '2')
                model.Press2();
            std::string at = std::to_string(w) + " x " + std::to_string(h) + " after " + keys;
            ASSERT_EQ(effect, key == 'q' || key == '2' ? kKeyRedisplay : kKeyNothing) << at;
            ASSERT_EQ(printed.out.str(), model.printed) << at;
            ASSERT_EQ(Difference(model.picture, PictureOf(w, h, Image->GetImagePtr())), "") << at;
            ASSERT_EQ(Difference(model.canvas, PictureOf(1000, 400, NovaImagem->GetImagePtr())), "")
                << at;
        }
        // Escape leaves the ending to the window, with nothing drawn or printed.
        ASSERT_EQ(RunKey(27), kKeyQuit);
        ASSERT_EQ(printed.out.str(), model.printed);
        ASSERT_EQ(Difference(model.canvas, PictureOf(1000, 400, NovaImagem->GetImagePtr())), "");
    }
}

} // namespace
