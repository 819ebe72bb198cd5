// nodoQuad: one region of the quadtree, its status and its four children; it draws its own
// frame and prints itself. The statuses, and the class count each stands for.
#ifndef NODOQUAD_H
#define NODOQUAD_H

#include "ImageClassNEW.h"
#include "PixelClasses.h"
#include "Uniformity.h"

#include <string>

// Every structure the tree draws (region frames, diagram squares and lines) is this grey.
const unsigned char kStructureGrey = 100;

// Status of a region, stored as a plain integer. GRAY (mixed) is the only one subdivided. FLAT is
// uniform by a test of luminance (range or deviation), which names no class; the program's own
// rule never makes it.
enum RegionStatus { RED = 0, GREEN = 1, BLUE = 2, GRAY = 3, WHITE = 4, FLAT = 5 };
const int kStatusCount = 6;

// The statuses of the pixel classes, in the order the rule tries them: the first class that
// reaches the share names the region.
const int kClassStatuses[4] = {WHITE, RED, GREEN, BLUE};

// Whether status `status` names a class of pixels (GRAY and FLAT name none).
inline bool OfAClass(int status) {
    return status == WHITE || status == RED || status == GREEN || status == BLUE;
}

// The pixels of status `status`'s class in `c`; GRAY and FLAT have no class, and none.
uint64_t CountOf(const ClassCounts& c, int status);

class nodoQuad {
public:
    // Printed names, six characters each so that listings line up.
    static std::string strStatus[kStatusCount];

    int status;
    nodoQuad* filho[4];
    int x1, y1; // first column and row of the region
    int x2, y2; // one past its last column and row; the frame is drawn on them

    // The pixels of each class the status was decided from, which explain the decision; and,
    // where a test of luminance decided, the sums it decided from.
    ClassCounts contagem;
    LuminanceSums luminancia;

    nodoQuad(int x1, int y1, int x2, int y2, int status);

    nodoQuad* getFilho(int i) { return filho[i]; }
    void setFilho(int i, nodoQuad* n) { filho[i] = n; }
    int getStatus() { return status; }
    std::string getStringStatus() { return strStatus[status]; }
    void DrawBox(ImageClass* img);
    void Imprime();
};

#endif
