// quadTree: classification and subdivision of regions, their frames, the listing, and the
// diagram of the tree's first four levels.
#include "Quadtree.h"

#include "PixelClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

int Y0[4] = {0, 50, 100, 150};
int X0[4] = {480, 120, 30, 7};
int deltaX[4];
int recuoX[4] = {480, 360, 90, 30};

namespace {

// deltaX follows from X0, computed once before main like the status names.
struct DeltaXFromX0 {
    DeltaXFromX0() {
        for (int i = 0; i < 4; i++)
            deltaX[i] = 2 * X0[i];
    }
} deltaXFromX0;

const int kLevelsDrawn = 4;
const int kSquare = 10; // a diagram square spans 11 x 11 pixels

// Whether a class covers at least 95 % of the area: 20 x count >= 19 x area. Counts and area
// are 64-bit, so pictures of more than 2^32 pixels count correctly; a picture that fits in
// memory has fewer than 2^59 pixels, so the products cannot overflow.
bool ReachesShare(uint64_t count, uint64_t area) {
    return area != 0 && 20 * count >= 19 * area;
}

int StatusOf(const ClassCounts& c, int x1, int y1, int x2, int y2) {
    uint64_t area = uint64_t(x2 - x1) * uint64_t(y2 - y1);
    if (ReachesShare(c.white, area)) return WHITE;
    if (ReachesShare(c.red, area)) return RED;
    if (ReachesShare(c.green, area)) return GREEN;
    if (ReachesShare(c.blue, area)) return BLUE;
    return GRAY;
}

// A region of the level being built, and where its node goes.
struct Region {
    int x1, y1, x2, y2;
    nodoQuad* parent; // null for the subtree's top
    int child;
    ClassCounts counts;
};

// Counts the pixels of all the regions of one level in a single pass in memory order. The
// regions of a level come from halving the same ranges, so the rows of two regions are either
// the same or apart (halving a single row also makes an empty range): each band of regions
// with the same rows is read row by row, each row across the band's regions.
void CountLevel(ImageClass* source, std::vector<Region>& level) {
    std::sort(level.begin(), level.end(), [](const Region& a, const Region& b) {
        if (a.y1 != b.y1) return a.y1 < b.y1;
        return a.y2 != b.y2 ? a.y2 < b.y2 : a.x1 < b.x1;
    });
    for (size_t first = 0, end; first < level.size(); first = end) {
        const Region& band = level[first];
        for (end = first + 1; end < level.size(); end++)
            if (level[end].y1 != band.y1 || level[end].y2 != band.y2) break;
        for (int y = band.y1; y < band.y2; y++)
            for (size_t i = first; i < end; i++) {
                Region& r = level[i];
                if (r.x1 < r.x2)
                    CountClasses(source->PixelAt(r.x1, y), size_t(r.x2 - r.x1), r.counts);
            }
    }
}

} // namespace

quadTree::quadTree(ImageClass* source_, ImageClass* diagram_)
    : root(nullptr), source(source_), diagram(diagram_) {
    root = criaQuadtree(0, 0, source->SizeX(), source->SizeY());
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

int quadTree::calcStatus(int x1, int y1, int x2, int y2) {
    ClassCounts c;
    for (int y = y1; y < y2 && x1 < x2; y++)
        CountClasses(source->PixelAt(x1, y), size_t(x2 - x1), c);
    return StatusOf(c, x1, y1, x2, y2);
}

// The subtree of a region as the rules define it: a region narrower than an eighth of the
// picture has no node; a mixed one has the quadrants lower left, lower right, upper left and
// upper right as children. It is built a level at a time so that each level's pixels are read
// in one pass in memory order; the tree is the same whatever the order of reading.
nodoQuad* quadTree::criaQuadtree(int x1, int y1, int x2, int y2) {
    const int narrowest = source->SizeX() / 8;
    if (x2 - x1 < narrowest) return nullptr;
    nodoQuad* top = nullptr;
    std::vector<Region> level = {{x1, y1, x2, y2, nullptr, 0, {}}}, next;
    while (!level.empty()) {
        CountLevel(source, level);
        next.clear();
        for (const Region& r : level) {
            nodoQuad* node =
                new nodoQuad(r.x1, r.y1, r.x2, r.y2, StatusOf(r.counts, r.x1, r.y1, r.x2, r.y2));
            if (r.parent != nullptr)
                r.parent->setFilho(r.child, node);
            else
                top = node;
            // A region under two pixels wide has a quadrant as wide as itself, so splitting it
            // would never end; only pictures narrower than 16 pixels admit such regions.
            if (node->getStatus() != GRAY || r.x2 - r.x1 < 2) continue;
            int xm = r.x1 + (r.x2 - r.x1) / 2, ym = r.y1 + (r.y2 - r.y1) / 2;
            const Region quadrants[4] = {{r.x1, r.y1, xm, ym, node, 0, {}},
                                         {xm, r.y1, r.x2, ym, node, 1, {}},
                                         {r.x1, ym, xm, r.y2, node, 2, {}},
                                         {xm, ym, r.x2, r.y2, node, 3, {}}};
            for (const Region& q : quadrants)
                if (q.x2 - q.x1 >= narrowest) next.push_back(q);
        }
        level.swap(next);
    }
    return top;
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

void quadTree::Imprime() {
    Imprime(root, "");
}

void quadTree::Imprime(nodoQuad* node, std::string prefix) {
    if (node == nullptr) return;
    std::cout << prefix << node->getStringStatus() << std::endl;
    if (node->getStatus() != GRAY) return;
    prefix += "-";
    for (int i = 0; i < 4; i++)
        Imprime(node->getFilho(i), prefix);
}

void quadTree::Desenha() {
    Desenha(root, 0, recuoX[0]);
}

void quadTree::Desenha(nodoQuad* node, int level, int x) {
    if (node == nullptr) return;
    DrawBox(x, Y0[level], x + kSquare, Y0[level] + kSquare);
    if (level + 1 == kLevelsDrawn) return;
    for (int i = 0; i < 4; i++) {
        int cx = x - recuoX[level + 1] + i * deltaX[level + 1];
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
