// The GLUT window: the program's entry point, the window's callbacks, and the keys that change
// the window itself (the arrows); the character keys run the application's commands.
#ifndef IMAGETEST_H
#define IMAGETEST_H

#include "Commands.h"

void init(char* name);
void reshape(int w, int h);
void display();
void keyboard(unsigned char key, int x, int y);
void arrow_keys(int key, int x, int y);

#endif
