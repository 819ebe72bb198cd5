// nodoQuad: one region of the quadtree.
#include "NodoQuad.h"
