// The merge: the tree copied into one array in pre-order, the leaves that face each other along
// every region's middle lines joined (by a test of luminance, in the listing's order, where their
// union passes it), then the segments numbered in pre-order.
#include "Segments.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A region as the merge needs it, kept together in one array: walking the tree's own nodes,
// spread over the heap, costs more than the merge itself.
struct Region {
    const nodoQuad* node;
    int x1, y1, x2, y2, status;
    int quadrant[4];   // index of each quadrant in the array; -1 where none is made
    bool holdsUniform; // whether a uniform leaf lies in it: elsewhere nothing joins
};

bool IsLeaf(const Region& r) {
    return r.quadrant[0] < 0 && r.quadrant[1] < 0 && r.quadrant[2] < 0 && r.quadrant[3] < 0;
}

// The regions under `n`, which is not null.
int CountRegions(const nodoQuad* n) {
    int count = 1;
    for (const nodoQuad* child : n->filho)
        if (child != nullptr) count += CountRegions(child);
    return count;
}

// The regions under `n`, which is not null, appended in pre-order; the index of `n`.
int Append(const nodoQuad* n, std::vector<Region>* regions) {
    const int at = int(regions->size());
    regions->push_back(Region{n, n->x1, n->y1, n->x2, n->y2, n->status, {-1, -1, -1, -1}, false});
    bool leaf = true, holdsUniform = false;
    for (int q = 0; q < 4; q++) {
        if (n->filho[q] == nullptr) continue;
        const int child = Append(n->filho[q], regions);
        (*regions)[size_t(at)].quadrant[q] = child;
        leaf = false;
        holdsUniform = holdsUniform || (*regions)[size_t(child)].holdsUniform;
    }
    (*regions)[size_t(at)].holdsUniform = leaf ? n->status != GRAY : holdsUniform;
    return at;
}

// The leaves joined so far, as a forest: each leaf's segment is the root of its tree.
struct Joins {
    const std::vector<Region>& regions;
    std::vector<int> parent;
    // Where set, the pairs of leaves that meet are kept here to be joined in order, not joined.
    std::vector<std::pair<int, int>>* meeting = nullptr;

    explicit Joins(const std::vector<Region>& r) : regions(r), parent(r.size()) {
        for (size_t i = 0; i < parent.size(); i++)
            parent[i] = int(i);
    }

    int Find(int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    }

    // Two leaves of one class join when they share an edge of positive length. The leaves
    // `Across` and `Above` bring together face each other on one line, but a leaf without rows or
    // columns has no length along it: the rule itself is checked.
    void JoinLeaves(int a, int b, bool sideBySide) {
        const Region& p = regions[size_t(a)];
        const Region& q = regions[size_t(b)];
        if (p.status != q.status) return;
        const bool share = sideBySide ? p.x2 == q.x1 && std::min(p.y2, q.y2) > std::max(p.y1, q.y1)
                                      : p.y2 == q.y1 && std::min(p.x2, q.x2) > std::max(p.x1, q.x1);
        if (!share) return;
        if (meeting != nullptr)
            meeting->push_back({std::min(a, b), std::max(a, b)});
        else
            parent[size_t(Find(a))] = Find(b);
    }

    // The quadrant of `r` on the side it faces the other region with: `near`, or `far` behind it
    // when `near` has no columns (`across`) or no rows, as when a region one row high is halved
    // into no rows below and its row above.
    int Facing(const Region& r, int near, int far, bool across) const {
        const int n = r.quadrant[near];
        if (n < 0) return n;
        const Region& q = regions[size_t(n)];
        return (across ? q.x1 == q.x2 : q.y1 == q.y2) ? r.quadrant[far] : n;
    }

    // The leaves of `a` along its right side against those of `b` along its left side: `b` lies
    // just right of `a` and covers the same rows. Both are halved at the same row, so their
    // facing quadrants pair up, lower with lower and upper with upper, down to the leaves; a
    // leaf against a halved region meets each of its facing quadrants.
    void Across(int a, int b) {
        const Region& p = regions[size_t(a)];
        const Region& q = regions[size_t(b)];
        if (!p.holdsUniform || !q.holdsUniform) return;
        const bool pLeaf = IsLeaf(p), qLeaf = IsLeaf(q);
        if (pLeaf && qLeaf) {
            JoinLeaves(a, b, true);
            return;
        }
        for (int half = 0; half < 2; half++) { // the lower quadrants, then the upper ones
            const int left = pLeaf ? a : Facing(p, 1 + 2 * half, 2 * half, true);
            const int right = qLeaf ? b : Facing(q, 2 * half, 1 + 2 * half, true);
            if (left >= 0 && right >= 0) Across(left, right);
        }
    }

