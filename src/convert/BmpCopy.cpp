// The 24-bit BMP writer of picture copies, row by row, so that only one row is ever held.
#include "BmpCopy.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const size_t kFileHeaderBytes = 14;
const size_t kInfoHeaderBytes = 40; // BITMAPINFOHEADER

void Put16(unsigned char* at, uint32_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* at, uint32_t v) {
    Put16(at, v);
    Put16(at + 2, v >> 16);
}

// Channel c of a pixel of `channels`, composed onto white.
unsigned char OnWhite(const unsigned char* in, int channels, int c) {
    unsigned v = channels <= 2 ? in[0] : in[c];
    if (channels % 2 == 1) return static_cast<unsigned char>(v);
    unsigned a = in[channels - 1];
    return static_cast<unsigned char>((v * a + 255 * (255 - a) + 127) / 255);
}

} // namespace

bool WriteBmp24(const std::string& path, const unsigned char* pixels, int width, int height,
                int channels) {
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    const uint32_t offBits = kFileHeaderBytes + kInfoHeaderBytes;
    const uint32_t pixelBytes = uint32_t(stride * size_t(height));
    unsigned char head[kFileHeaderBytes + kInfoHeaderBytes] = {'B', 'M'};
    Put32(head + 2, offBits + pixelBytes);
    Put32(head + 10, offBits);
    unsigned char* info = head + kFileHeaderBytes;
    Put32(info, kInfoHeaderBytes);
    Put32(info + 4, uint32_t(width));
    Put32(info + 8, uint32_t(height)); // positive: bottom-up
    Put16(info + 12, 1);               // planes
    Put16(info + 14, 24);              // bits a pixel
    Put32(info + 20, pixelBytes);      // compression 0 (BI_RGB) and the rest 0 as initialised
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = fwrite(head, sizeof head, 1, out) == 1;
    std::vector<unsigned char> row(stride, 0);
    // The file's rows go bottom to top, in blue, green, red order.
    for (int y = 0; y < height && ok; y++) {
        const unsigned char* in =
            pixels + size_t(height - 1 - y) * size_t(width) * size_t(channels);
        for (int x = 0; x < width; x++, in += channels)
            for (int c = 0; c < 3; c++)
                row[3 * size_t(x) + 2 - c] = OnWhite(in, channels, c);
        ok = fwrite(row.data(), stride, 1, out) == 1;
    }
    return fclose(out) == 0 && ok;
}
