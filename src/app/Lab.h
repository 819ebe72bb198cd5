// The rule lab: the open picture's class counts gathered once, down to the finest level any
// divisor of the lab's range needs, and the tree of any share and divisor made from them, never
// from the pixels again; with that tree's listing and numbers. The program's own tree is not
// touched: the lab's is a tree of its own.
#ifndef LAB_H
#define LAB_H

#include "Quadtree.h"

#include <string>

// What the lab lets a teacher set: the share in whole percent, the divisor a whole number.
const int kLabShareMin = 50;
const int kLabShareMax = 100;
const int kLabDivisorMin = 1;
const int kLabDivisorMax = 64;

extern CountPyramid* LabCounts; // of the picture as it was when gathered; null before
extern quadTree* LabTree;       // the last tree the lab made; null before

// Gathers the open picture's counts in one pass over its pixels, replacing the lab's; false when
// no picture is open or the memory for them is not there.
bool GatherLabCounts();

// Why `rule` cannot be tried on the open picture, in words; "" when it can. Besides the range,
// a picture narrower than twice a divisor cannot be split that finely (the program's own
// divisor works on any picture).
std::string LabRefusal(const Rule& rule);

// The lab's tree by `rule` from the gathered counts, replacing the last one; null, with the
// reason in `*why`, when the rule is refused, no counts are gathered, or the memory is short.
quadTree* MakeLabTree(const Rule& rule, std::string* why);

// Gives the counts and the tree back: before another picture opens.
void CloseLab();

// A tree's regions, and its leaves (regions without quadrants) of each status, indexed by the
// status's value.
struct TreeTally {
    int regions = 0;
    int leaves[5] = {};
};
TreeTally Tally(const nodoQuad* root);

#endif
