// The rule lab: the open picture's class counts and luminance sums gathered once, down to the
// finest level any divisor of the lab's range needs, and the tree of any rule made from them, never
// from the pixels again. The program's own tree is not touched: the lab's is a tree of its own. The
// rule's parameters the lab lets a teacher set are declared here, once: the page builds its
// controls from this declaration, and the lab checks a rule against it.
#ifndef LAB_H
#define LAB_H

#include "Quadtree.h"

// A parameter that belongs to the rule whatever its test.
const int kEveryTest = -1;

// One parameter of the rule, as the lab offers it: whole numbers from `least` to `most` by
// `step`, and where it lives in the rule, whose value in the program's rule is its default. A
// choice has a name for each of its values (`choices`, from `least`); a number has none. A
// parameter of one test of uniformity (`test`) is offered while the rule decides by that test.
struct RuleParameter {
    const char* name; // the page's name for it, and its control's id: no other element's
    int least, most, step;
    int Rule::*field;
    const char* const* choices;
    int test;
};

// The tests of uniformity by the page's names, in the order of their values.
const char* const kTestNames[] = {"share", "range", "deviation"};
static_assert(sizeof kTestNames / sizeof *kTestNames == kDeviationTest + 1,
              "a name for every test of uniformity");

// The finest divisor the lab offers: the one whose trees are deepest.
const int kLabDivisorMost = 64;

const RuleParameter kRuleParameters[] = {
    {"predicate", kShareTest, kDeviationTest, 1, &Rule::test, kTestNames, kEveryTest},
    {"share", 50, 100, 1, &Rule::sharePercent, nullptr, kShareTest},
    {"range", 0, 255, 1, &Rule::rangeLevels, nullptr, kRangeTest},
    {"deviation", 0, 128, 1, &Rule::deviationLevels, nullptr, kDeviationTest},
    {"divisor", 1, kLabDivisorMost, 1, &Rule::divisor, nullptr, kEveryTest},
};
const int kRuleParameterCount = int(sizeof kRuleParameters / sizeof kRuleParameters[0]);

// Why the lab cannot try a rule: the page says it in its reader's language, from these.
enum RuleRefusalCode {
    kRuleTried,      // it can
    kRuleOutOfRange, // a parameter is not a whole number of its declared range
    kRuleNoPicture,  // no picture is counted
    kRuleTooFine,    // the picture is narrower than twice the divisor
};
struct RuleRefusal {
    RuleRefusalCode code = kRuleTried;
    const RuleParameter* parameter = nullptr; // out of its range
    int width = 0;                            // the picture's, too narrow
};

class RuleLab {
public:
    ImageClass* picture = nullptr;  // the picture counted; the lab's trees are of it
    CountPyramid* counts = nullptr; // of the picture as it was when gathered; null before
    quadTree* tree = nullptr;       // the last tree the lab made; null before

    RuleLab() = default;
    ~RuleLab() { Close(); }
    RuleLab(const RuleLab&) = delete;
    RuleLab& operator=(const RuleLab&) = delete;

    // Gathers `source`'s class counts and luminance sums in one pass over its pixels each,
    // replacing the lab's; false without a picture. Both are gathered as the picture opens, before
    // the program's frames are drawn into it. They are a few thousand cells at most (the finest
    // divisor's regions are 1/64 of the width); like the program's own nodes, they are not worth
    // a check of their own.
    bool Gather(ImageClass* source);

    // Why `rule` cannot be tried on the counted picture; kRuleTried when it can. Besides the
    // declared ranges, a picture narrower than twice a divisor cannot be split that finely (the
    // program's own divisor works on any picture).
    RuleRefusal Refusal(const Rule& rule) const;

    // The lab's tree by `rule`, replacing the last one; null, with the reason in `*why`, when the
    // rule is refused or no counts are gathered.
    quadTree* Make(const Rule& rule, RuleRefusal* why);

    // Gives the counts and the tree back: before another picture opens.
    void Close();
};

// A tree's regions, its leaves (regions without quadrants) of each status, indexed by the
// status's value, and how deep it goes (the root at 0); and the pixels of its leaves of a class
// that are not of that class, which the tree describes wrongly (mixed leaves describe none).
struct TreeTally {
    int regions = 0;
    int leaves[kStatusCount] = {};
    int depth = 0;
    uint64_t wrong = 0;
};
TreeTally Tally(const nodoQuad* root);

// The colour a leaf is rebuilt in, as 0xRRGGBB: its class's for a leaf of a class; else, mixed
// or FLAT, the mean colour of its pixels, each component rounded to nearest, from its sums.
int RebuiltColour(const nodoQuad* leaf);

// What a tree costs as a pre-order code, against the picture it describes: a bit a region (split
// or not) and three a leaf's status; the picture, 24 bits a pixel.
const int kBitsARegion = 1;
const int kBitsALeaf = 3;
const int kBitsAPixel = 24;

#endif
