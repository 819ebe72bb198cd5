// The GLUT window's drawing of an image: its pixels into the current OpenGL framebuffer at its
// place, at its zoom.
#include "GlHeaders.h"
#include "ImageClassNEW.h"

#include <cmath>

namespace {

// How many of `count` pixels, each `zoom` window pixels long, start before `room` runs out.
int VisibleCount(int count, float room, float zoom) {
    float fit = std::ceil(room / zoom);
    return fit <= 0 ? 0 : fit < float(count) ? int(fit) : count;
}

} // namespace

// Only the columns and rows that can land in the viewport (the window, as the application's
// reshape sets it) are handed to OpenGL: it would clip the rest anyway, after converting the
// whole picture, which for a large one costs time and a second copy of its pixels.
void ImageClass::Display() {
    glPixelZoom(zoomX, zoomY);
    glRasterPos2f(float(posX), float(posY));
    int w = pixels->sizeX, h = pixels->sizeY;
    if (zoomX > 0 && zoomY > 0) {
        GLint viewport[4];
        GLfloat at[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_CURRENT_RASTER_POSITION, at);
        w = VisibleCount(w, viewport[0] + viewport[2] - at[0], zoomX);
        h = VisibleCount(h, viewport[1] + viewport[3] - at[1], zoomY);
    }
    // Rows are 3 * sizeX bytes with no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels->sizeX);
    glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels->data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
