// quadTree: the rule that classifies and subdivides regions, and the decision it took on each;
// the one-pass construction of its tree; their frames, the listing, and the diagram of the
// tree's first four levels.
#include "Quadtree.h"

#include "PixelClasses.h"
#include "SumCells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

int Y0[kLevelsDrawn] = {0, 50, 100, 150};
int X0[kLevelsDrawn] = {480, 120, 30, 7};
int deltaX[kLevelsDrawn];
int recuoX[kLevelsDrawn] = {480, 360, 90, 30};

namespace {

// deltaX follows from X0, computed once before main like the status names.
struct DeltaXFromX0 {
    DeltaXFromX0() {
        for (int i = 0; i < kLevelsDrawn; i++)
            deltaX[i] = 2 * X0[i];
    }
} deltaXFromX0;

} // namespace

// ---- The rule ----
// A region is of the first class, of white, red, green and blue, that reaches the share of its
// pixels (95 % unless the rule says otherwise); a region of no class is mixed (GRAY). A mixed
// region is split into its four quadrants, children 0 to 3, each built the same way; a quadrant
// narrower than the picture's width / the divisor (an eighth unless the rule says otherwise) is
// not made. quadTree::criaQuadtreeRegra states it region by region; the count pyramid below
// computes the same tree from one pass.

// 100 x count >= share x area: for 95 %, exactly 20 x count >= 19 x area. Counts and area are
// 64-bit, so pictures of more than 2^32 pixels count correctly; a picture in memory, 3 bytes a
// pixel in at most 2^57 bytes of address space, has fewer than 2^56 pixels, so the products
// cannot overflow.
bool Rule::Reaches(uint64_t count, uint64_t area) const {
    return area != 0 && 100 * count >= uint64_t(sharePercent) * area;
}

// In a picture narrower than the divisor, none: every region is made.
int Rule::Narrowest(int pictureWidth) const {
    return pictureWidth / divisor;
}

