// Why the tree is what it is: for a point of the picture, the chain of regions that hold it from
// the root down to its leaf, each with its pixels of each class, the decision taken on it in
// words, its line in the listing and its square in the diagram; and every region of the tree as
// CSV. The counts are those the tree was built from.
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
    Decision decided;         // the rule's decision on it
    std::string decision;     // in words
    int narrowest;            // the narrowest region the tree's rule makes, in pixels
};

// The regions of `tree` that hold pixel (x, y), root first; empty when none does.
std::vector<RegionExplained> RegionsAt(quadTree* tree, int x, int y);

// The regions of `tree` from the root down to the one on line `line` of its listing (from 0);
// empty when there is no such line.
std::vector<RegionExplained> RegionsOfLine(quadTree* tree, int line);

// A chain of regions as a JSON array of objects, for the page: each region's rectangle, depth,
// line, status, counts and shares, diagram square, decision in words, the decision's name
// ("share", "small", "narrow", "some" or "split": the rule's line that decided), and the
// narrowest region of its tree's rule.
std::string RegionsJson(const std::vector<RegionExplained>& chain);

// The listing of `tree`, as the program prints it: a line a region, in pre-order, its depth in
// hyphens before its status's printed name.
std::string ListingOf(quadTree* tree);

// The whole of `tree` for the page, as JSON: its count of regions, of leaves of each status, its
// listing, and its regions in the listing's order, each [x1, y1, x2, y2, "STATUS", depth].
std::string TreeJson(quadTree* tree);

// Every region in the listing's order, one CSV line each: depth, rectangle, status and the
// shares of white, red, green, blue and unclassed pixels in percent; a header line first.
std::string RegionsCsv(quadTree* tree);

#endif
