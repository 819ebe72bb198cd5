// quadTree: segmentation of the picture into uniform regions.
#include "Quadtree.h"
