// quadTree: segments the picture into a region quadtree by colour uniformity, and shows the
// result three ways: grey frames drawn into the picture, an indented listing on standard output,
// and a diagram of the first four levels drawn into the canvas.
#ifndef QUADTREE_H
#define QUADTREE_H

#include "ImageClassNEW.h"
#include "NodoQuad.h"

#include <string>

// Diagram layout, one entry per level 0 to 3, in canvas pixels.
extern int Y0[4];     // row of the level's squares
extern int X0[4];     // half the spacing between siblings
extern int deltaX[4]; // spacing between siblings: 2 * X0, filled before main
extern int recuoX[4]; // level 0: the root's column; below: from parent's column to first child's

class quadTree {
public:
    nodoQuad* root;
    ImageClass* source;  // the picture analysed; the frames are drawn into it
    ImageClass* diagram; // the canvas that receives the diagram

    // Builds the whole tree of `source`.
    quadTree(ImageClass* source, ImageClass* diagram);
    // Gives the nodes back, so that replacing the tree on every `q` costs no memory.
    ~quadTree();
    quadTree(const quadTree&) = delete;
    quadTree& operator=(const quadTree&) = delete;

    // The subtree of a region: one pass over its pixels.
    nodoQuad* criaQuadtree(int x1, int y1, int x2, int y2);
    // The same subtree as the rule states it, each region counted where it is made.
    nodoQuad* criaQuadtreeRegra(int x1, int y1, int x2, int y2);
    int calcStatus(int x1, int y1, int x2, int y2);
    // The pixels of each class in a region, from which calcStatus decides.
    ClassCounts Contagem(int x1, int y1, int x2, int y2);

    void Caminha();
    void Caminha(nodoQuad* node);
    void Imprime();
    void Imprime(nodoQuad* node, std::string prefix);

    void Desenha();
    void Desenha(nodoQuad* node, int level, int x);
    void DrawBox(int xa, int ya, int xb, int yb);
    void DrawLine(int xa, int ya, int xb, int yb);

    void Libera(nodoQuad* node);
};

#endif
