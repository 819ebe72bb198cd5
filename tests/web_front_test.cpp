// The page's front end, natively: the window drawn in software against the model's window, at
// the program's size and at the down arrow's, and the explanation of a point, on pictures whose
// class counts are known, in the words of the program's rule and of others.
#include "Commands.h"
#include "Explain.h"
#include "Fixtures.h"
#include "Lab.h"
#include "QuadModel.h"
#include "Quadtree.h"
#include "SoftwareWindow.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The window drawn in software, as the model's RGB picture (row 0 at the bottom).
Picture SoftwareView(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    DrawWindow(width, height, rgba.data());
    Picture p(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const unsigned char* px =
                &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            EXPECT_EQ(px[3], 255);
            p.Set(x, y, Rgb{px[0], px[1], px[2]});
        }
    return p;
}

// Pictures narrower, wider and taller than the canvas, after q and 2, at the program's window
// size and at 700 x 500, where a canvas above the window's top is not drawn.
TEST(SoftwareWindow, ShowsWhatTheModelsWindowShows) {
    std::mt19937 rng(8);
    for (auto [w, h] : {std::pair{64, 48}, {1100, 300}, {300, 700}, {7, 3}, {640, 480}}) {
        Picture p(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const Rgb colours[] = {kWhite, kRed, kGreen, kBlue, kBlack, Rgb{200, 200, 200}};
                p.Set(x, y, colours[(x / 9 + y / 7 + int(rng() % 2)) % 6]);
            }
        App app(p);
        Demo model(p);
        Captured quiet;
        for (char key : std::string("q2")) {
            RunKey(static_cast<unsigned char>(key));
            if (key == 'q')
                model.PressQ();
            else
                model.Press2();
            std::string at = std::to_string(w) + " x " + std::to_string(h) + " after " + key;
            EXPECT_EQ(WindowWidth(), 1000) << at;
            EXPECT_EQ(WindowHeight(), h + 430) << at;
            EXPECT_EQ(Difference(model.Window(), SoftwareView(WindowWidth(), WindowHeight())), "")
                << at;
            EXPECT_EQ(Difference(model.Window(700, 500), SoftwareView(700, 500)), "") << at;
        }
    }
}

