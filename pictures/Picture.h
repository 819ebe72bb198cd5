// Pictures in code: an RGB raster in the image class's layout (bottom row first, three
// bytes a pixel, no padding), built and compared independently of the code under test; and
// random ones whose pixels sit on the tests' edges.
#ifndef PICTURES_PICTURE_H
#define PICTURES_PICTURE_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kFrameGrey{100, 100, 100};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Picture() = default;
    Picture(int w, int h, Rgb fill = kWhite);
    Rgb Get(int x, int y) const;
    void Set(int x, int y, Rgb c);
    void Fill(int x1, int y1, int x2, int y2, Rgb c); // columns x1..x2-1, rows y1..y2-1
    bool operator==(const Picture& o) const {
        return width == o.width && height == o.height && rgb == o.rgb;
    }
};

// A picture from raw RGB bytes, bottom row first.
Picture PictureOf(int w, int h, const unsigned char* data);

// "" when equal, else the size difference or the first differing pixel and the count.
std::string Difference(const Picture& expected, const Picture& actual);

std::string ToString(Rgb c);

// Components that sit on the tests' edges: the 250 of the colour classes and whatever makes
// luminance land at or next to 250.
unsigned char Component(std::mt19937& rng);

// Blocks of one grey level, or of one colour, each with pixels a random few levels off, so that
// many regions sit near the tests' bounds of range and deviation.
Picture RandomGreyPicture(std::mt19937& rng, int w, int h);

#endif
