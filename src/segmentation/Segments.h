// The merge of split and merge: the uniform leaves of a tree joined into segments, where leaves
// of one class meet along an edge, or, by a test of luminance, where the union of two segments
// passes the test. It is done here, beside the tree, so that it works on the
// program's own nodes, and the tests check it against their model of the pixels.
#ifndef SEGMENTS_H
#define SEGMENTS_H

#include "NodoQuad.h"
#include "Quadtree.h"

#include <vector>

// The uniform leaves of a tree joined into segments. By the share test, two leaves of the same
// class are joined when their rectangles share an edge of positive length, and joining is
// transitive. By a test of luminance, whose union of two uniform regions need not be uniform,
// the order decides: the pairs of FLAT leaves that share an edge are taken in the listing's order
// (by the pair's first leaf, then its second), and each joins the segments of its two leaves
// when their union passes the rule's test. A GRAY leaf is mixed: it joins nothing and belongs to
// no segment.
struct Segmentation {
    int count = 0;         // segments the uniform leaves form
    int uniformLeaves = 0; // leaves of a class (WHITE, RED, GREEN, BLUE) or FLAT
    int mixedLeaves = 0;   // GRAY leaves, which join nothing
    // For each region of the tree in pre-order (the listing's order: a region, then its
    // quadrants 0..3 each completely), its segment from 0, or -1 for a region that is not a
    // uniform leaf. Segments are numbered in the order their first leaf comes.
    std::vector<int> of;
};

// The segments of the tree under `root` by `rule`'s test, whose regions are halved at their
// middle into the quadrants 0 to 3 (lower left, lower right, upper left, upper right) as the tree
// makes them; none for a null root.
Segmentation MergeLeaves(const nodoQuad* root, const Rule& rule = Rule());

#endif