// 64 x 64 with a left half red but for 4 % black, and a right half white but for a 16 x 16 green
// quarter of its upper half: the root is mixed, its left quadrants red, and the point in the green
// square leads to a mixed level-1 region and a green leaf.
TEST(Explain, ChainSharesAndDecisions) {
    Picture p(64, 64, kWhite);
    p.Fill(0, 0, 32, 64, kRed);
    for (int i = 0; i < 41; i++) // 41 of 1024 pixels in each red quadrant: 4.0 %
        p.Set(i % 32, i / 32, kBlack), p.Set(i % 32, 32 + i / 32, kBlack);
    p.Fill(48, 48, 64, 64, kGreen);
    App app(p);
    Captured quiet;
    RunKey('q');
    std::vector<RegionExplained> chain = RegionsAt(QT, 50, 60);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].decided, kSplitIntoFour);
    EXPECT_EQ(chain[0].made, 4);
    EXPECT_EQ(chain[0].line, 0);
    EXPECT_EQ(chain[1].node->x1, 32);
    EXPECT_EQ(chain[1].node->y1, 32);
    EXPECT_EQ(chain[1].decided, kSplitIntoFour);
    EXPECT_EQ(chain[2].decided, kReachesShare);
    EXPECT_EQ(chain[2].node->status, GREEN);
    EXPECT_EQ(chain[2].classTenths, 1000);
    EXPECT_EQ(chain[2].area, 256u);
    EXPECT_EQ(chain[2].depth, 2);
    EXPECT_TRUE(chain[2].drawn);
    // The listing: the root, red, white, red, then the mixed quadrant (line 4) and its children.
    EXPECT_EQ(chain[1].line, 4);
    EXPECT_EQ(chain[2].line, 8);
    // Its square: the fourth child of the fourth child, in the diagram's level-2 row.
    EXPECT_EQ(chain[2].squareX, 930);
    EXPECT_EQ(chain[2].squareY, 100);
    std::vector<RegionExplained> red = RegionsAt(QT, 3, 3);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[1].decided, kReachesShare);
    EXPECT_EQ(red[1].classTenths, 959); // 983 of 1024 pixels, rounded down
    EXPECT_EQ(red[1].made, 0);
    EXPECT_EQ(red[1].unclassed, 41u);
    EXPECT_TRUE(RegionsAt(QT, 64, 10).empty());
    // A listing line leads to the same chain as a point of its region, ending at that line's
    // region even when it is mixed.
    for (const auto& [line, x, y, depth] : std::vector<std::tuple<int, int, int, size_t>>{
             {8, 50, 60, 3}, {1, 3, 3, 2}, {4, 40, 40, 2}}) {
        std::vector<RegionExplained> byLine = RegionsOfLine(QT, line);
        std::vector<RegionExplained> byPoint = RegionsAt(QT, x, y);
        ASSERT_EQ(byLine.size(), depth) << "line " << line;
        for (size_t i = 0; i < depth; i++) {
            EXPECT_EQ(byLine[i].node, byPoint[i].node) << "line " << line << ", depth " << i;
            EXPECT_EQ(byLine[i].line, byPoint[i].line) << "line " << line << ", depth " << i;
        }
        EXPECT_EQ(byLine.back().line, line);
    }
    EXPECT_TRUE(RegionsOfLine(QT, 9).empty());
    EXPECT_TRUE(RegionsOfLine(QT, -1).empty());
    const std::string csv = RegionsCsv(QT);
    EXPECT_EQ(csv.rfind("depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed\n"
                        "0,0,0,64,64,GRAY,43.7500,47.9980,6.2500,0.0000,2.0020\n",
                        0),
              0u)
        << csv;
}

struct RuleDecisionCase {
    const char* what;
    Rule rule;
    Picture picture;
    int x, y;        // the point
    size_t regions;  // that hold it
    Decision leaf;   // the last region's decision
    int classTenths; // the share of the leaf's class
    int made;        // the leaf's quadrants made
    Decision root;   // the root's, when the root is not the last
};

// Each decision is the tree's own rule's, with the numbers it was taken on: a leaf's share, the
// quadrants made of a region whose narrower ones are not (the page words them).
TEST(Explain, DecisionsFollowTheRule) {
    Picture quarter(64, 64, kBlack); // its lower-left quadrant red but for 256 of 1024 pixels
    quarter.Fill(0, 8, 32, 32, kRed);
    const RuleDecisionCase cases[] = {
        {"the program's rule: an eighth", Rule(), Picture(16, 16, kBlack), 0, 0, 4,
         kQuadrantsTooNarrow, 0, 0, kSplitIntoFour},
        {"the program's rule: quadrants 1 wide not made", Rule(), Picture(20, 9, kBlack), 2, 0, 4,
         kSomeQuadrantsNotMade, 0, 2, kSplitIntoFour},
        {"the program's rule: 1 wide", Rule(), Picture(1, 1, kBlack), 0, 0, 1, kUnderTwoPixelsWide,
         0, 0, kUnderTwoPixelsWide},
        {"a class at exactly the share", Rule{75, 4}, quarter, 3, 20, 2, kReachesShare, 750, 0,
         kSplitIntoFour},
        {"a quarter of the picture", Rule{75, 4}, quarter, 40, 40, 3, kQuadrantsTooNarrow, 0, 0,
         kSplitIntoFour},
        {"two quadrants of a region 5 wide not made", Rule{95, 3}, Picture(10, 10, kBlack), 5, 5, 2,
         kSomeQuadrantsNotMade, 0, 2, kSplitIntoFour},
        {"the whole picture", Rule{100, 1}, WithSome(4, 4, kWhite, kBlack, 1), 0, 0, 1,
         kQuadrantsTooNarrow, 0, 0, kQuadrantsTooNarrow},
        {"two classes reach 50 %, the first is taken", Rule{50, 64},
         WithSome(2, 1, kBlue, kGreen, 1), 1, 0, 1, kReachesShare, 500, 0, kReachesShare},
        {"under two pixels wide", Rule{60, 64}, WithSome(1, 2, kRed, kBlack, 1), 0, 1, 1,
         kUnderTwoPixelsWide, 0, 0, kUnderTwoPixelsWide},
    };
    for (const RuleDecisionCase& c : cases) {
        Img img(c.picture);
        quadTree t(&img.image, &img.image, c.rule);
        std::vector<RegionExplained> chain = RegionsAt(&t, c.x, c.y);
        ASSERT_EQ(chain.size(), c.regions) << c.what;
        EXPECT_EQ(chain.back().decided, c.leaf) << c.what;
        EXPECT_EQ(chain.back().classTenths, c.classTenths) << c.what;
        EXPECT_EQ(chain.back().made, c.made) << c.what;
        EXPECT_EQ(chain.front().decided, c.root) << c.what;
    }
}

