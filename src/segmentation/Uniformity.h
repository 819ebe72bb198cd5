// The textbooks' tests of uniformity on a region's luminance, beside the program's own share of a
// class: its range (largest less smallest) at most T grey levels, or its standard deviation at
// most sigma. Both compare exactly, in integers, on L = 30 R + 59 G + 11 B (Luminance100, a
// hundred times the luminance): the range test holds when max L - min L <= 100 T, the deviation
// test when n Sum(L^2) - Sum(L)^2 <= (100 sigma n)^2 over the region's n pixels. For a picture of
// 2^30 pixels those products need 90 bits; they are taken in 128, by hand, since no 32-bit
// target has a 128-bit integer.
#ifndef UNIFORMITY_H
#define UNIFORMITY_H

#include <climits>
#include <cstddef>
#include <cstdint>

// What the tests need of a region's pixels, summed cell by cell as class counts are: its least
// and greatest L, Sum(L) and Sum(L^2), and each component's sum, from which its mean colour.
// A picture of 2^30 pixels sums L to under 2^45 and L^2 to under 2^60.
struct LuminanceSums {
    int least = INT_MAX; // of no pixel yet
    int most = -1;
    uint64_t sum = 0;
    uint64_t squares = 0;
    uint64_t red = 0, green = 0, blue = 0;

    void Add(unsigned r, unsigned g, unsigned b);
    // The `n` pixels of a row, RGB, three bytes each.
    void AddRow(const unsigned char* rgb, size_t n);
    LuminanceSums& operator+=(const LuminanceSums& o);
};

// Whether the region's L spans at most 100 x `levels`; a region of no pixels does.
bool RangeWithin(const LuminanceSums& s, int levels);

// Whether the standard deviation of the L of the region's `pixels` pixels is at most 100 x
// `levels`; a region of no pixels does.
bool DeviationWithin(const LuminanceSums& s, uint64_t pixels, int levels);

#endif
