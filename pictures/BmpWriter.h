// A BMP writer: every header kind, bit depth and coding the reader accepts, so that the tests'
// fixtures are made in code (hostile files by patching the bytes it writes), and the 24-bit
// files of the samples and of the demo's copies of other formats.
#ifndef PICTURES_BMPWRITER_H
#define PICTURES_BMPWRITER_H

#include "Picture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Header sizes: 12 is the OS/2 1.x core header, 16 and 64 OS/2 2.x, 40 BITMAPINFOHEADER,
// 52 and 56 its V2 and V3 forms, 108 V4, 124 V5.
struct BmpFile {
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0; // written negated when topDown
    bool topDown = false;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB entries, written as 3 or 4 bytes each
    uint32_t colorsUsed = 0;       // written as given
    uint32_t masks[4] = {};        // red, green, blue, alpha, written when compression is 3 or 6
    Bytes pixels;                  // the pixel data as stored: padded rows or an RLE stream
    uint32_t gap = 0;              // extra bytes between the palette and the pixels
    bool bitmapArray = false;      // wrapped in an OS/2 bitmap-array header
};

Bytes Encode(const BmpFile& f);

// Whether a header of `size` bytes is a Windows one (BITMAPINFOHEADER and its V2 to V5 forms),
// the kinds that may store rows top-down and give bit fields.
bool WindowsHeader(uint32_t size);

// Calls `make` with a file for each header size of `headers`, bit depth of `depths` and row
// order the header allows, those three set and the rest as a new BmpFile has them.
void ForEachLayout(const std::vector<uint32_t>& headers, const std::vector<int>& depths,
                   const std::function<void(BmpFile&)>& make);

// Offset of the BITMAPFILEHEADER's pixel-data offset, and of the info header, for patching.
const size_t kOffBitsAt = 10;
const size_t kInfoAt = 14;

// Rows of raw per-pixel values (palette indices or packed 16/32-bit pixels, or 0xRRGGBB for 24
// bits), bottom row first in `values`, packed MSB first and padded to 4 bytes, in file order.
Bytes PackRows(int width, int height, int bpp, const std::vector<uint32_t>& values,
               bool topDown = false);

// The simplest file of a picture: 24-bit BI_RGB, bottom-up.
Bytes Bmp24(const Picture& p);

// The expected picture of an indexed raster through a palette (indices past it are black).
Picture Expand(int width, int height, const std::vector<uint32_t>& indices,
               const std::vector<uint32_t>& palette);

void Put16(Bytes& b, size_t at, uint16_t v);
void Put32(Bytes& b, size_t at, uint32_t v);
bool WriteFile(const std::string& path, const Bytes& bytes);

// Writes a file too large to hold in memory: the headers of `f` (its `pixels` left empty), then
// `f.height` rows of `rowBytes` bytes, each made by `row(y, buffer)` in file order.
bool WriteRows(const std::string& path, const BmpFile& f, size_t rowBytes,
               const std::function<void(int, unsigned char*)>& row);

#endif
