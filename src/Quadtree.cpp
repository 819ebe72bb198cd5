// quadTree: classification and subdivision of regions, their frames, the listing, and the
// diagram of the tree's first four levels.
#include "Quadtree.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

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

const int kWhiteAbove100 = 25000;     // luminance above 250, times 100
const unsigned char kFullAbove = 250; // a component above this makes the pixel that colour
const int kLevelsDrawn = 4;
const int kSquare = 10; // a diagram square spans 11 x 11 pixels

// Whether a class covers at least 95 % of the area: 20 x count >= 19 x area. Counts and area
// are 64-bit, so pictures of more than 2^32 pixels count correctly; a picture that fits in
// memory has fewer than 2^59 pixels, so the products cannot overflow.
bool ReachesShare(uint64_t count, uint64_t area) {
    return area != 0 && 20 * count >= 19 * area;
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
    uint64_t white = 0, red = 0, green = 0, blue = 0;
    for (int y = y1; y < y2; y++) {
        const unsigned char* p = source->PixelAt(x1, y);
        for (int x = x1; x < x2; x++, p += 3) {
            if (ImageClass::Luminance100(p[0], p[1], p[2]) > kWhiteAbove100)
                white++;
            else if (p[0] > kFullAbove)
                red++;
            else if (p[1] > kFullAbove)
                green++;
            else if (p[2] > kFullAbove)
                blue++;
        }
    }
    uint64_t area = uint64_t(x2 - x1) * uint64_t(y2 - y1);
    if (ReachesShare(white, area)) return WHITE;
    if (ReachesShare(red, area)) return RED;
    if (ReachesShare(green, area)) return GREEN;
    if (ReachesShare(blue, area)) return BLUE;
    return GRAY;
}

nodoQuad* quadTree::criaQuadtree(int x1, int y1, int x2, int y2) {
    if (x2 - x1 < source->SizeX() / 8) return nullptr;
    int status = calcStatus(x1, y1, x2, y2);
    nodoQuad* node = new nodoQuad(x1, y1, x2, y2, status);
    // A region under two pixels wide has a quadrant as wide as itself, so splitting it would
    // never end; only pictures narrower than 16 pixels admit such regions.
    if (status != GRAY || x2 - x1 < 2) return node;
    int xm = x1 + (x2 - x1) / 2, ym = y1 + (y2 - y1) / 2;
    node->setFilho(0, criaQuadtree(x1, y1, xm, ym));
    node->setFilho(1, criaQuadtree(xm, y1, x2, ym));
    node->setFilho(2, criaQuadtree(x1, ym, xm, y2));
    node->setFilho(3, criaQuadtree(xm, ym, x2, y2));
    return node;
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
