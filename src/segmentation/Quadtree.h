// quadTree: segments the picture into a region quadtree by colour uniformity, and shows the
// result three ways: grey frames drawn into the picture, an indented listing on standard output,
// and a diagram of the first four levels drawn into the canvas. It also says, for the page's
// explanation, what its rule decided on each region.
#ifndef QUADTREE_H
#define QUADTREE_H

#include "ImageClassNEW.h"
#include "NodoQuad.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

// The levels of the tree the diagram draws: the root and the three below it.
const int kLevelsDrawn = 4;
// A diagram square spans kSquare + 1 pixels a side, from its column and row to kSquare past them.
const int kSquare = 10;

// Diagram layout, one entry per drawn level, in canvas pixels.
extern int Y0[kLevelsDrawn];     // row of the level's squares
extern int X0[kLevelsDrawn];     // half the spacing between siblings
extern int deltaX[kLevelsDrawn]; // spacing between siblings: 2 * X0, filled before main
extern int recuoX[kLevelsDrawn]; // level 0: the root's column; below: from parent's column to
                                 // first child's

// The column of the root's square in the diagram.
int RootColumn();
// The column of the square of child `i`, on drawn level `level`, of the square at `parentColumn`.
int ChildColumn(int parentColumn, int level, int i);

// The tests of uniformity a rule decides by: the program's, a class's share of the pixels; or a
// test of their luminance (Uniformity.h), its range or its standard deviation.
enum UniformityTest { kShareTest = 0, kRangeTest = 1, kDeviationTest = 2 };

// The rule's numbers (the program's are the defaults). By the share test, a region is of a class
// when that class holds at least `sharePercent` percent of its pixels (from 1 to 100); by the
// range test, FLAT when its luminance spans at most `rangeLevels` grey levels; by the deviation
// test, FLAT when its luminance's standard deviation is at most `deviationLevels`. Else it is
// mixed. No region narrower than the picture's width / `divisor` (at least 1) is made.
struct Rule {
    int sharePercent = 95;
    int divisor = 8;
    int test = kShareTest;
    int rangeLevels = 20;
    int deviationLevels = 10;

    // Whether `count` pixels of a region of `area` pixels reach the share.
    bool Reaches(uint64_t count, uint64_t area) const;
    // Whether its test needs the pixels' luminance sums, not their class counts alone.
    bool Luminous() const { return test != kShareTest; }
    // The status of a region of `area` pixels with counts `c` and sums `s`: of a class, FLAT or
    // GRAY.
    int StatusOf(const ClassCounts& c, const LuminanceSums& s, uint64_t area) const;
    // The narrowest region made in a picture `pictureWidth` pixels wide.
    int Narrowest(int pictureWidth) const;
};

// What the rule decided on a region: a leaf, and why, or split.
enum Decision {
    kReachesShare,         // a class reaches the share: a leaf of that class
    kPassesTest,           // its luminance passes the rule's test: a FLAT leaf
    kUnderTwoPixelsWide,   // mixed, but its quadrants would be as wide as itself: a leaf
    kQuadrantsTooNarrow,   // mixed, but its quadrants would all be too narrow: a leaf
    kSomeQuadrantsNotMade, // split, but some quadrants are too narrow to be made
    kSplitIntoFour,        // split into its four quadrants
};

// The class counts of every region the subdivision of one region can make, down to `depth`
// levels, from one pass over its pixels in memory order. The quadrants of a region tile it
// exactly, so the finest grid of the deepest level holds everything: a region's counts are the
// sum of its grid cells, and each level's table is the sum of the next one's blocks of four.
// Kept, the counts give the tree of any rule that subdivides no deeper, without the pixels.
// Where asked (`sums`), it keeps each cell's luminance sums beside its counts, which the tests of
// luminance decide from; they cost a pass over the pixels themselves, not their kept classes.
class CountPyramid {
public:
    int depth;
    std::vector<int> xs, ys;                      // the finest grid's bounds
    std::vector<std::vector<ClassCounts>> level;  // level L: 2^L x 2^L cells, row by row
    std::vector<std::vector<LuminanceSums>> sums; // the same cells' sums; none unless asked

    CountPyramid(ImageClass* source, int x1, int y1, int x2, int y2, int depth, bool sums = false);

