// The GLUT window: opens it, loads the picture under its canvas, and hands the keyboard and the
// window's events to their callbacks.
#include "ImageTest.h"

#include "GlHeaders.h"
#include "PlatformFile.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Memory that runs out later, while `q` builds a tree, ends the program as at start-up, with
// status 1 and nothing more printed (every line of a listing is flushed as it is written),
// instead of an uncaught exception's abort. Without the exit handlers, which could ask for
// memory again.
void OutOfMemory() {
    std::_Exit(1);
}

} // namespace

// A picture that cannot be loaded, or memory that is not there, ends the program: status 1.
void init(char* name) {
    if (!OpenPicture(name)) exit(1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glutReshapeWindow(WindowWidth(), WindowHeight());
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
    switch (RunKey(key)) {
    case kKeyQuit:
        exit(0);
    case kKeyRedisplay:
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
        glutReshapeWindow(kSmallWindowWidth, kSmallWindowHeight);
        break;
    default:
        break;
    }
}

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
