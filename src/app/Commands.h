// The application, apart from any window toolkit: its state (the picture, the canvas above it,
// the last tree) and what its keys do to it. Every front end runs these same commands, and so do
// the tests and the benchmark.
#ifndef COMMANDS_H
#define COMMANDS_H

#include "ImageClassNEW.h"
#include "Quadtree.h"

extern ImageClass* Image;      // the picture, drawn at the window's lower-left corner
extern ImageClass* NovaImagem; // the 1000 x 400 canvas, drawn 10 pixels above the picture
extern quadTree* QT;           // the most recent tree; null until the first `q`

// Loads the picture `name` and places a white canvas above it; false when the picture cannot
// be loaded or the memory for either is not there.
bool OpenPicture(const char* name);
// The same with a picture already in memory, which the application takes over.
bool UsePicture(ImageClass* picture);
// Gives back the picture, the canvas and the tree, which the program itself never does: for
// the tests and the benchmark, which open many pictures in one process.
void CloseApplication();

// The window that holds the picture and the canvas: 1000 x (the picture's height + 430).
int WindowWidth();
int WindowHeight();

// The character keys the commands take, as the window toolkit gives them.
const unsigned char kKeySegment = 'q';
const unsigned char kKeyBlackAndWhite = '2';
const unsigned char kKeyEscape = 27;

// The down arrow's window: at (kSmallWindowAt, kSmallWindowAt), kSmallWindowWidth x
// kSmallWindowHeight pixels.
const int kSmallWindowAt = 50;
const int kSmallWindowWidth = 700;
const int kSmallWindowHeight = 500;

// What the window must do once a key's command has run.
enum KeyEffect { kKeyNothing, kKeyRedisplay, kKeyQuit };
// Runs the command of a character key: `q`, `2` or Escape; other keys, and every key while no
// picture is open, do nothing.
KeyEffect RunKey(unsigned char key);

void ConvertBlackAndWhite();
void GeraQUADTREE();
void DesenhaArvore();

#endif
