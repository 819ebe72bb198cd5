// The application: the picture and the canvas, the window's callbacks and the keyboard commands.
#ifndef IMAGETEST_H
#define IMAGETEST_H

#include "ImageClassNEW.h"
#include "Quadtree.h"

extern ImageClass* Image;      // the picture, drawn at the window's lower-left corner
extern ImageClass* NovaImagem; // the 1000 x 400 canvas, drawn 10 pixels above the picture
extern quadTree* QT;           // the most recent tree; null until the first `q`

void init(char* name);
void reshape(int w, int h);
void display();
void keyboard(unsigned char key, int x, int y);
void arrow_keys(int key, int x, int y);

void ConvertBlackAndWhite();
void GeraQUADTREE();
void DesenhaArvore();

#endif
