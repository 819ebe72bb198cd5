// Writes the fuzz targets' seed corpora with the tests' BMP writer: for the reader, a small
// picture in every header kind, depth and coding it reads; for the pipeline, 24-bit pictures
// of class colours in shapes that make deep, shallow and narrow trees.
// Usage: make_seeds <reader folder> <pipeline folder>
#include "BmpWriter.h"
#include "Picture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int written = 0;

void Save(const std::string& dir, const Bytes& file) {
    if (!WriteFile(dir + "/seed" + std::to_string(written++) + ".bmp", file)) {
        perror(dir.c_str());
        exit(1);
    }
}

// Values for a w x h picture at `bpp` bits: palette indices, or packed pixels.
std::vector<uint32_t> Values(int w, int h, int bpp) {
    std::vector<uint32_t> v;
    for (int i = 0; i < w * h; i++)
        v.push_back(bpp <= 8 ? uint32_t(i * 5 + i / w) % (1u << bpp) : uint32_t(i) * 2654435761u);
    return v;
}

void ReaderSeeds(const std::string& dir) {
    const int w = 7, h = 5;
    ForEachLayout({12, 16, 40, 52, 56, 64, 108, 124}, {1, 2, 4, 8, 16, 24, 32}, [&](BmpFile& f) {
        const int bpp = f.bpp;
        f.width = w;
        f.height = h;
        for (int i = 0; bpp <= 8 && i < (1 << bpp); i++)
            f.palette.push_back(uint32_t(i) * 0x2F5A17u);
        f.pixels = PackRows(w, h, bpp, Values(w, h, bpp), f.topDown);
        Save(dir, Encode(f));
        if (WindowsHeader(f.headerSize) && (bpp == 16 || bpp == 32)) {
            f.compression = f.headerSize == 40 ? 6 : 3;
            uint32_t m16[4] = {0xF800, 0x07E0, 0x001F, 0},
                     m32[4] = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
            for (int i = 0; i < 4; i++)
                f.masks[i] = bpp == 16 ? m16[i] : m32[i];
            Save(dir, Encode(f));
        }
    });
    // RLE: runs, a literal, a delta, the ends of lines and of the picture.
    BmpFile rle;
    rle.width = 9;
    rle.height = 4;
    rle.bpp = 8;
    rle.compression = 1;
    rle.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    rle.pixels = {4, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 3, 1, 2, 2, 0, 0, 9, 3, 0, 1};
    Save(dir, Encode(rle));
    rle.bpp = 4;
    rle.compression = 2;
    rle.pixels = {5, 0x12, 0, 0, 0, 5, 0x31, 0x23, 0x10, 0, 0, 2, 1, 1, 3, 0x33, 0, 1};
    Save(dir, Encode(rle));
    rle.headerSize = 64;
    rle.bpp = 24;
    rle.compression = 4;
    rle.palette.clear();
    rle.pixels = {2, 30, 20, 10, 0, 0, 0, 3, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 1};
    Save(dir, Encode(rle));
    BmpFile array;
    array.width = 3;
    array.height = 2;
    array.bitmapArray = true;
    array.headerSize = 12;
    array.pixels = PackRows(3, 2, 24, Values(3, 2, 24));
    Save(dir, Encode(array));
}

void PipelineSeeds(const std::string& dir) {
    const Rgb colours[] = {kWhite, kRed, kGreen, kBlue, kBlack, {255, 255, 0}, {250, 250, 250}};
    const int sizes[][2] = {{1, 1},   {3, 2},    {15, 4},  {16, 16}, {20, 60}, {23, 9},
                            {64, 64}, {100, 80}, {301, 7}, {800, 2}, {2, 700}};
    int n = 0;
    for (auto& s : sizes) {
        Picture p(s[0], s[1]);
        for (int y = 0; y < s[1]; y++)
            for (int x = 0; x < s[0]; x++)
                p.Set(x, y, colours[(x * 3 / (s[0] + 1) + y * 2 / (s[1] + 1) * 3 + n) % 7]);
        Save(dir, Bmp24(p));
        n++;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <reader folder> <pipeline folder>\n", argv[0]);
        return 2;
    }
    ReaderSeeds(argv[1]);
    PipelineSeeds(argv[2]);
    printf("%d seeds\n", written);
    return 0;
}
