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
