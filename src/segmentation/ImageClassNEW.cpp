// ImageClass: allocation, loading, drawing to OpenGL and the line operations.
#include "ImageClassNEW.h"

#include "GlHeaders.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const unsigned char kWhite = 255;

// A white w x h record from the C allocator, as the loader's records are; null if w or h is
// negative, its bytes cannot be counted in a size_t (a 32-bit system's, which w x h x 3 can
// exceed), or the memory is not there.
PixelRecord* NewWhiteRecord(int w, int h) {
    if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) * 3 > SIZE_MAX) return nullptr;
    size_t bytes = size_t(w) * size_t(h) * 3;
    PixelRecord* rec = static_cast<PixelRecord*>(malloc(sizeof(PixelRecord)));
    if (rec == nullptr) return nullptr;
    rec->data = static_cast<unsigned char*>(malloc(bytes > 0 ? bytes : 1));
    if (rec->data == nullptr) {
        free(rec);
        return nullptr;
    }
    memset(rec->data, kWhite, bytes);
    rec->sizeX = w;
    rec->sizeY = h;
    return rec;
}

size_t ByteCount(const PixelRecord* rec) {
    return size_t(rec->sizeX) * size_t(rec->sizeY) * 3;
}

// Paints `count` pixels from `p` on, `step` bytes apart.
void PaintPixels(unsigned char* p, int count, size_t step, unsigned char r, unsigned char g,
                 unsigned char b) {
    for (int i = 0; i < count; i++, p += step) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

// How many of `count` pixels, each `zoom` window pixels long, start before `room` runs out.
int VisibleCount(int count, float room, float zoom) {
    float fit = std::ceil(room / zoom);
    return fit <= 0 ? 0 : fit < float(count) ? int(fit) : count;
}

} // namespace

ImageClass::ImageClass() : posX(0), posY(0), zoomX(1.0f), zoomY(1.0f), pixels(nullptr) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

ImageClass::ImageClass(int w, int h) : pixels(nullptr) {
    SetSize(w, h);
}

void ImageClass::SetSize(int w, int h) {
    Delete();
    pixels = NewWhiteRecord(w, h);
    posX = posY = 0;
    zoomX = zoomY = 1.0f;
    // Rows are 3 * sizeX bytes with no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void ImageClass::SetPos(int x, int y) {
    posX = x;
    posY = y;
}

// Only the third character from the end is tested, so names ending in bmp, BMP or bxx pass.
bool ImageClass::IsBmpName(const char* name) {
    size_t len = name != nullptr ? strlen(name) : 0;
    return len >= 3 && (name[len - 3] == 'b' || name[len - 3] == 'B');
}

int ImageClass::Load(const char* name) {
    if (!IsBmpName(name)) return 0;
    Delete();
    pixels = auxDIBImageLoadA(name);
    return pixels != nullptr ? 1 : 0;
}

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
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels->sizeX);
    glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels->data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void ImageClass::Delete() {
    if (pixels == nullptr) return;
    free(pixels->data);
    pixels->data = nullptr;
    free(pixels);
    pixels = nullptr;
}

void ImageClass::Clear() {
    memset(pixels->data, kWhite, ByteCount(pixels));
}

void ImageClass::CopyTo(ImageClass* dest) {
    // Never past the end of the destination, whatever its size.
    size_t bytes = ByteCount(pixels);
    size_t room = ByteCount(dest->pixels);
    memcpy(dest->pixels->data, pixels->data, bytes < room ? bytes : room);
}

void ImageClass::DrawLineH(int y, int xa, int xb, unsigned char r, unsigned char g,
                           unsigned char b) {
    if (xa > xb) std::swap(xa, xb);
    if (unsigned(y) >= unsigned(pixels->sizeY) || xb < 0 || xa >= pixels->sizeX) return;
    if (xa < 0) xa = 0;
    if (xb >= pixels->sizeX) xb = pixels->sizeX - 1;
    PaintPixels(PixelAt(xa, y), xb - xa + 1, 3, r, g, b);
}

void ImageClass::DrawLineV(int x, int ya, int yb, unsigned char r, unsigned char g,
                           unsigned char b) {
    if (ya > yb) std::swap(ya, yb);
    if (unsigned(x) >= unsigned(pixels->sizeX) || yb < 0 || ya >= pixels->sizeY) return;
    if (ya < 0) ya = 0;
    if (yb >= pixels->sizeY) yb = pixels->sizeY - 1;
    PaintPixels(PixelAt(x, ya), yb - ya + 1, size_t(pixels->sizeX) * 3, r, g, b);
}
