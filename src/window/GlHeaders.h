// OpenGL, GLU and GLUT, from where each system keeps them: GL/ on Linux, BSD and Windows
// (freeglut), the GLUT framework on macOS. GLUT's header brings the other two.
#ifndef GLHEADERS_H
#define GLHEADERS_H

#ifdef __APPLE__
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif

#endif