// A front end that opens pictures while it runs can pass keys on after an open failed: with no
// picture, every key does nothing, and the window is the background alone.
TEST(Commands, KeysWithNoPictureDoNothing) {
    CloseApplication();
    for (unsigned char key : std::string("q2\x1bx"))
        EXPECT_EQ(RunKey(key), kKeyNothing) << int(key);
    EXPECT_EQ(QT, nullptr);
    std::vector<unsigned char> rgba(size_t(30) * 20 * 4);
    DrawWindow(30, 20, rgba.data());
    for (size_t i = 0; i < rgba.size(); i += 4)
        ASSERT_EQ((std::vector<unsigned char>(&rgba[i], &rgba[i] + 4)),
                  (std::vector<unsigned char>{0, 0, 255, 255}))
            << "pixel " << i / 4;
}

// What the lab cannot try, each refused with why: a share or a divisor outside the lab's range
// (naming the parameter), and a divisor finer than the picture allows (with its width), where
// the program's own always works.
TEST(Lab, RefusesWhatCannotBeTried) {
    struct Case {
        int width, share, divisor;
        RuleRefusalCode code;
        const char* parameter; // out of its range
    } const cases[] = {
        {64, 49, 8, kRuleOutOfRange, "share"},   {64, 101, 8, kRuleOutOfRange, "share"},
        {64, 50, 8, kRuleTried, nullptr},        {64, 100, 8, kRuleTried, nullptr},
        {64, 95, 0, kRuleOutOfRange, "divisor"}, {64, 95, 65, kRuleOutOfRange, "divisor"},
        {128, 95, 64, kRuleTried, nullptr},      {127, 95, 64, kRuleTooFine, nullptr},
        {20, 95, 10, kRuleTried, nullptr},       {19, 95, 10, kRuleTooFine, nullptr},
        {3, 95, 8, kRuleTried, nullptr},         {1, 95, 1, kRuleTooFine, nullptr},
    };
    for (const Case& c : cases) {
        App app(Picture(c.width, 5));
        RuleLab labs;
        ASSERT_TRUE(labs.Gather(Image));
        RuleRefusal why;
        quadTree* lab = labs.Make(Rule{c.share, c.divisor}, &why);
        const std::string at = std::to_string(c.width) + " wide, " + std::to_string(c.share) +
                               " %, width / " + std::to_string(c.divisor);
        EXPECT_EQ(lab == nullptr, c.code != kRuleTried) << at;
        EXPECT_EQ(why.code, c.code) << at;
        EXPECT_STREQ(why.parameter != nullptr ? why.parameter->name : nullptr, c.parameter) << at;
        EXPECT_EQ(why.width, c.code == kRuleTooFine ? c.width : 0) << at;
        EXPECT_EQ(labs.Refusal(Rule{c.share, c.divisor}).code, c.code) << at;
    }
    // The tests' parameters have ranges of their own, checked whatever the test.
    struct TestCase {
        Rule rule;
        const char* parameter;
    } const tests[] = {
        {Rule{95, 8, 3, 20, 10}, "predicate"},
        {Rule{95, 8, -1, 20, 10}, "predicate"},
        {Rule{95, 8, kRangeTest, 256, 10}, "range"},
        {Rule{95, 8, kShareTest, -1, 10}, "range"},
        {Rule{95, 8, kRangeTest, 0, 10}, nullptr},
        {Rule{95, 8, kRangeTest, 255, 10}, nullptr},
        {Rule{95, 8, kDeviationTest, 20, 129}, "deviation"},
        {Rule{95, 8, kDeviationTest, 20, 0}, nullptr},
        {Rule{95, 8, kDeviationTest, 20, 128}, nullptr},
    };
    App app(Picture(64, 64));
    RuleLab labs;
    ASSERT_TRUE(labs.Gather(Image));
    for (const TestCase& c : tests) {
        RuleRefusal why;
        const quadTree* lab = labs.Make(c.rule, &why);
        const std::string at = std::to_string(c.rule.test) + ", range " +
                               std::to_string(c.rule.rangeLevels) + ", deviation " +
                               std::to_string(c.rule.deviationLevels);
        EXPECT_EQ(lab == nullptr, c.parameter != nullptr) << at;
        EXPECT_STREQ(why.parameter != nullptr ? why.parameter->name : nullptr, c.parameter) << at;
    }
    RuleLab closed;
    EXPECT_FALSE(closed.Gather(nullptr));
    RuleRefusal why;
    EXPECT_EQ(closed.Make(Rule(), &why), nullptr);
    EXPECT_EQ(why.code, kRuleNoPicture);
}

