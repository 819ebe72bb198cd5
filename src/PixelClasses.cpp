// Pixel classes: the per-pixel tests and the counting loops, portable and AVX2.
#include "PixelClasses.h"

#include "ImageClassNEW.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXELCLASSES_AVX2 1
#endif

namespace {

// Luminance is compared as 30 R + 59 G + 11 B against 100 x the threshold, which decides
// exactly as the decimal luminance does.
const int kWhiteAbove100 = 25000;
const unsigned char kFullAbove = 250;

} // namespace

void CountClassesPortable(const unsigned char* rgb, size_t n, ClassCounts& counts) {
    for (size_t i = 0; i < n; i++, rgb += 3) {
        unsigned r = rgb[0], g = rgb[1], b = rgb[2];
        if (ImageClass::Luminance100(r, g, b) > kWhiteAbove100)
            counts.white++;
        else if (r > kFullAbove)
            counts.red++;
        else if (g > kFullAbove)
            counts.green++;
        else if (b > kFullAbove)
            counts.blue++;
    }
}

#ifdef PIXELCLASSES_AVX2
namespace {

const int kGroup = 16;        // pixels in one 48-byte group
const int kStep = 2 * kGroup; // pixels a step: one group in each 128-bit half of a register
const int kFlushEvery = 255;  // steps before the 8-bit lane counters could overflow

// Shuffle masks that gather one channel of a group's 16 pixels from its three 16-byte chunks:
// byte i of the result takes channel c of pixel i from chunk k when that byte lies in the
// chunk; the others are zero, so the three results OR together. Both halves alike.
struct Gather {
    alignas(32) signed char mask[3][3][32];
    Gather() {
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++)
                for (int i = 0; i < 32; i++) {
                    int at = 3 * (i % kGroup) + c - 16 * k;
                    mask[c][k][i] = static_cast<signed char>(at >= 0 && at < 16 ? at : -1);
                }
    }
};
const Gather kGather;

__attribute__((target("avx2"))) __m256i Channel(const __m256i chunk[3], int c) {
    const __m256i* m = reinterpret_cast<const __m256i*>(kGather.mask[c]);
    __m256i a = _mm256_shuffle_epi8(chunk[0], _mm256_load_si256(m));
    __m256i b = _mm256_shuffle_epi8(chunk[1], _mm256_load_si256(m + 1));
    __m256i d = _mm256_shuffle_epi8(chunk[2], _mm256_load_si256(m + 2));
    return _mm256_or_si256(_mm256_or_si256(a, b), d);
}

// All ones in the bytes of the pixels whose component is above 250.
__attribute__((target("avx2"))) __m256i Full(__m256i v) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(char(kFullAbove + 1))), v);
}

// All ones in the bytes of the white pixels. Luminance (ImageClass::Luminance100) needs 16 bits:
// R and G are paired for one multiply-add by (30, 59), B by (11, 0); the 16-bit comparisons pack
// back into bytes in the pixels' order.
__attribute__((target("avx2"))) __m256i White(__m256i r, __m256i g, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rg = _mm256_set1_epi16(59 << 8 | 30);
    const __m256i b11 = _mm256_set1_epi16(11);
    const __m256i limit = _mm256_set1_epi16(kWhiteAbove100);
    __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(r, g), rg),
                                  _mm256_maddubs_epi16(_mm256_unpacklo_epi8(b, zero), b11));
    __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(r, g), rg),
                                  _mm256_maddubs_epi16(_mm256_unpackhi_epi8(b, zero), b11));
    return _mm256_packs_epi16(_mm256_cmpgt_epi16(lo, limit), _mm256_cmpgt_epi16(hi, limit));
}

__attribute__((target("avx2"))) uint64_t SumBytes(__m256i v) {
    __m256i s = _mm256_sad_epu8(v, _mm256_setzero_si256());
    __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return uint64_t(_mm_cvtsi128_si64(t)) + uint64_t(_mm_extract_epi64(t, 1));
}

// Counts whole steps of 32 pixels; returns how many pixels it counted. Each class's counter is
// a byte per lane, bumped by subtracting the all-ones mask, and summed before it can wrap.
__attribute__((target("avx2"))) size_t CountClassesAvx2(const unsigned char* rgb, size_t n,
                                                        ClassCounts& counts) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i white = zero, red = zero, green = zero, blue = zero;
    size_t done = 0;
    int steps = 0;
    for (; done + kStep <= n; done += kStep, rgb += 3 * kStep) {
        const __m128i* q = reinterpret_cast<const __m128i*>(rgb);
        __m256i chunk[3];
        for (int k = 0; k < 3; k++)
            chunk[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(q + k)),
                                               _mm_loadu_si128(q + 3 + k), 1);
        __m256i r = Channel(chunk, 0), g = Channel(chunk, 1), b = Channel(chunk, 2);
        __m256i w = White(r, g, b);
        __m256i wr = _mm256_or_si256(w, Full(r));
        __m256i wrg = _mm256_or_si256(wr, Full(g));
        white = _mm256_sub_epi8(white, w);
        red = _mm256_sub_epi8(red, _mm256_andnot_si256(w, wr));
        green = _mm256_sub_epi8(green, _mm256_andnot_si256(wr, wrg));
        blue = _mm256_sub_epi8(blue, _mm256_andnot_si256(wrg, Full(b)));
        if (++steps == kFlushEvery || done + 2 * kStep > n) {
            counts.white += SumBytes(white);
            counts.red += SumBytes(red);
            counts.green += SumBytes(green);
            counts.blue += SumBytes(blue);
            white = red = green = blue = zero;
            steps = 0;
        }
    }
    return done;
}

} // namespace
#endif

void CountClasses(const unsigned char* rgb, size_t n, ClassCounts& counts) {
#ifdef PIXELCLASSES_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        size_t done = CountClassesAvx2(rgb, n, counts);
        rgb += 3 * done;
        n -= done;
    }
#endif
    CountClassesPortable(rgb, n, counts);
}
