// Pixel classes of the segmentation: counts how many pixels of a row are white, red, green or
// blue. This is the inner loop of the classification, run over every pixel of every region at
// every level, so it has a vector version for CPUs with AVX2, chosen at run time.
#ifndef PIXELCLASSES_H
#define PIXELCLASSES_H

#include <cstddef>
#include <cstdint>

// Pixels of each class; a pixel is in the first class whose test holds: white (luminance above
// 250), red, green, blue (that component above 250), or in none.
struct ClassCounts {
    uint64_t white = 0;
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
};

// Adds the classes of the `n` RGB pixels at `rgb` to `counts`.
void CountClasses(const unsigned char* rgb, size_t n, ClassCounts& counts);

// The same, one pixel at a time: what CPUs without AVX2 run, and the ends of rows.
void CountClassesPortable(const unsigned char* rgb, size_t n, ClassCounts& counts);

#endif