namespace {

// A region narrower than that is not made.
bool TooNarrow(int width, int narrowest) {
    return width < narrowest;
}

// A mixed region is split, unless it is under two pixels wide: its quadrant would be as wide as
// itself, so splitting it would never end (only pictures narrower than twice the divisor admit
// such regions).
bool Splits(int status, int width) {
    return status == GRAY && width >= 2;
}

// The quadrants in the children's order: lower left, lower right, upper left, upper right, each
// as its column half and row half (0 the lower one, 1 the upper one) of its parent.
const int kQuadrantHalf[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// Where a region from a to b is halved: (a + b) / 2, without the sum.
int Middle(int a, int b) {
    return a + (b - a) / 2;
}

uint64_t AreaOf(int x1, int y1, int x2, int y2) {
    return uint64_t(x2 - x1) * uint64_t(y2 - y1);
}

} // namespace

int Rule::StatusOf(const ClassCounts& c, const LuminanceSums& s, uint64_t area) const {
    switch (test) {
    case kRangeTest:
        return area != 0 && RangeWithin(s, rangeLevels) ? FLAT : GRAY;
    case kDeviationTest:
        return area != 0 && DeviationWithin(s, area, deviationLevels) ? FLAT : GRAY;
    default:
        for (int status : kClassStatuses)
            if (Reaches(CountOf(c, status), area)) return status;
        return GRAY;
    }
}

// The rule, region by region: each region's pixels counted where it is made, so each level
// reads its pixels again.
nodoQuad* quadTree::criaQuadtreeRegra(int x1, int y1, int x2, int y2) {
    if (TooNarrow(x2 - x1, rule.Narrowest(source->SizeX()))) return nullptr;
    ClassCounts counts = Contagem(x1, y1, x2, y2);
    const LuminanceSums sums = rule.Luminous() ? Somas(x1, y1, x2, y2) : LuminanceSums();
    int status = rule.StatusOf(counts, sums, AreaOf(x1, y1, x2, y2));
    nodoQuad* node = new nodoQuad(x1, y1, x2, y2, status);
    node->contagem = counts;
    node->luminancia = sums;
    if (!Splits(status, x2 - x1)) return node;
    const int xs[3] = {x1, Middle(x1, x2), x2}, ys[3] = {y1, Middle(y1, y2), y2};
    for (int q = 0; q < 4; q++) {
        int i = kQuadrantHalf[q][0], j = kQuadrantHalf[q][1];
        node->setFilho(q, criaQuadtreeRegra(xs[i], ys[j], xs[i + 1], ys[j + 1]));
    }
    return node;
}

int quadTree::QuadrantsMade(const nodoQuad* node) const {
    if (node->status != GRAY) return 0;
    int quadrants[4][4];
    return Quadrants(node->x1, node->y1, node->x2, node->y2, quadrants);
}

int quadTree::Quadrants(int x1, int y1, int x2, int y2, int quadrants[4][4]) const {
    if (!Splits(GRAY, x2 - x1)) return 0;
    const int narrowest = rule.Narrowest(source->SizeX());
    const int xs[3] = {x1, Middle(x1, x2), x2}, ys[3] = {y1, Middle(y1, y2), y2};
    int made = 0;
    for (const int* half : kQuadrantHalf) {
        const int i = half[0], j = half[1];
        if (TooNarrow(xs[i + 1] - xs[i], narrowest)) continue;
        const int quadrant[4] = {xs[i], ys[j], xs[i + 1], ys[j + 1]};
        std::copy(quadrant, quadrant + 4, quadrants[made++]);
    }
    return made;
}

int quadTree::QuadrantWidth(int x1, int x2) const {
    return x2 - Middle(x1, x2);
}

Decision quadTree::Decide(const nodoQuad* node) const {
    if (node->status == FLAT) return kPassesTest;
    if (node->status != GRAY) return kReachesShare;
    if (!Splits(GRAY, node->x2 - node->x1)) return kUnderTwoPixelsWide;
    const int made = QuadrantsMade(node);
    if (made == 0) return kQuadrantsTooNarrow;
    return made < 4 ? kSomeQuadrantsNotMade : kSplitIntoFour;
}

// ---- The count pyramid ----
namespace {

// The 2^depth + 1 bounds of [a, b) halved `depth` times, as the subdivision halves it: the
// regions of level L are the ranges between every 2^(depth - L)-th bound.
std::vector<int> Halve(int a, int b, int depth) {
    const size_t n = size_t(1) << depth;
    std::vector<int> bounds(n + 1);
    bounds[0] = a;
    bounds[n] = b;
    for (size_t step = n; step > 1; step /= 2)
        for (size_t i = 0; i < n; i += step)
            bounds[i + step / 2] = Middle(bounds[i], bounds[i + step]);
    return bounds;
}

// The node of the region at (`i`, `j`) of level `l` and its subtree, by the rule.
nodoQuad* Build(const CountPyramid& p, int l, int i, int j, const Rule& rule, int narrowest) {
    int x1 = p.X1(l, i), y1 = p.Y1(l, j), x2 = p.X2(l, i), y2 = p.Y2(l, j);
    const ClassCounts& counts = p.Counts(l, i, j);
    const LuminanceSums sums = p.sums.empty() ? LuminanceSums() : p.Sums(l, i, j);
    nodoQuad* node =
        new nodoQuad(x1, y1, x2, y2, rule.StatusOf(counts, sums, AreaOf(x1, y1, x2, y2)));
    node->contagem = counts;
    node->luminancia = sums;
    if (!Splits(node->getStatus(), x2 - x1) || l == p.depth) return node;
    for (int q = 0; q < 4; q++) {
        int ci = 2 * i + kQuadrantHalf[q][0], cj = 2 * j + kQuadrantHalf[q][1];
        if (!TooNarrow(p.X2(l + 1, ci) - p.X1(l + 1, ci), narrowest))
            node->setFilho(q, Build(p, l + 1, ci, cj, rule, narrowest));
    }
    return node;
}

} // namespace

int SubdivisionDepth(int width, int narrowest) {
    if (!Splits(GRAY, width)) return 0;
    int deepest = 0;
    for (int half : {width / 2, width - width / 2})
        if (!TooNarrow(half, narrowest))
            deepest = std::max(deepest, 1 + SubdivisionDepth(half, narrowest));
    return deepest;
}

CountPyramid::CountPyramid(ImageClass* source, int x1, int y1, int x2, int y2, int depth_,
                           bool withSums)
    : depth(depth_), xs(Halve(x1, x2, depth_)), ys(Halve(y1, y2, depth_)),
      level(size_t(depth_) + 1) {
    CountCells(source);
    if (withSums) {
        sums.resize(size_t(depth) + 1);
        SumCells(source);
    }
    for (int l = depth - 1; l >= 0; l--)
        SumLevel(l);
}

void CountPyramid::SumCells(ImageClass* source) {
    const size_t n = size_t(1) << depth;
    std::vector<LuminanceSums>& cells = sums[size_t(depth)];
    cells.resize(n * n);
    for (size_t j = 0; j < n; j++)
        ::SumCells(source->PixelAt(0, ys[j]), xs.data(), n, size_t(ys[j + 1] - ys[j]),
                   3 * size_t(source->SizeX()), &cells[j * n]);
}

void CountPyramid::CountCells(ImageClass* source) {
    const size_t n = size_t(1) << depth;
    std::vector<ClassCounts>& cells = level[size_t(depth)];
    cells.resize(n * n);
    // The kept classes where the picture has them: a byte a pixel to read, not three.
    if (source->classes != nullptr) {
        source->UpdateClasses();
        for (size_t j = 0; j < n; j++)
            CountClassBytes(source->ClassAt(0, ys[j]), xs.data(), n, size_t(ys[j + 1] - ys[j]),
                            size_t(source->SizeX()), &cells[j * n]);
        return;
    }
    const unsigned char* end = source->PixelAt(0, source->SizeY());
    for (size_t j = 0; j < n; j++)
        for (int y = ys[j]; y < ys[j + 1]; y++)
            for (size_t i = 0; i < n; i++)
                if (xs[i] < xs[i + 1])
                    CountClasses(source->PixelAt(xs[i], y), size_t(xs[i + 1] - xs[i]),
                                 cells[j * n + i], end);
}

namespace {

// The m x m cells of a level, each the sum of its block of four in the next level's `finer`.
template <class Cell>
void SumBlocks(const std::vector<Cell>& finer, std::vector<Cell>& cells, size_t m) {
    cells.resize(m * m);
    for (size_t j = 0; j < m; j++)
        for (size_t i = 0; i < m; i++)
            for (const int* half : kQuadrantHalf)
                cells[j * m + i] +=
                    finer[(2 * j + size_t(half[1])) * 2 * m + 2 * i + size_t(half[0])];
}

} // namespace

void CountPyramid::SumLevel(int l) {
    const size_t m = size_t(1) << l;
    SumBlocks(level[size_t(l) + 1], level[size_t(l)], m);
    if (!sums.empty()) SumBlocks(sums[size_t(l) + 1], sums[size_t(l)], m);
}

nodoQuad* TreeOfCounts(const CountPyramid& counts, const Rule& rule, int pictureWidth) {
    if (rule.Luminous() && counts.sums.empty()) return nullptr;
    const int narrowest = rule.Narrowest(pictureWidth);
    if (TooNarrow(counts.X2(0, 0) - counts.X1(0, 0), narrowest)) return nullptr;
    return Build(counts, 0, 0, 0, rule, narrowest);
}

// The same tree from one pass over the region's pixels in memory order, through the count
// pyramid.
nodoQuad* quadTree::criaQuadtree(int x1, int y1, int x2, int y2) {
    const int narrowest = rule.Narrowest(source->SizeX());
    if (TooNarrow(x2 - x1, narrowest)) return nullptr;
    CountPyramid counts(source, x1, y1, x2, y2, SubdivisionDepth(x2 - x1, narrowest),
                        rule.Luminous());
    return TreeOfCounts(counts, rule, source->SizeX());
}

// ---- The tree: its nodes, frames, listing and diagram ----
quadTree::quadTree(ImageClass* source_, ImageClass* diagram_, Rule rule_)
    : root(nullptr), source(source_), diagram(diagram_), rule(rule_) {
    root = criaQuadtree(0, 0, source->SizeX(), source->SizeY());
}

quadTree::quadTree(ImageClass* source_, const CountPyramid& counts, Rule rule_)
    : root(nullptr), source(source_), diagram(nullptr), rule(rule_) {
    root = TreeOfCounts(counts, rule, source->SizeX());
}

quadTree::~quadTree() {
    Libera(root);
}

void quadTree::Libera(nodoQuad* node) {
    if (node == nullptr) return;
    for (int i = 0; i < 4; i++)
        Libera(node->getFilho(i));
    delete node;
}

LuminanceSums quadTree::Somas(int x1, int y1, int x2, int y2) {
    LuminanceSums s;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
            const unsigned char* px = source->PixelAt(x, y);
            s.Add(px[0], px[1], px[2]);
        }
    return s;
}

