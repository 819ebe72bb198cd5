// A reference model of what the quadtree demonstrator must output, written from its rules and
// not from its code: the regions' classes, the tree, its listing, the frames it draws into the
// picture, the diagram and the black-and-white copy on the canvas, the window showing them, and
// the segments the uniform leaves merge into.
#ifndef TESTS_QUADMODEL_H
#define TESTS_QUADMODEL_H

#include "Picture.h"

#include <memory>
#include <string>
#include <vector>

// The values the program prints names for; the numbers are the program's own. Flat: uniform by a
// test of luminance, of no class.
enum class Status { Red = 0, Green = 1, Blue = 2, Gray = 3, White = 4, Flat = 5 };

const int kCanvasWidth = 1000;
const int kCanvasHeight = 400;
const int kCanvasGap = 10;     // rows between the picture's top and the canvas
const int kWindowWidth = 1000; // the window's width at start
const int kWindowExtra = 430;  // window height beyond the picture's at start

// White and pure red halves, and their listing: the root and four leaves, the README's example.
Picture Halves(int w, int h);
const char* const kHalvesListing = "GRAY  \n-WHITE \n-RED   \n-WHITE \n-RED   \n";

// 100 x the luminance, exact.
int Luminance100(Rgb c);

// Colours at and on either side of each rule's threshold, for pictures in which every class, no
// class, and the copy's black and white all appear.
extern const Rgb kThresholdColours[14];

// The six-character name the listing prints, e.g. "RED   ".
const char* StatusName(Status s);

// The rule's numbers, the program's by default: a region is of a class when at least
// `sharePercent` percent of its pixels are of it, and no region narrower than the picture's
// width / `divisor` is made. Tested by `test` Range instead, a region is flat when its
// luminances are at most `range` grey levels apart; by Deviation, when their standard deviation
// is at most `deviation` grey levels.
struct ModelRule {
    enum class Test { Share, Range, Deviation };
    int sharePercent = 95;
    int divisor = 8;
    Test test = Test::Share;
    int range = 20;
    int deviation = 10;
};

// The status named by the class of a pixel of colour `c`; Gray for a pixel of no class.
Status ClassStatus(Rgb c);

// The status of columns x1..x2-1, rows y1..y2-1.
Status Classify(const Picture& p, int x1, int y1, int x2, int y2, ModelRule rule = {});

struct QuadNode {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Status status = Status::Gray;
    std::unique_ptr<QuadNode> child[4]; // null where the region is too narrow, or for a leaf
};

// The tree of the whole picture; null when even the root is too narrow (never for W >= 1).
std::unique_ptr<QuadNode> BuildTree(const Picture& p, ModelRule rule = {});

// Pre-order, one line per node: depth hyphens, the name, a newline.
std::string Listing(const QuadNode* root);

// Paints each uniform leaf's pixels (a leaf is a node without children) with its status in
// `grid`, row by row, `width` pixels a row; pixels of no uniform leaf are left as they are.
void PaintLeaves(const QuadNode* root, int width, std::vector<int>* grid);

// The segments the uniform leaves merge into, counted on the picture's pixels: each leaf's pixels
// joined to their four neighbours of the same status. With `labels`, also each pixel's segment,
// row by row: from 0, numbered as their first pixel comes, and -1 for pixels of no uniform leaf.
int Segments(const QuadNode* root, int width, int height, std::vector<int>* labels = nullptr);

// The same by a test of luminance, whose union of two uniform regions need not be uniform: the
// pairs of FLAT leaves with pixels side by side or one above the other, ordered by the leaves'
// places in pre-order (the pair's first, then its second), each joining the leaves' segments
// where the pixels of both pass the rule's test.
int SegmentsByTest(const Picture& p, const QuadNode* root, ModelRule rule,
                   std::vector<int>* labels = nullptr);

// Paints every node's frame into `p` in the frame grey, skipping pixels outside it.
void DrawFrames(Picture& p, const QuadNode* root);

// The line from (xa, ya) to (xb, yb) as the program computes it, painted into `p` in `c`;
// pixels outside `p` are skipped.
void Line(Picture& p, int xa, int ya, int xb, int yb, Rgb c);

// The 1000 x 400 canvas with the tree's diagram on white.
Picture Diagram(const QuadNode* root);

// The 1000 x 400 canvas with black where the picture is darker than luminance 200.
Picture BlackAndWhite(const Picture& p);

// A width x height window: blue, the picture at the lower left and the canvas 10 rows above
// it, each cut at the window's edges; an image whose lower-left corner is outside the window
// is not drawn at all.
Picture WindowView(const Picture& picture, const Picture& canvas, int width, int height);

// The program's state as the keys change it: the picture with the frames drawn so far, the
// canvas and everything printed.
struct Demo {
    Picture picture;
    Picture canvas;
    std::string printed;

    explicit Demo(const Picture& p) : picture(p), canvas(kCanvasWidth, kCanvasHeight, kWhite) {}
    void PressQ(); // builds a tree of the picture as it is now, prints it, frames and diagrams it
    void Press2(); // the black-and-white copy on the canvas
    Picture Window() const {
        return WindowView(picture, canvas, kWindowWidth, picture.height + kWindowExtra);
    }
    Picture Window(int width, int height) const {
        return WindowView(picture, canvas, width, height);
    }
};

#endif
