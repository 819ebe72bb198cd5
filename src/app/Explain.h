// Why the tree is what it is: for a point of the picture, the chain of regions that hold it from
// the root down to its leaf, each with its pixels of each class, the decision taken on it and the
// numbers that decided it (which the page words in its reader's language), its line in the
// listing and its square in the diagram; and every region of the tree as CSV. The counts are
// those the tree was built from.
#ifndef EXPLAIN_H
#define EXPLAIN_H

#include "Quadtree.h"

#include <string>
#include <vector>

struct RegionExplained {
    nodoQuad* node;
    int depth;                // the root's is 0
    int line;                 // the node's line in its listing, from 0
    bool drawn;               // whether the diagram shows its square (levels 0 to 3)
    int squareX, squareY;     // the square's lower-left corner in the canvas, when drawn
    uint64_t area, unclassed; // pixels in all, and of no class
    // The shares of white, red, green, blue and unclassed pixels in tenths of a percent, rounded
    // down, so that a share short of the rule's never reads as reaching it.
    int shareTenths[5];
    int classTenths;   // the share of its class, for a leaf of a class; else 0
    Decision decided;  // the rule's decision on it
    int made;          // the quadrants made of it
    int narrowest;     // the narrowest region the tree's rule makes, in pixels
    int quadrantWidth; // the width of its wider quadrants, made or not
    // For a rule that tests luminance, its pixels' L = 30 R + 59 G + 11 B (hundredths of a grey
    // level): the least, the greatest, the mean and the standard deviation, these two rounded to
    // nearest, but a deviation never read against the decision: above the rule's bound for a
    // FLAT region, or within it for a mixed one.
    bool luminous;
    int leastL, mostL, meanL, deviationL;
};

// A status's printed name without its padding: "RED".
std::string StatusName(int status);

// The regions of `tree` that hold pixel (x, y), root first; empty when none does.
std::vector<RegionExplained> RegionsAt(quadTree* tree, int x, int y);

// The regions of `tree` from the root down to the one on line `line` of its listing (from 0);
// empty when there is no such line.
std::vector<RegionExplained> RegionsOfLine(quadTree* tree, int line);

// Every region in the listing's order, one CSV line each: depth, rectangle, status and the
// shares of white, red, green, blue and unclassed pixels in percent; a header line first.
std::string RegionsCsv(quadTree* tree);

#endif
