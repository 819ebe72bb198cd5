// Writes the fuzz targets' seed corpora with the tests' BMP writer: for the reader, a small
// picture in every header kind, depth and coding it reads; for the stream, the same files, and
// one larger than the page's first piece, each behind the parameters of every way of cutting
// it into pieces; for the pipeline, 24-bit pictures of class colours in shapes that make deep,
// shallow and narrow trees.
// Usage: make_seeds <reader folder> <pipeline folder> <stream folder>
#include "BmpWriter.h"
#include "Picture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int written = 0;

void Save(const std::string& dir, const Bytes& file, const char* suffix = ".bmp") {
    if (!WriteFile(dir + "/seed" + std::to_string(written++) + suffix, file)) {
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

std::vector<Bytes> ReaderFiles() {
    std::vector<Bytes> files;
    const int w = 7, h = 5;
    ForEachLayout({12, 16, 40, 52, 56, 64, 108, 124}, {1, 2, 4, 8, 16, 24, 32}, [&](BmpFile& f) {
        const int bpp = f.bpp;
        f.width = w;
        f.height = h;
        for (int i = 0; bpp <= 8 && i < (1 << bpp); i++)
            f.palette.push_back(uint32_t(i) * 0x2F5A17u);
        f.pixels = PackRows(w, h, bpp, Values(w, h, bpp), f.topDown);
        files.push_back(Encode(f));
        if (WindowsHeader(f.headerSize) && (bpp == 16 || bpp == 32)) {
            f.compression = f.headerSize == 40 ? 6 : 3;
            uint32_t m16[4] = {0xF800, 0x07E0, 0x001F, 0},
                     m32[4] = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
            for (int i = 0; i < 4; i++)
                f.masks[i] = bpp == 16 ? m16[i] : m32[i];
            files.push_back(Encode(f));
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
    files.push_back(Encode(rle));
    rle.bpp = 4;
    rle.compression = 2;
    rle.pixels = {5, 0x12, 0, 0, 0, 5, 0x31, 0x23, 0x10, 0, 0, 2, 1, 1, 3, 0x33, 0, 1};
    files.push_back(Encode(rle));
    rle.headerSize = 64;
    rle.bpp = 24;
    rle.compression = 4;
    rle.palette.clear();
    rle.pixels = {2, 30, 20, 10, 0, 0, 0, 3, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 1};
    files.push_back(Encode(rle));
    BmpFile array;
    array.width = 3;
    array.height = 2;
    array.bitmapArray = true;
    array.headerSize = 12;
    array.pixels = PackRows(3, 2, 24, Values(3, 2, 24));
    files.push_back(Encode(array));
    return files;
}

// The stream's parameters (see fuzz_stream.cpp): the first piece, its size in two bytes, the
// pieces after it, their size or seed in two bytes, the end, and the bytes it cuts or passes.
const unsigned char kCuts[][8] = {
    {2, 0, 0, 2, 0, 0, 0, 0},     // the whole file at once
    {1, 0, 0, 0, 6, 0, 0, 0},     // the page's first piece, then pieces of 7 bytes
    {0, 30, 0, 1, 9, 0x5A, 0, 0}, // 30 bytes, then pieces of 0 to 512 bytes
    {3, 100, 0, 3, 0, 0, 1, 3},   // 100 bytes, then single ones between empty pieces; 4 short
    {2, 0, 0, 0, 0, 0, 2, 5},     // the whole file, 6 bytes past the size it is said to have
    {3, 60, 0, 0, 12, 0, 3, 40},  // 60 bytes, then pieces of 13, dropped 40 bytes before the end
    {3, 60, 0, 1, 4, 0, 4, 0},    // the same stream had begun the whole file
    {4, 0, 0, 0, 0, 0, 0, 0},     // no first piece
};

void SaveCut(const std::string& dir, const unsigned char* cut, const Bytes& file) {
    Bytes seed(cut, cut + 8);
    seed.insert(seed.end(), file.begin(), file.end());
    Save(dir, seed, ".bin");
}

void StreamSeeds(const std::string& dir, const std::vector<Bytes>& files) {
    for (const Bytes& file : files)
        for (const unsigned char* cut : kCuts)
            SaveCut(dir, cut, file);
    // Rows past the page's first piece.
    BmpFile large;
    large.width = 256;
    large.height = 264;
    large.bpp = 8;
    for (int i = 0; i < 256; i++)
        large.palette.push_back(uint32_t(i) * 0x010203u);
    large.pixels = PackRows(256, 264, 8, Values(256, 264, 8));
    const Bytes file = Encode(large);
    const unsigned char pageCuts[][8] = {{1, 0, 0, 1, 12, 0x33, 0, 0},
                                         {1, 0, 0, 0, 0xFF, 0x0F, 1, 7}};
    for (const unsigned char* cut : pageCuts)
        SaveCut(dir, cut, file);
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
    if (argc != 4) {
        fprintf(stderr, "usage: %s <reader folder> <pipeline folder> <stream folder>\n", argv[0]);
        return 2;
    }
    const std::vector<Bytes> files = ReaderFiles();
    for (const Bytes& file : files)
        Save(argv[1], file);
    PipelineSeeds(argv[2]);
    StreamSeeds(argv[3], files);
    printf("%d seeds\n", written);
    return 0;
}
