// The tests of uniformity on luminance at their exact edges: a range of exactly 100 T, a
// deviation of exactly sigma; and the 128-bit comparison at the largest picture's sums, against
// the compiler's own 128-bit integer where the target has one.
#include "Luminance.h"
#include "Uniformity.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Pixel {
    unsigned r, g, b;
};

LuminanceSums SumsOf(const std::vector<Pixel>& pixels) {
    LuminanceSums s;
    for (const Pixel& p : pixels)
        s.Add(p.r, p.g, p.b);
    return s;
}

// `count` pixels of each of `a` and `b`.
std::vector<Pixel> Halves(Pixel a, Pixel b, int count) {
    std::vector<Pixel> pixels(size_t(count), a);
    pixels.insert(pixels.end(), size_t(count), b);
    return pixels;
}

TEST(Uniformity, RangeAtItsEdge) {
    const Pixel g100{100, 100, 100}, g120{120, 120, 120}, g121{121, 121, 121};
    const struct {
        const char* what;
        std::vector<Pixel> pixels;
        int levels;
        bool within;
    } cases[] = {
        {"greys 20 apart at T = 20: L 2000 apart, exactly 100 T", Halves(g100, g120, 3), 20, true},
        {"greys 21 apart at T = 20", Halves(g100, g121, 3), 20, false},
        {"one pixel at T = 0", {g100}, 0, true},
        {"L of 30 and 0 at T = 0", Halves(Pixel{1, 0, 0}, Pixel{0, 0, 0}, 1), 0, false},
        // (74, 254, 254): L exactly 20000, as the program's white threshold counts it.
        {"black and (74, 254, 254) at T = 200", Halves(Pixel{0, 0, 0}, Pixel{74, 254, 254}, 1), 200,
         true},
        {"black and white at T = 254", Halves(Pixel{0, 0, 0}, Pixel{255, 255, 255}, 1), 254, false},
        {"no pixels", {}, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeWithin(SumsOf(c.pixels), c.levels), c.within) << c.what;
}

// Two greys 2 sigma apart in equal numbers have a deviation of exactly sigma.
TEST(Uniformity, DeviationAtItsEdge) {
    for (int sigma : {0, 1, 10, 64, 127}) {
        const Pixel low{0, 0, 0},
            high{unsigned(2 * sigma), unsigned(2 * sigma), unsigned(2 * sigma)};
        for (int count : {1, 7, 1000}) {
            const std::vector<Pixel> pixels = Halves(low, high, count);
            const LuminanceSums s = SumsOf(pixels);
            EXPECT_TRUE(DeviationWithin(s, pixels.size(), sigma)) << sigma << ", " << count;
            if (sigma > 0) {
                EXPECT_FALSE(DeviationWithin(s, pixels.size(), sigma - 1)) << sigma;
            }
            // One component up by one: L up by 11, the deviation just above sigma.
            std::vector<Pixel> more = pixels;
            more.back().b++;
            EXPECT_FALSE(DeviationWithin(SumsOf(more), more.size(), sigma))
                << sigma << ", " << count;
        }
    }
    EXPECT_TRUE(DeviationWithin(LuminanceSums(), 0, 0)) << "no pixels";
}

#ifdef __SIZEOF_INT128__
// The compiler's own, an extension of the language.
__extension__ typedef unsigned __int128 Int128;

// Sums as large as a 2^30-pixel picture's, random, against the compiler's 128-bit arithmetic.
TEST(Uniformity, WideProductsAgreeWithTheCompilers) {
    std::mt19937_64 rng(30);
    const uint64_t kPixels = uint64_t(1) << 30;
    for (int i = 0; i < 100000; i++) {
        const uint64_t n = rng() % kPixels + 1;
        const uint64_t mean = rng() % 25501;
        LuminanceSums s;
        s.sum = n * mean + rng() % (n + 1);
        // Sum(L^2) is at least Sum(L)^2 / n.
        const Int128 least = ((Int128)s.sum * s.sum + n - 1) / n;
        s.squares = uint64_t(least) + rng() % (uint64_t(1) << (i % 60));
        const int sigma = int(rng() % 129);
        const Int128 spread = (Int128)n * s.squares - (Int128)s.sum * s.sum;
        const Int128 bound = (Int128)(100 * uint64_t(sigma) * n);
        ASSERT_EQ(DeviationWithin(s, n, sigma), spread <= bound * bound) << i;
    }
}
#endif

} // namespace
