// Pixel classes of the segmentation: counts how many pixels of a row are white, red, green or
// blue. This is the inner loop of the tree's one pass over the picture, so it has vector
// versions, chosen at run time by what the CPU has (CpuPaths.h): AVX-512 (with VBMI), AVX2 and
// SSSE3 on x86-64, NEON on ARM, SIMD128 in WebAssembly built for it, and a portable loop, written
// for the compiler to vectorise, for the rest. A picture may also keep its pixels' classes a byte
// each (ImageClass::KeepClasses): they are made and counted here too, on SIMD128 and portably.
#ifndef PIXELCLASSES_H
#define PIXELCLASSES_H

#include "CpuPaths.h"

#include <cstddef>
#include <cstdint>

// Pixels of each class; a pixel is in the first class whose test holds: white (luminance above
// 250), red, green, blue (that component above 250), or in none.
struct ClassCounts {
    uint64_t white = 0;
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;

    ClassCounts& operator+=(const ClassCounts& o) {
        white += o.white;
        red += o.red;
        green += o.green;
        blue += o.blue;
        return *this;
    }
};

// A pixel's class as a byte: how many of the cumulative tests "white", "white or red", "white,
// red or green" and "in any class" it passes, so that the class tried first ranks highest.
enum PixelClass : unsigned char {
    kNoClass = 0,
    kBlueClass = 1,
    kGreenClass = 2,
    kRedClass = 3,
    kWhiteClass = 4,
};

// The rule for one pixel.
PixelClass ClassOf(unsigned r, unsigned g, unsigned b);

// Writes the classes of the `n` RGB pixels at `rgb` to `classes`, a byte each.
void ClassifyPixels(const unsigned char* rgb, size_t n, unsigned char* classes);

// Adds kept classes (PixelClass bytes) to the counts of a row of cells: cell `i` is columns
// `bounds[i]` to `bounds[i + 1]` (not included) of `rows` rows, each `stride` bytes after the one
// before, from `classes`, and is added to `counts[i]`. The bytes are read in memory order.
void CountClassBytes(const unsigned char* classes, const int* bounds, size_t cells, size_t rows,
                     size_t stride, ClassCounts* counts);

// Adds the classes of the `n` RGB pixels at `rgb` to `counts`, on the path the CPU paths chose
// (CpuPaths.h). The paths may prefetch the bytes after the pixels up to `end`, the end of the
// array that holds them (null: the pixels' own end), and never past it.
void CountClasses(const unsigned char* rgb, size_t n, ClassCounts& counts,
                  const unsigned char* end = nullptr);

// The same on `path`, which must run on this CPU.
void CountClassesWith(CpuPath path, const unsigned char* rgb, size_t n, ClassCounts& counts,
                      const unsigned char* end = nullptr);

#endif