    // The same for `b` just above `a`, over the same columns: the upper quadrants of `a`
    // against the lower quadrants of `b`, left with left and right with right.
    void Above(int a, int b) {
        const Region& p = regions[size_t(a)];
        const Region& q = regions[size_t(b)];
        if (!p.holdsUniform || !q.holdsUniform) return;
        const bool pLeaf = IsLeaf(p), qLeaf = IsLeaf(q);
        if (pLeaf && qLeaf) {
            JoinLeaves(a, b, false);
            return;
        }
        for (int half = 0; half < 2; half++) { // the left quadrants, then the right ones
            const int below = pLeaf ? a : Facing(p, 2 + half, half, false);
            const int above = qLeaf ? b : Facing(q, half, 2 + half, false);
            if (below >= 0 && above >= 0) Above(below, above);
        }
    }
};

// By a test of luminance: the pairs of leaves that meet, in the listing's order, each joining
// its two segments where their union passes the test, whose sums are kept at each segment's root.
void JoinInOrder(Joins* joins, std::vector<std::pair<int, int>>* meeting, const Rule& rule) {
    std::sort(meeting->begin(), meeting->end());
    const std::vector<Region>& regions = joins->regions;
    std::vector<LuminanceSums> sums(regions.size());
    std::vector<uint64_t> area(regions.size());
    for (size_t i = 0; i < regions.size(); i++) {
        const Region& r = regions[i];
        sums[i] = r.node->luminancia;
        area[i] = uint64_t(r.x2 - r.x1) * uint64_t(r.y2 - r.y1);
    }
    for (const auto& pair : *meeting) {
        const size_t a = size_t(joins->Find(pair.first)), b = size_t(joins->Find(pair.second));
        if (a == b) continue;
        LuminanceSums both = sums[a];
        both += sums[b];
        if (rule.StatusOf(ClassCounts(), both, area[a] + area[b]) != FLAT) continue;
        joins->parent[a] = int(b);
        sums[b] = both;
        area[b] += area[a];
    }
}

} // namespace

// Two leaves that share an edge lie in different quadrants of the smallest region holding them
// both, and quadrants that do not sit side by side or one above the other meet only at a corner.
// So the edge lies on that region's middle lines, between quadrants 0 and 1, 2 and 3, 0 and 2,
// or 1 and 3. Joining the leaves along those four seams of every region joins every such pair,
// in time of the leaves along the seams, without sorting; by a test of luminance, the pairs met
// are then sorted into the listing's order, which decides the joins.
Segmentation MergeLeaves(const nodoQuad* root, const Rule& rule) {
    Segmentation result;
    // Counted first: growing the array as it fills would cost more than the merge.
    std::vector<Region> regions;
    if (root != nullptr) {
        regions.reserve(size_t(CountRegions(root)));
        Append(root, &regions);
    }

    Joins joins(regions);
    std::vector<std::pair<int, int>> meeting;
    if (rule.Luminous()) joins.meeting = &meeting;
    for (const Region& r : regions) {
        const int* q = r.quadrant;
        if (q[0] >= 0 && q[1] >= 0) joins.Across(q[0], q[1]);
        if (q[2] >= 0 && q[3] >= 0) joins.Across(q[2], q[3]);
        if (q[0] >= 0 && q[2] >= 0) joins.Above(q[0], q[2]);
        if (q[1] >= 0 && q[3] >= 0) joins.Above(q[1], q[3]);
    }

    if (rule.Luminous()) JoinInOrder(&joins, &meeting, rule);

    // Numbered as their first leaf comes, so that a tree always gets the same numbers.
    result.of.assign(regions.size(), -1);
    std::vector<int> number(regions.size(), -1);
    for (size_t i = 0; i < regions.size(); i++) {
        if (!IsLeaf(regions[i])) continue;
        if (regions[i].status == GRAY) {
            result.mixedLeaves++;
            continue;
        }
        result.uniformLeaves++;
        const size_t segment = size_t(joins.Find(int(i)));
        if (number[segment] < 0) number[segment] = result.count++;
        result.of[i] = number[segment];
    }
    return result;
}
