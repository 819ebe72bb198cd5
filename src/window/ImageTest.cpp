// The application: opens the window, loads the picture, places the canvas above it, and hands
// the keyboard and the window's events to their callbacks.
#include "ImageTest.h"

#include "GlHeaders.h"
#include "PlatformFile.h"

#include <cstdio>
#include <cstdlib>
#include <new>

ImageClass* Image = nullptr;
ImageClass* NovaImagem = nullptr;
quadTree* QT = nullptr;

namespace {

const int kCanvasWidth = 1000;
const int kCanvasHeight = 400;
const int kCanvasGap = 10;        // background rows between the picture and the canvas
const int kWindowMargin = 30;     // the gap plus the background strip above the canvas
const int kBlackBelow100 = 20000; // luminance below 200, times 100: black in the copy
const unsigned char kEscape = 27;
const int kSmallWindowAt = 50;
const int kSmallWidth = 700;
const int kSmallHeight = 500;

} // namespace

// Memory that is not there ends the program like a picture that cannot be loaded: status 1.
void init(char* name) {
    Image = new (std::nothrow) ImageClass();
    if (Image == nullptr || !Image->Load(name)) exit(1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    NovaImagem = new (std::nothrow) ImageClass(kCanvasWidth, kCanvasHeight);
    if (NovaImagem == nullptr || NovaImagem->pixels == nullptr) exit(1);
    NovaImagem->SetPos(0, Image->SizeY() + kCanvasGap);
    glutReshapeWindow(NovaImagem->SizeX(), Image->SizeY() + NovaImagem->SizeY() + kWindowMargin);
}

// One unit is one window pixel, origin at the lower-left corner, as the images' rows are.
// OpenGL cuts a viewport larger than it supports (16384 pixels for Mesa's software renderer,
// which a picture that tall needs); the projection follows the viewport it really got, so that
// a unit stays a pixel instead of the picture being squeezed under the canvas.
void reshape(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, w, h);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluOrtho2D(0, viewport[2], 0, viewport[3]);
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

void keyboard(unsigned char key, int, int) {
    switch (key) {
    case kEscape:
        exit(0);
    case '2':
        NovaImagem->Clear();
        ConvertBlackAndWhite();
        glutPostRedisplay();
        break;
    case 'q':
        NovaImagem->Clear();
        GeraQUADTREE();
        DesenhaArvore();
        glutPostRedisplay();
        break;
    default:
        break;
    }
}

void arrow_keys(int key, int, int) {
    switch (key) {
    case GLUT_KEY_UP:
        glutFullScreen();
        break;
    case GLUT_KEY_DOWN:
        glutPositionWindow(kSmallWindowAt, kSmallWindowAt);
        glutReshapeWindow(kSmallWidth, kSmallHeight);
        break;
    default:
        break;
    }
}

// Black where the picture is darker than 200, at the same coordinates in the canvas; the rest
// of the canvas stays as the key handler cleared it. Positions past the canvas are passed over.
void ConvertBlackAndWhite() {
    int w = Image->SizeX() < NovaImagem->SizeX() ? Image->SizeX() : NovaImagem->SizeX();
    int h = Image->SizeY() < NovaImagem->SizeY() ? Image->SizeY() : NovaImagem->SizeY();
    for (int y = 0; y < h; y++) {
        const unsigned char* in = Image->PixelAt(0, y);
        unsigned char* out = NovaImagem->PixelAt(0, y);
        for (int x = 0; x < w; x++, in += 3, out += 3)
            if (ImageClass::Luminance100(in[0], in[1], in[2]) < kBlackBelow100)
                out[0] = out[1] = out[2] = 0;
    }
}

// Builds the tree of the picture as it is now, frames of earlier trees included, draws the new
// frames into it and prints the listing.
void GeraQUADTREE() {
    delete QT;
    QT = new quadTree(Image, NovaImagem);
    QT->Caminha();
    QT->Imprime();
}

void DesenhaArvore() {
    QT->Desenha();
}

// The benchmark and the fuzz targets link the commands without the entry point.
#ifndef QUADTREE_NO_MAIN
namespace {

// Memory that runs out later, while `q` builds a tree, ends the program as at start-up, with
// status 1 and nothing more printed (every line of a listing is flushed as it is written),
// instead of an uncaught exception's abort. Without the exit handlers, which could ask for
// memory again.
void OutOfMemory() {
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const char* const title = "Quadtree - Pressione 'q' para testar...";
    std::set_new_handler(OutOfMemory);
    PlatformArguments(&argc, &argv);
    glutInit(&argc, argv);
    // Standard output carries only the quadtree listing, so the usage goes to standard error.
    if (argc < 2) {
        fprintf(stderr, "usage: %s [toolkit options] picture.bmp\n", argv[0]);
        return 1;
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(100, 500);
    glutCreateWindow(title);
    init(argv[1]);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(arrow_keys);
    glutMainLoop();
    return 0;
}
#endif
