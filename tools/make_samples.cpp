// Makes the sample pictures in samples/: coloured blocks on white (RLE8, so it stays small), a
// picture of gradients (24-bit) and one of uneven width (8-bit paletted).
// Usage: make_samples <folder>
#include "BmpWriter.h"
#include "Picture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Blocks that line up with the quadrants (uniform leaves) and blocks that do not (mixed regions
// split down to the finest level). Yellow counts as red, cyan as green.
Picture Blocks() {
    Picture p(512, 512, kWhite);
    p.Fill(0, 0, 256, 256, kRed);
    p.Fill(256, 256, 384, 384, kBlue);
    p.Fill(384, 448, 448, 512, kGreen);
    p.Fill(300, 40, 470, 200, Rgb{255, 255, 0});
    p.Fill(40, 300, 200, 470, Rgb{0, 255, 255});
    p.Fill(96, 96, 160, 160, kBlack);
    p.Fill(180, 380, 230, 500, Rgb{128, 128, 128});
    return p;
}

// Hue sweep above (every pixel has a full component, so the colour classes change along it),
// the same sweep darkening towards the bottom below (only its bright end belongs to a class).
Picture Gradients() {
    const int w = 320, h = 240;
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double t = double(x) / w * 6.0; // red, yellow, green, cyan, blue, magenta
            int seg = int(t);
            unsigned char up = static_cast<unsigned char>(std::lround(255 * (t - seg)));
            unsigned char down = static_cast<unsigned char>(255 - up);
            const Rgb hues[6] = {{255, up, 0},   {down, 255, 0}, {0, 255, up},
                                 {0, down, 255}, {up, 0, 255},   {255, 0, down}};
            Rgb c = hues[seg];
            if (y < h / 2) {
                double k = double(y) / (h / 2 - 1);
                c = Rgb{static_cast<unsigned char>(c.r * k), static_cast<unsigned char>(c.g * k),
                        static_cast<unsigned char>(c.b * k)};
            }
            p.Set(x, y, c);
        }
    return p;
}

// A 301 x 203 picture, so rows need padding, with a disc and stripes in four palette colours.
void Uneven(std::vector<uint32_t>& indices, std::vector<uint32_t>& palette) {
    const int w = 301, h = 203;
    palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x202020};
    indices.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t& i = indices[size_t(y) * w + x];
            double dx = x - 210.0, dy = y - 110.0;
            if (dx * dx + dy * dy < 70.0 * 70.0)
                i = 3;
            else if (x < 110 && (y / 25) % 2 == 0)
                i = 1;
            else if (x < 110)
                i = 2;
            else if (y < 12)
                i = 4;
        }
}

// RLE8 of an indexed picture: runs of up to 255, an end-of-line code after each row.
Bytes Rle8(int w, int h, const std::vector<uint32_t>& indices) {
    Bytes out;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w;) {
            uint32_t v = indices[size_t(y) * w + x];
            int n = 1;
            while (x + n < w && n < 255 && indices[size_t(y) * w + x + n] == v)
                n++;
            out.push_back(static_cast<unsigned char>(n));
            out.push_back(static_cast<unsigned char>(v));
            x += n;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

bool SaveBlocks(const std::string& dir) {
    Picture p = Blocks();
    std::vector<uint32_t> palette, indices(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            Rgb c = p.Get(x, y);
            uint32_t rgb = uint32_t(c.r) << 16 | c.g << 8 | c.b;
            size_t i = 0;
            while (i < palette.size() && palette[i] != rgb)
                i++;
            if (i == palette.size()) palette.push_back(rgb);
            indices[size_t(y) * p.width + x] = uint32_t(i);
        }
    BmpFile f;
    f.width = p.width;
    f.height = p.height;
    f.bpp = 8;
    f.compression = 1;
    f.palette = palette;
    f.colorsUsed = uint32_t(palette.size());
    f.pixels = Rle8(p.width, p.height, indices);
    return WriteFile(dir + "/blocks.bmp", Encode(f));
}

bool SaveUneven(const std::string& dir) {
    BmpFile f;
    f.width = 301;
    f.height = 203;
    f.bpp = 8;
    std::vector<uint32_t> indices;
    Uneven(indices, f.palette);
    f.colorsUsed = uint32_t(f.palette.size());
    f.pixels = PackRows(f.width, f.height, 8, indices);
    return WriteFile(dir + "/uneven.bmp", Encode(f));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    bool ok =
        SaveBlocks(dir) && WriteFile(dir + "/gradients.bmp", Bmp24(Gradients())) && SaveUneven(dir);
    if (!ok) perror("make_samples");
    return ok ? 0 : 1;
}