ClassCounts quadTree::Contagem(int x1, int y1, int x2, int y2) {
    ClassCounts c;
    const unsigned char* end = source->PixelAt(0, source->SizeY());
    for (int y = y1; y < y2 && x1 < x2; y++)
        CountClasses(source->PixelAt(x1, y), size_t(x2 - x1), c, end);
    return c;
}

int quadTree::calcStatus(int x1, int y1, int x2, int y2) {
    const LuminanceSums sums = rule.Luminous() ? Somas(x1, y1, x2, y2) : LuminanceSums();
    return rule.StatusOf(Contagem(x1, y1, x2, y2), sums, AreaOf(x1, y1, x2, y2));
}

void quadTree::Caminha() {
    Caminha(root);
}

void quadTree::Caminha(nodoQuad* node) {
    if (node == nullptr) return;
    if (node->getStatus() == GRAY)
        for (int i = 0; i < 4; i++)
            Caminha(node->getFilho(i));
    node->DrawBox(source);
}

void quadTree::Imprime(std::ostream& out) {
    Imprime(root, "", out);
}

void quadTree::Imprime(nodoQuad* node, std::string prefix, std::ostream& out) {
    if (node == nullptr) return;
    out << prefix << node->getStringStatus() << std::endl;
    if (node->getStatus() != GRAY) return;
    prefix += "-";
    for (int i = 0; i < 4; i++)
        Imprime(node->getFilho(i), prefix, out);
}

