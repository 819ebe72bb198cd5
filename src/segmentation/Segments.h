// The merge of split and merge: the uniform leaves of a tree joined into segments, where leaves
// of one status meet along an edge. It is done here, beside the tree, so that it works on the
// program's own nodes, and the tests check it against their model of the pixels.
#ifndef SEGMENTS_H
#define SEGMENTS_H

#include "NodoQuad.h"

#include <vector>

// The uniform leaves of a tree joined into segments: two leaves of the same class status are
// joined when their rectangles share an edge of positive length, and joining is transitive. A
// GRAY leaf is mixed: it joins nothing and belongs to no segment.
struct Segmentation {
    int count = 0;         // segments the uniform leaves form
    int uniformLeaves = 0; // leaves of a class (WHITE, RED, GREEN, BLUE)
    int mixedLeaves = 0;   // GRAY leaves, which join nothing
    // For each region of the tree in pre-order (the listing's order: a region, then its
    // quadrants 0..3 each completely), its segment from 0, or -1 for a region that is not a
    // uniform leaf. Segments are numbered in the order their first leaf comes.
    std::vector<int> of;
};

// The segments of the tree under `root`, whose regions are halved at their middle into the
// quadrants 0 to 3 (lower left, lower right, upper left, upper right) as the tree makes them;
// none for a null root.
Segmentation MergeLeaves(const nodoQuad* root);

#endif
