// The application: the picture and the canvas, the window's callbacks and the keyboard commands.
#ifndef IMAGETEST_H
#define IMAGETEST_H

#include "ImageClassNEW.h"

extern ImageClass* Image;      // the picture, drawn at the window's lower-left corner
extern ImageClass* NovaImagem; // the 1000 x 400 canvas, drawn 10 pixels above the picture

void init(char* name);
void reshape(int w, int h);
void display();
void keyboard(unsigned char key, int x, int y);
void arrow_keys(int key, int x, int y);

#endif