int RootColumn() {
    return recuoX[0];
}

int ChildColumn(int parentColumn, int level, int i) {
    return parentColumn - recuoX[level] + i * deltaX[level];
}

void quadTree::Desenha() {
    Desenha(root, 0, RootColumn());
}

void quadTree::Desenha(nodoQuad* node, int level, int x) {
    if (node == nullptr) return;
    DrawBox(x, Y0[level], x + kSquare, Y0[level] + kSquare);
    if (level + 1 == kLevelsDrawn) return;
    for (int i = 0; i < 4; i++) {
        int cx = ChildColumn(x, level + 1, i);
        nodoQuad* child = node->getFilho(i);
        if (child != nullptr)
            DrawLine(x + kSquare / 2, Y0[level] + kSquare, cx + kSquare / 2, Y0[level + 1]);
        Desenha(child, level + 1, cx);
    }
}

void quadTree::DrawBox(int xa, int ya, int xb, int yb) {
    const unsigned char g = kStructureGrey;
    diagram->DrawLineH(ya, xa, xb, g, g, g);
    diagram->DrawLineH(yb, xa, xb, g, g, g);
    diagram->DrawLineV(xa, ya, yb, g, g, g);
    diagram->DrawLineV(xb, ya, yb, g, g, g);
}

// Steps one pixel at a time along the major axis. The slope and offset are 32-bit floats and
// the position is rounded from them in double, which fixes every pixel the line paints.
void quadTree::DrawLine(int xa, int ya, int xb, int yb) {
    const unsigned char g = kStructureGrey;
    int dx = xb - xa, dy = yb - ya;
    diagram->DrawPixel(xa, ya, g, g, g);
    if (std::abs(dx) > std::abs(dy)) {
        float m = float(dy) / float(dx);
        float b = float(ya - xa * double(m));
        int step = dx < 0 ? -1 : 1;
        for (int x = xa; x != xb;) {
            x += step;
            diagram->DrawPixel(x, int(std::trunc(m * double(x) + b + 0.5)), g, g, g);
        }
        return;
    }
    if (dy == 0) return;
    float m = float(dx) / float(dy);
    float b = float(xa - ya * double(m));
    int step = dy < 0 ? -1 : 1;
    for (int y = ya; y != yb;) {
        y += step;
        diagram->DrawPixel(int(std::trunc(m * double(y) + b + 0.5)), y, g, g, g);
    }
}