// Counts gathered before q are of the picture as it opened: the frames q draws into it
// afterwards change the program's next tree, not the lab's. The numbers beside the listing count
// its regions, and its leaves by status.
TEST(Lab, KeepsThePictureAsGathered) {
    Picture p(64, 64, kWhite);
    p.Fill(0, 0, 32, 32, kRed);
    p.Fill(32, 32, 40, 40, kBlue);
    p.Fill(40, 4, 43, 5, kBlack); // three pixels of no class in a white leaf
    App app(p);
    RuleLab labs;
    ASSERT_TRUE(labs.Gather(Image));
    Captured printed;
    ASSERT_EQ(RunKey('q'), kKeyRedisplay);
    RuleRefusal why;
    quadTree* lab = labs.Make(Rule(), &why);
    ASSERT_NE(lab, nullptr) << why.code;
    // The lab's listing is the program's own printer's, to another stream.
    std::ostringstream listing;
    lab->Imprime(listing);
    EXPECT_EQ(listing.str(), Listing(BuildTree(p).get()));
    EXPECT_EQ(listing.str(), printed.out.str());
    const TreeTally t = Tally(lab->root);
    // The root, its quadrants, the upper-right one's four, and the four of the one of those that
    // holds the blue block.
    EXPECT_EQ(t.regions, 13);
    EXPECT_EQ(t.leaves[RED], 1);
    EXPECT_EQ(t.leaves[WHITE], 8);
    EXPECT_EQ(t.leaves[BLUE], 1);
    EXPECT_EQ(t.leaves[GREEN] + t.leaves[GRAY], 0);
    EXPECT_EQ(t.depth, 3);
    EXPECT_EQ(t.wrong, 3u);
    // The sums of the tests of luminance too are of the picture as it opened.
    using T = ModelRule::Test;
    for (const ModelRule& r :
         {ModelRule{95, 8, T::Range, 0, 10}, ModelRule{95, 8, T::Deviation, 20, 30}}) {
        const Rule rule{95, 8, r.test == T::Range ? kRangeTest : kDeviationTest, r.range,
                        r.deviation};
        lab = labs.Make(rule, &why);
        ASSERT_NE(lab, nullptr) << why.code;
        std::ostringstream luminous;
        lab->Imprime(luminous);
        EXPECT_EQ(luminous.str(), Listing(BuildTree(p, r).get())) << rule.test;
        EXPECT_NE(luminous.str().find("FLAT"), std::string::npos) << rule.test;
    }
}