    // The region of level `l` at column `i` and row `j` of that level's table.
    int X1(int l, int i) const { return xs[size_t(i) << (depth - l)]; }
    int X2(int l, int i) const { return xs[size_t(i + 1) << (depth - l)]; }
    int Y1(int l, int j) const { return ys[size_t(j) << (depth - l)]; }
    int Y2(int l, int j) const { return ys[size_t(j + 1) << (depth - l)]; }
    const ClassCounts& Counts(int l, int i, int j) const {
        return level[size_t(l)][(size_t(j) << l) + size_t(i)];
    }
    const LuminanceSums& Sums(int l, int i, int j) const {
        return sums[size_t(l)][(size_t(j) << l) + size_t(i)];
    }

private:
    void CountCells(ImageClass* source); // the finest grid, row by row
    void SumCells(ImageClass* source);   // its luminance sums, row by row
    void SumLevel(int l);                // level l from level l + 1
};

// How many times the subdivision can halve a region `width` pixels wide before its quadrants
// are narrower than `narrowest`.
int SubdivisionDepth(int width, int narrowest);

// The tree of the pyramid's region by `rule`, in a picture `pictureWidth` pixels wide: the tree
// quadTree builds from the pixels, provided the pyramid is as deep as the rule subdivides and
// keeps the sums a test of luminance needs (null where it does not).
nodoQuad* TreeOfCounts(const CountPyramid& counts, const Rule& rule, int pictureWidth);

class quadTree {
public:
    nodoQuad* root;
    ImageClass* source;  // the picture analysed; the frames are drawn into it
    ImageClass* diagram; // the canvas that receives the diagram
    Rule rule;

    // Builds the whole tree of `source` by `rule`.
    quadTree(ImageClass* source, ImageClass* diagram, Rule rule = Rule());
    // The tree of `source` by `rule` from its kept counts, which are of the whole picture; it
    // has no diagram.
    quadTree(ImageClass* source, const CountPyramid& counts, Rule rule);
    // Gives the nodes back, so that replacing the tree on every `q` costs no memory.
    ~quadTree();
    quadTree(const quadTree&) = delete;
    quadTree& operator=(const quadTree&) = delete;

    // The subtree of a region: one pass over its pixels.
    nodoQuad* criaQuadtree(int x1, int y1, int x2, int y2);
    // The same subtree as the rule states it, each region counted where it is made.
    nodoQuad* criaQuadtreeRegra(int x1, int y1, int x2, int y2);
    int calcStatus(int x1, int y1, int x2, int y2);
    // The pixels of each class in a region, from which calcStatus decides: always counted from
    // the pixels, never from classes the picture keeps, so that the rule as stated checks them.
    ClassCounts Contagem(int x1, int y1, int x2, int y2);
    // The region's luminance sums, from its pixels.
    LuminanceSums Somas(int x1, int y1, int x2, int y2);

    // The decision on `node`, a region of this tree, and how many of its quadrants the rule
    // makes (none for a leaf).
    Decision Decide(const nodoQuad* node) const;
    int QuadrantsMade(const nodoQuad* node) const;
    // The quadrants the rule makes of region x1..x2, y1..y2 of this tree's picture were it mixed,
    // in the children's order, those too narrow to be made left out: how many, each as x1, y1,
    // x2, y2 into `quadrants`. None for a region under two pixels wide.
    int Quadrants(int x1, int y1, int x2, int y2, int quadrants[4][4]) const;
    // The width of the wider quadrants of a region from x1 to x2: the narrowest region would have
    // to be no wider for them to be made.
    int QuadrantWidth(int x1, int x2) const;

    void Caminha();
    void Caminha(nodoQuad* node);
    // The listing goes to standard output, as the program prints it, unless another stream is
    // given: the page's lab lists its own trees with the same walk.
    void Imprime(std::ostream& out = std::cout);
    void Imprime(nodoQuad* node, std::string prefix, std::ostream& out = std::cout);

    void Desenha();
    void Desenha(nodoQuad* node, int level, int x);
    void DrawBox(int xa, int ya, int xb, int yb);
    void DrawLine(int xa, int ya, int xb, int yb);

    void Libera(nodoQuad* node);
};

#endif
