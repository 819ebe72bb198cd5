// nodoQuad: one region of the quadtree.
#ifndef NODOQUAD_H
#define NODOQUAD_H

#endif
