// quadTree: segmentation of the picture into uniform regions.
#ifndef QUADTREE_H
#define QUADTREE_H

#endif
