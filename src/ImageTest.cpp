// The application: opens the window, loads the picture, places the canvas above it, and hands
// the keyboard and the window's events to their callbacks.
#include "ImageTest.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>

ImageClass* Image = nullptr;
ImageClass* NovaImagem = nullptr;

namespace {

const char* const kTitle = "Quadtree - Pressione 'q' para testar...";
const int kCanvasWidth = 1000;
const int kCanvasHeight = 400;
const int kCanvasGap = 10;    // background rows between the picture and the canvas
const int kWindowMargin = 30; // the gap plus the background strip above the canvas

} // namespace

void init(char* name) {
    Image = new ImageClass();
    if (!Image->Load(name)) exit(1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    NovaImagem = new ImageClass(kCanvasWidth, kCanvasHeight);
    NovaImagem->SetPos(0, Image->SizeY() + kCanvasGap);
    glutReshapeWindow(NovaImagem->SizeX(), Image->SizeY() + NovaImagem->SizeY() + kWindowMargin);
}

// One unit is one window pixel, origin at the lower-left corner, as the images' rows are.
void reshape(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, w, h);
    gluOrtho2D(0, w, 0, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void display() {
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    Image->Display();
    NovaImagem->Display();
    glutSwapBuffers();
}

void keyboard(unsigned char, int, int) {}

void arrow_keys(int, int, int) {}

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    // Standard output carries only the quadtree listing, so the usage goes to standard error.
    if (argc < 2) {
        fprintf(stderr, "usage: %s [toolkit options] picture.bmp\n", argv[0]);
        return 1;
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(100, 500);
    glutCreateWindow(kTitle);
    init(argv[1]);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(arrow_keys);
    glutMainLoop();
    return 0;
}
