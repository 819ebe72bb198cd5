// nodoQuad: construction, the region's frame and the node's printed form; the count of a
// status's class.
#include "NodoQuad.h"

#include <iostream>

// Builds a quadtree node, frames its region on an image and prints it, while CountOf picks the
// tally matching a status. Printing indexes this table by status, so its order must follow
// RegionStatus: 3 gives GRAY.
std::string nodoQuad::strStatus[kStatusCount] = {"RED   ", "GREEN ", "BLUE  ",
                                                 "GRAY  ", "WHITE ", "FLAT  "};

uint64_t CountOf(const ClassCounts& c, int status) {
    switch (status) {
    case WHITE:
        return c.white;
    case RED:
        return c.red;
    case GREEN:
        return c.green;
    case BLUE:
        return c.blue;
    default:
        return 0;
    }
}

// All four children stay null until set, so a new node is a leaf.
nodoQuad::nodoQuad(int x1_, int y1_, int x2_, int y2_, int status_)
    : status(status_), filho{nullptr, nullptr, nullptr, nullptr}, x1(x1_), y1(y1_), x2(x2_),
      y2(y2_) {}

void nodoQuad::DrawBox(ImageClass* img) {
    img->DrawLineH(y1, x1, x2, kStructureGrey, kStructureGrey, kStructureGrey);
    // Row y2 is one past the region, so a neighbour starting there draws its top edge on this
    // line.
    img->DrawLineH(y2, x1, x2, kStructureGrey, kStructureGrey, kStructureGrey);
    img->DrawLineV(x1, y1, y2, kStructureGrey, kStructureGrey, kStructureGrey);
    img->DrawLineV(x2, y1, y2, kStructureGrey, kStructureGrey, kStructureGrey);
}

void nodoQuad::Imprime() {
    std::cout << "(" << x1 << "," << y1 << "-" << x2 << "," << y2
              << ")    Status: " << getStringStatus() << std::endl;
}