// By a test of luminance a region is explained by its L's least, greatest, mean and deviation,
// at the tests' edges: two greys 20 levels apart have a range of exactly 20 and a deviation of
// exactly 10. A leaf is rebuilt in its class's colour, or else its pixels' mean, rounded to
// nearest.
TEST(Explain, LuminanceAtTheTestsEdges) {
    Picture twoGreys(2, 1);
    twoGreys.Set(0, 0, Rgb{100, 100, 100});
    twoGreys.Set(1, 0, Rgb{120, 120, 120});
    struct Case {
        Rule rule;
        Decision decided;
        int deviation; // as shown
    } const cases[] = {
        {Rule{95, 64, kRangeTest, 20, 10}, kPassesTest, 1000},
        {Rule{95, 64, kRangeTest, 19, 10}, kSplitIntoFour, 1000},
        {Rule{95, 64, kDeviationTest, 20, 10}, kPassesTest, 1000},
        // Shown above the bound, as decided: 1000 is 900 and more.
        {Rule{95, 64, kDeviationTest, 20, 9}, kSplitIntoFour, 1000},
    };
    for (const Case& c : cases) {
        Img img(twoGreys);
        quadTree t(&img.image, &img.image, c.rule);
        const std::string at = std::to_string(c.rule.test) + " " +
                               std::to_string(c.rule.rangeLevels) + " " +
                               std::to_string(c.rule.deviationLevels);
        const RegionExplained root = RegionsAt(&t, 0, 0).front();
        EXPECT_EQ(root.decided, c.decided) << at;
        EXPECT_TRUE(root.luminous) << at;
        EXPECT_EQ(root.leastL, 10000) << at;
        EXPECT_EQ(root.mostL, 12000) << at;
        EXPECT_EQ(root.meanL, 11000) << at;
        EXPECT_EQ(root.deviationL, c.deviation) << at;
        if (c.decided == kPassesTest) {
            EXPECT_EQ(RebuiltColour(t.root), 0x6e6e6e) << at;
        }
        // The CSV of a tree by a test of luminance carries the numbers, in grey levels.
        EXPECT_NE(RegionsCsv(&t).find("depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed,"
                                      "least,greatest,mean,deviation\n0,0,0,2,1,"),
                  std::string::npos)
            << at;
        EXPECT_NE(RegionsCsv(&t).find(",100.00,120.00,110.00,10.00\n"), std::string::npos) << at;
    }
    // Halves round up, each component on its own.
    Picture halves(2, 1, Rgb{10, 20, 30});
    halves.Set(1, 0, Rgb{11, 20, 33});
    Img img(halves);
    quadTree flat(&img.image, &img.image, Rule{95, 8, kRangeTest, 20, 10});
    ASSERT_EQ(flat.root->status, FLAT);
    EXPECT_EQ(RebuiltColour(flat.root), 0x0b1420);
    Picture mostlyRed = WithSome(4, 1, kRed, kBlack, 1);
    Img redImg(mostlyRed);
    quadTree redTree(&redImg.image, &redImg.image, Rule{75, 8});
    ASSERT_EQ(redTree.root->status, RED);
    EXPECT_EQ(RebuiltColour(redTree.root), 0xff0000);
}

} // namespace
