// The tests of uniformity on luminance, and the 128-bit products they compare.
#include "Uniformity.h"

#include "Luminance.h"

#include <algorithm>

namespace {

// An unsigned 128-bit number, as its high and low 64 bits.
struct Wide {
    uint64_t high, low;
};

// a x b, whole: four products of 32-bit halves.
Wide Product(uint64_t a, uint64_t b) {
    const uint64_t kLow = 0xffffffffu;
    const uint64_t ll = (a & kLow) * (b & kLow), lh = (a & kLow) * (b >> 32);
    const uint64_t hl = (a >> 32) * (b & kLow), hh = (a >> 32) * (b >> 32);
    const uint64_t middle = (ll >> 32) + (lh & kLow) + (hl & kLow);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & kLow)};
}

// a - b, where b <= a.
Wide Less(Wide a, Wide b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

bool NotAbove(Wide a, Wide b) {
    return a.high < b.high || (a.high == b.high && a.low <= b.low);
}

} // namespace

void LuminanceSums::Add(unsigned r, unsigned g, unsigned b) {
    const int l = Luminance100(r, g, b);
    least = std::min(least, l);
    most = std::max(most, l);
    sum += uint64_t(l);
    squares += uint64_t(l) * uint64_t(l);
    red += r;
    green += g;
    blue += b;
}

// In pieces of at most 2^16 pixels, whose sums of L (under 2^31) and of L^2 pixel by pixel
// (under 2^30) fit 32 bits, so that the compiler can keep them in vector lanes.
void LuminanceSums::AddRow(const unsigned char* rgb, size_t n) {
    const size_t kPiece = size_t(1) << 16;
    for (size_t start = 0; start < n; start += kPiece) {
        const size_t end = std::min(n, start + kPiece);
        uint32_t sumL = 0, sumR = 0, sumG = 0, sumB = 0;
        uint64_t sumSquares = 0;
        int low = least, high = most;
        for (size_t i = start; i < end; i++) {
            const uint32_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            const uint32_t l = 30 * r + 59 * g + 11 * b;
            sumL += l;
            sumSquares += l * l;
            low = std::min(low, int(l));
            high = std::max(high, int(l));
            sumR += r;
            sumG += g;
            sumB += b;
        }
        least = low;
        most = high;
        sum += sumL;
        squares += sumSquares;
        red += sumR;
        green += sumG;
        blue += sumB;
    }
}

LuminanceSums& LuminanceSums::operator+=(const LuminanceSums& o) {
    least = std::min(least, o.least);
    most = std::max(most, o.most);
    sum += o.sum;
    squares += o.squares;
    red += o.red;
    green += o.green;
    blue += o.blue;
    return *this;
}

bool RangeWithin(const LuminanceSums& s, int levels) {
    return s.most < s.least || s.most - s.least <= 100 * levels;
}

// n Sum(L^2) is at least Sum(L)^2 (Cauchy and Schwarz), so the difference is n^2 times the
// variance of L, compared with n^2 (100 sigma)^2; 100 sigma n is under 2^44.
bool DeviationWithin(const LuminanceSums& s, uint64_t pixels, int levels) {
    const Wide spread = Less(Product(pixels, s.squares), Product(s.sum, s.sum));
    const uint64_t bound = 100 * uint64_t(levels) * pixels;
    return NotAbove(spread, Product(bound, bound));
}
