// ImageClass: a 24-bit RGB raster with its place on the window. It holds the picture and the
// canvas, draws pixels and lines into itself, computes luminance and loads BMP files. It may
// keep its pixels' classes beside them, a byte each, which its drawing keeps exact (a vertical
// line's once brought up to date). Drawing it into a window (Display) is the front end's: the
// GLUT window defines it with OpenGL.
#ifndef IMAGECLASSNEW_H
#define IMAGECLASSNEW_H

#include "BmpReader.h"
#include "Luminance.h"
#include "PixelClasses.h"

#include <cstddef>
#include <vector>

class ImageClass {
public:
    int posX, posY;
    float zoomX, zoomY;
    PixelRecord* pixels;
    // The class of each pixel (PixelClass), in the pixels' order, once KeepClasses has made
    // them; null before. The tree counts them, a third of the pixels' bytes, in place of the
    // pixels. Read them after UpdateClasses.
    unsigned char* classes;

    ImageClass();
    ImageClass(int w, int h);

    void SetSize(int w, int h);
    int SizeX() { return pixels->sizeX; }
    int SizeY() { return pixels->sizeY; }
    unsigned char* GetImagePtr() { return pixels->data; }
    void SetPos(int x, int y);
    int Load(const char* name);
    void Display(); // defined by the front end that draws it
    void Delete();
    void Clear();
    void CopyTo(ImageClass* dest);
    // Makes the classes of the pixels and keeps them from now on; false when the memory for
    // them is not there, and the picture goes on without. Pixels changed through PixelAt
    // rather than the drawing below must be classified again.
    bool KeepClasses();
    // Classifies the columns drawn since the classes were last brought up to date.
    void UpdateClasses();

    // Positions outside the picture are ignored by the writes and read as black: region frames
    // fall one past the right and top edges, and the black-and-white copy may address canvas
    // positions beyond the canvas.
    void DrawPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (Contains(x, y)) {
            unsigned char* p = PixelAt(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            if (classes != nullptr) *ClassAt(x, y) = ClassOf(r, g, b);
        }
    }
    void ReadPixel(int x, int y, unsigned char& r, unsigned char& g, unsigned char& b) {
        if (Contains(x, y)) {
            const unsigned char* p = PixelAt(x, y);
            r = p[0];
            g = p[1];
            b = p[2];
        } else {
            r = g = b = 0;
        }
    }
    void DrawLineH(int y, int xa, int xb, unsigned char r, unsigned char g, unsigned char b);
    void DrawLineV(int x, int ya, int yb, unsigned char r, unsigned char g, unsigned char b);
    double GetPointIntensity(int x, int y) {
        unsigned char r, g, b;
        ReadPixel(x, y, r, g, b);
        return Luminance100(r, g, b) / 100.0;
    }

    // The vertical lines drawn into a picture that keeps its classes, whose classes are not yet
    // made: a column's pixels lie a row apart, so classifying them as they are drawn would double
    // the cost of a tree's frames, which the student waits for; the next count pays it instead.
    struct Column {
        int x, ya, yb;
    };
    std::vector<Column> unclassified;

    bool Contains(int x, int y) const {
        return unsigned(x) < unsigned(pixels->sizeX) && unsigned(y) < unsigned(pixels->sizeY);
    }
    unsigned char* PixelAt(int x, int y) const {
        return pixels->data + (size_t(y) * size_t(pixels->sizeX) + size_t(x)) * 3;
    }
    unsigned char* ClassAt(int x, int y) const {
        return classes + size_t(y) * size_t(pixels->sizeX) + size_t(x);
    }
};

#endif
