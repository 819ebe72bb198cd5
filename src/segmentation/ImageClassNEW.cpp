// ImageClass: allocation, loading, the line operations and the kept classes.
#include "ImageClassNEW.h"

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

size_t PixelCount(const PixelRecord* rec) {
    return size_t(rec->sizeX) * size_t(rec->sizeY);
}

size_t ByteCount(const PixelRecord* rec) {
    return PixelCount(rec) * 3;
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

} // namespace

ImageClass::ImageClass()
    : posX(0), posY(0), zoomX(1.0f), zoomY(1.0f), pixels(nullptr), classes(nullptr) {}

ImageClass::ImageClass(int w, int h) : pixels(nullptr), classes(nullptr) {
    SetSize(w, h);
}

void ImageClass::SetSize(int w, int h) {
    Delete();
    pixels = NewWhiteRecord(w, h);
    posX = posY = 0;
    zoomX = zoomY = 1.0f;
}

void ImageClass::SetPos(int x, int y) {
    posX = x;
    posY = y;
}

int ImageClass::Load(const char* name) {
    if (!IsBmpName(name)) return 0;
    Delete();
    pixels = auxDIBImageLoadA(name);
    return pixels != nullptr ? 1 : 0;
}

void ImageClass::Delete() {
    free(classes);
    classes = nullptr;
    unclassified.clear();
    if (pixels == nullptr) return;
    free(pixels->data);
    pixels->data = nullptr;
    free(pixels);
    pixels = nullptr;
}

void ImageClass::Clear() {
    memset(pixels->data, kWhite, ByteCount(pixels));
    if (classes != nullptr) memset(classes, ClassOf(kWhite, kWhite, kWhite), PixelCount(pixels));
    unclassified.clear();
}

void ImageClass::CopyTo(ImageClass* dest) {
    // Never past the end of the destination, whatever its size.
    size_t bytes = ByteCount(pixels);
    size_t room = ByteCount(dest->pixels);
    memcpy(dest->pixels->data, pixels->data, bytes < room ? bytes : room);
    if (dest->classes != nullptr)
        ClassifyPixels(dest->pixels->data, (bytes < room ? bytes : room) / 3, dest->classes);
}

bool ImageClass::KeepClasses() {
    if (classes == nullptr) {
        classes =
            static_cast<unsigned char*>(malloc(PixelCount(pixels) > 0 ? PixelCount(pixels) : 1));
        if (classes == nullptr) return false;
    }
    ClassifyPixels(pixels->data, PixelCount(pixels), classes);
    unclassified.clear();
    return true;
}

void ImageClass::UpdateClasses() {
    for (const Column& c : unclassified)
        for (int y = c.ya; y <= c.yb; y++) {
            const unsigned char* p = PixelAt(c.x, y);
            *ClassAt(c.x, y) = ClassOf(p[0], p[1], p[2]);
        }
    unclassified.clear();
}

void ImageClass::DrawLineH(int y, int xa, int xb, unsigned char r, unsigned char g,
                           unsigned char b) {
    if (xa > xb) std::swap(xa, xb);
    if (unsigned(y) >= unsigned(pixels->sizeY) || xb < 0 || xa >= pixels->sizeX) return;
    if (xa < 0) xa = 0;
    if (xb >= pixels->sizeX) xb = pixels->sizeX - 1;
    PaintPixels(PixelAt(xa, y), xb - xa + 1, 3, r, g, b);
    if (classes != nullptr) memset(ClassAt(xa, y), ClassOf(r, g, b), size_t(xb - xa + 1));
}

void ImageClass::DrawLineV(int x, int ya, int yb, unsigned char r, unsigned char g,
                           unsigned char b) {
    if (ya > yb) std::swap(ya, yb);
    if (unsigned(x) >= unsigned(pixels->sizeX) || yb < 0 || ya >= pixels->sizeY) return;
    if (ya < 0) ya = 0;
    if (yb >= pixels->sizeY) yb = pixels->sizeY - 1;
    PaintPixels(PixelAt(x, ya), yb - ya + 1, size_t(pixels->sizeX) * 3, r, g, b);
    if (classes != nullptr) unclassified.push_back(Column{x, ya, yb});
}
