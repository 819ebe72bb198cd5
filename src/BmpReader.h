// BMP reader: turns a BMP file into a freshly allocated PixelRecord (RGB, row 0 at the bottom,
// no row padding), the record the image class adopts and later releases with free().
#ifndef BMPREADER_H
#define BMPREADER_H

#include <cstddef>
#include <cstdint>

struct PixelRecord {
    int32_t sizeX;
    int32_t sizeY;
    unsigned char* data; // sizeX * sizeY * 3 bytes, from malloc
};

// Largest picture the reader accepts, in pixels (3 bytes each once decoded): 2^30 pixels,
// 3 GiB of pixel data, e.g. 32768 x 32768.
constexpr uint64_t kMaxBmpPixels = uint64_t(1) << 30;

// An RLE picture may hold at most this many pixels per byte of its compressed data, or
// kRleFreePixels, whichever is larger. A run code of two bytes paints at most 255 pixels, so
// every picture whose pixels are all coded fits; only files that mostly skip pixels are refused.
constexpr uint64_t kRlePixelsPerByte = 128;
constexpr uint64_t kRleFreePixels = uint64_t(1) << 16;

// Reads the BMP file `name`; null when the file cannot be opened or decoded.
PixelRecord* auxDIBImageLoadA(const char* name);

// Decodes a BMP held in memory; null when it cannot be decoded.
PixelRecord* DecodeBmp(const unsigned char* bytes, size_t size);

#endif
