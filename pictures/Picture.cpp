// Pictures for the tests.
#include "Picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps an RGB raster in one flat byte vector, and builds, compares and describes such rasters.
// Get and Set share one offset formula and check no bounds, so callers, Fill's included, must stay
// inside the picture. Difference reads through Get and words pixels with ToString, while
// RandomGreyPicture takes its block colours from Component. The random functions advance the
// caller's generator, so adding or reordering draws changes the pictures a seed gives.
Picture::Picture(int w, int h, Rgb fill) : width(w), height(h), rgb(size_t(w) * h * 3) {
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = fill.r;
        rgb[i + 1] = fill.g;
        rgb[i + 2] = fill.b;
    }
}

Rgb Picture::Get(int x, int y) const {
    // In a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

void Picture::Set(int x, int y, Rgb c) {
    unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void Picture::Fill(int x1, int y1, int x2, int y2, Rgb c) {
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            Set(x, y, c);
}

Picture PictureOf(int w, int h, const unsigned char* data) {
    Picture p(w, h);
    // The source must hold w * h * 3 bytes; they are copied, so the caller keeps its buffer.
    memcpy(p.rgb.data(), data, p.rgb.size());
    return p;
}

std::string ToString(Rgb c) {
    char s[32];
    snprintf(s, sizeof s, "(%d, %d, %d)", c.r, c.g, c.b);
    return s;
}

std::string Difference(const Picture& expected, const Picture& actual) {
    char s[200];
    // Must come before the pixel loop, which reads both pictures at the expected one's
    // coordinates.
    if (expected.width != actual.width || expected.height != actual.height) {
        snprintf(s, sizeof s, "size %dx%d, expected %dx%d", actual.width, actual.height,
                 expected.width, expected.height);
        return s;
    }
    long count = 0;
    std::string first;
    for (int y = 0; y < expected.height; y++) {
        for (int x = 0; x < expected.width; x++) {
            Rgb e = expected.Get(x, y), a = actual.Get(x, y);
            if (e == a) continue;
            if (count++ == 0) {
                snprintf(s, sizeof s, "pixel (%d, %d) is %s, expected %s", x, y,
                         ToString(a).c_str(), ToString(e).c_str());
                first = s;
            }
        }
    }
    if (count == 0) return "";
    return first + " (" + std::to_string(count) + " pixels differ)";
}

unsigned char Component(std::mt19937& rng) {
    static const unsigned char edges[] = {0,   100, 199, 200, 209, 210, 238, 239, 246,
                                          247, 248, 249, 250, 251, 252, 254, 255};
    // About one draw in four is an arbitrary byte; the others pick from the table.
    return rng() % 4 == 0 ? static_cast<unsigned char>(rng()) : edges[rng() % sizeof edges];
}

Picture RandomGreyPicture(std::mt19937& rng, int w, int h) {
    Picture p(w, h);
    int block = 1 + int(rng() % 20);
    for (int by = 0; by < h; by += block)
        for (int bx = 0; bx < w; bx += block) {
            const bool grey = rng() % 3 != 0;
            const int g = int(rng() % 256), spread = int(rng() % 40);
            const Rgb base{Component(rng), Component(rng), Component(rng)};
            for (int y = by; y < std::min(h, by + block); y++)
                for (int x = bx; x < std::min(w, bx + block); x++) {
                    // Centres the noise on g: a spread of 10 gives offsets -5 to 5, and 5 gives -2
                    // to 3.
                    const int v =
                        std::clamp(g + int(rng() % unsigned(spread + 1)) - spread / 2, 0, 255);
                    const auto c = static_cast<unsigned char>(v);
                    // In a coloured block about one pixel in four still turns grey, near g.
                    p.Set(x, y, grey ? Rgb{c, c, c} : rng() % 4 == 0 ? Rgb{c, c, c} : base);
                }
        }
    return p;
}
