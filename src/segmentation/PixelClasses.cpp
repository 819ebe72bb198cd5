// Pixel classes: the per-pixel tests, the counting loop for each path (CpuPaths.h chooses
// between them), and the kept classes' making and counting, portable and on SIMD128. The vector
// loops count a row in whole steps, its last pixels copied out into a step of their own.
#include "PixelClasses.h"

#include "CpuPaths.h"
#include "Luminance.h"
#include "LuminanceLanes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef CPU_PATHS_X86
#include <immintrin.h>
#endif
#if defined(CPU_PATHS_NEON)
#include <arm_neon.h>
#endif
#ifdef CPU_PATHS_SIMD128
#include <wasm_simd128.h>
#endif

namespace {

// Luminance is compared as 30 R + 59 G + 11 B against 100 x the threshold, which decides
// exactly as the decimal luminance does.
const int kWhiteAbove100 = 25000;
const unsigned char kFullAbove = 250;
#if defined(CPU_PATHS_X86) || defined(CPU_PATHS_NEON) || defined(CPU_PATHS_SIMD128)
const int kFlushEvery = 255; // steps before 8-bit lane counters could overflow
#endif

// Branch-free and with one counter a class, so that the compiler vectorises it (with LD3 on
// ARM64, with byte shuffles where x86 has SSSE3); rows are split so that the 32-bit counters
// cannot overflow.
__attribute__((always_inline)) inline void CountLoop(const unsigned char* rgb, size_t n,
                                                     ClassCounts& counts) {
    const size_t kChunk = size_t(1) << 30;
    for (size_t start = 0; start < n; start += kChunk) {
        size_t end = n - start < kChunk ? n : start + kChunk;
        uint32_t white = 0, red = 0, green = 0, blue = 0;
        for (size_t i = start; i < end; i++) {
            unsigned r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            unsigned w = Luminance100(r, g, b) > kWhiteAbove100;
            unsigned fr = r > kFullAbove, fg = g > kFullAbove, fb = b > kFullAbove;
            white += w;
            red += fr & ~w;
            green += fg & ~(w | fr);
            blue += fb & ~(w | fr | fg);
        }
        counts += ClassCounts{white, red, green, blue};
    }
}

void CountPortable(const unsigned char* rgb, size_t n, ClassCounts& counts) {
    CountLoop(rgb, n, counts);
}

// The rule of ClassOf, branch-free, so that the compiler vectorises the loops that call it.
__attribute__((always_inline)) inline unsigned char Rank(unsigned r, unsigned g, unsigned b) {
    unsigned w = Luminance100(r, g, b) > kWhiteAbove100;
    unsigned wr = w | (r > kFullAbove);
    unsigned wrg = wr | (g > kFullAbove);
    unsigned any = wrg | (b > kFullAbove);
    return static_cast<unsigned char>(w + wr + wrg + any);
}

void ClassifyPortable(const unsigned char* rgb, size_t n, unsigned char* classes) {
    for (size_t i = 0; i < n; i++)
        classes[i] = Rank(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

// One counter a class, split as CountLoop's are.
void CountBytesPortable(const unsigned char* classes, size_t n, ClassCounts& counts) {
    const size_t kChunk = size_t(1) << 30;
    for (size_t start = 0; start < n; start += kChunk) {
        size_t end = n - start < kChunk ? n : start + kChunk;
        uint32_t white = 0, red = 0, green = 0, blue = 0;
        for (size_t i = start; i < end; i++) {
            unsigned c = classes[i];
            white += c == kWhiteClass;
            red += c == kRedClass;
            green += c == kGreenClass;
            blue += c == kBlueClass;
        }
        counts += ClassCounts{white, red, green, blue};
    }
}

#ifdef CPU_PATHS_X86
// The portable loop again, for x86 CPUs with SSSE3 but no AVX2: the compiler needs SSSE3's byte
// shuffle to vectorise it.
__attribute__((target("ssse3"))) void CountSsse3(const unsigned char* rgb, size_t n,
                                                 ClassCounts& counts) {
    CountLoop(rgb, n, counts);
}

const int kGroup = 16;        // pixels in one 48-byte group
const int kStep = 2 * kGroup; // AVX2: pixels a step, one group in each 128-bit half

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

// All ones in the bytes of the white pixels. Luminance (Luminance100) needs 16 bits:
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

// Each class's counter, a byte per lane: bumped by subtracting the all-ones mask of a step's
// pixels in the class, and summed before it can wrap.
struct ByteTally {
    __m256i white, red, green, blue;
};

// 32 pixels: nine byte shuffles gather the channels, one 16-bit multiply-add pair gives the
// luminance.
__attribute__((target("avx2"), always_inline)) inline void StepAvx2(const unsigned char* rgb,
                                                                    ByteTally& t) {
    const __m128i* q = reinterpret_cast<const __m128i*>(rgb);
    __m256i chunk[3];
    for (int k = 0; k < 3; k++)
        chunk[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(q + k)),
                                           _mm_loadu_si128(q + 3 + k), 1);
    __m256i r = Channel(chunk, 0), g = Channel(chunk, 1), b = Channel(chunk, 2);
    __m256i w = White(r, g, b);
    __m256i wr = _mm256_or_si256(w, Full(r));
    __m256i wrg = _mm256_or_si256(wr, Full(g));
    t.white = _mm256_sub_epi8(t.white, w);
    t.red = _mm256_sub_epi8(t.red, _mm256_andnot_si256(w, wr));
    t.green = _mm256_sub_epi8(t.green, _mm256_andnot_si256(wr, wrg));
    t.blue = _mm256_sub_epi8(t.blue, _mm256_andnot_si256(wrg, Full(b)));
}

__attribute__((target("avx2"))) void Flush(ByteTally& t, ClassCounts& counts) {
    counts.white += SumBytes(t.white);
    counts.red += SumBytes(t.red);
    counts.green += SumBytes(t.green);
    counts.blue += SumBytes(t.blue);
    t.white = t.red = t.green = t.blue = _mm256_setzero_si256();
}

// 32 pixels a step, the last of them copied out with black after them (black is in no class).
// CountNeon and CountSimd128 run the same loop of steps and flushes; it is written out in each
// because a loop shared as a template would be built without the instruction set's target
// attribute, and GCC refuses to inline the always-inline step, built for AVX2 or NEON, into it.
__attribute__((target("avx2"))) void CountAvx2(const unsigned char* rgb, size_t n,
                                               const unsigned char* end, ClassCounts& counts) {
    ByteTally t;
    t.white = t.red = t.green = t.blue = _mm256_setzero_si256();
    size_t done = 0;
    while (done + kStep <= n) {
        size_t steps = std::min((n - done) / kStep, size_t(kFlushEvery));
        for (size_t i = 0; i < steps; i++, done += kStep, rgb += 3 * kStep) {
            PrefetchWithin(rgb, 0, end);
            StepAvx2(rgb, t);
        }
        Flush(t, counts);
    }
    if (done < n) {
        unsigned char last[3 * kStep] = {};
        memcpy(last, rgb, 3 * (n - done));
        StepAvx2(last, t);
    }
    Flush(t, counts);
}

// The 64-bit masks of 32 pixels' classes in the pixels' order: white, and which of R, G and B
// are above 250. `half` picks the pair of registers and their offset.
struct Masks {
    uint64_t white, r, g, b;
};

__attribute__((target(LUMINANCELANES_AVX512), always_inline)) inline void
HalfMasks(__m512i lo, __m512i hi, int half, Masks& m, int shift) {
    const __m512i rgIndex = _mm512_load_si512(kPairs.rg[half]);
    const __m512i bIndex = _mm512_load_si512(kPairs.b[half]);
    const __m512i rgWeights = _mm512_set1_epi16(59 << 8 | 30);
    const __m512i bWeights = _mm512_set1_epi16(11);
    const __m512i full = _mm512_set1_epi8(char(kFullAbove));
    __m512i rg = _mm512_permutex2var_epi8(lo, rgIndex, hi);
    __m512i b = _mm512_maskz_permutex2var_epi8(__mmask64(kEvenBits), lo, bIndex, hi);
    __m512i luminance =
        _mm512_add_epi16(_mm512_maddubs_epi16(rg, rgWeights), _mm512_maddubs_epi16(b, bWeights));
    uint64_t white =
        _cvtmask32_u32(_mm512_cmpgt_epi16_mask(luminance, _mm512_set1_epi16(kWhiteAbove100)));
    uint64_t rgFull = _cvtmask64_u64(_mm512_cmpgt_epu8_mask(rg, full));
    uint64_t bFull = _cvtmask64_u64(_mm512_cmpgt_epu8_mask(b, full));
    m.white |= white << shift;
    m.r |= _pext_u64(rgFull, kEvenBits) << shift;
    m.g |= _pext_u64(rgFull, ~kEvenBits) << shift;
    m.b |= _pext_u64(bFull, kEvenBits) << shift;
}

// 64 pixels: four byte permutations lay them out as (R, G) and (B, 0) pairs for two 16-bit
// multiply-adds, comparisons give one bit a pixel, and population counts count them.
__attribute__((target(LUMINANCELANES_AVX512), always_inline)) inline void
StepAvx512(const unsigned char* rgb, ClassCounts& counts) {
    __m512i a = _mm512_loadu_si512(rgb);
    __m512i b = _mm512_loadu_si512(rgb + 64);
    __m512i c = _mm512_loadu_si512(rgb + 128);
    Masks m{0, 0, 0, 0};
    HalfMasks(a, b, 0, m, 0);
    HalfMasks(b, c, 1, m, 32);
    counts.white += uint64_t(_mm_popcnt_u64(m.white));
    counts.red += uint64_t(_mm_popcnt_u64(m.r & ~m.white));
    counts.green += uint64_t(_mm_popcnt_u64(m.g & ~(m.white | m.r)));
    counts.blue += uint64_t(_mm_popcnt_u64(m.b & ~(m.white | m.r | m.g)));
}

// 64 pixels a step, the last of them copied out with black after them (black is in no class);
// the counts stay in registers until the end.
__attribute__((target(LUMINANCELANES_AVX512))) void
CountAvx512(const unsigned char* rgb, size_t n, const unsigned char* end, ClassCounts& counts) {
    ClassCounts local;
    size_t done = 0;
    for (; done + kAvx512Step <= n; done += kAvx512Step, rgb += 3 * kAvx512Step) {
        for (size_t line = 0; line < 3 * kAvx512Step; line += 64)
            PrefetchWithin(rgb, line, end);
        StepAvx512(rgb, local);
    }
    if (done < n) {
        unsigned char last[3 * kAvx512Step] = {};
        memcpy(last, rgb, 3 * (n - done));
        StepAvx512(last, local);
    }
    counts += local;
}
#endif

#ifdef CPU_PATHS_NEON
const int kNeonStep = 16; // pixels a step: VLD3 splits 48 bytes into R, G and B

struct ByteTally {
    uint8x16_t white, red, green, blue;
};

// Only intrinsics that 32-bit ARM has too.
// 16 pixels: the channels come apart as they are loaded, and the luminance is two widening
// multiply-accumulate chains.
NEON_TARGET inline void StepNeon(const unsigned char* rgb, ByteTally& t) {
    const uint8x16_t above = vdupq_n_u8(kFullAbove);
    const uint16x8_t limit = vdupq_n_u16(kWhiteAbove100);
    uint8x16x3_t p = vld3q_u8(rgb);
    uint16x8_t lo, hi;
    LuminanceNeon(p, lo, hi);
    uint8x16_t w = vcombine_u8(vmovn_u16(vcgtq_u16(lo, limit)), vmovn_u16(vcgtq_u16(hi, limit)));
    uint8x16_t wr = vorrq_u8(w, vcgtq_u8(p.val[0], above));
    uint8x16_t wrg = vorrq_u8(wr, vcgtq_u8(p.val[1], above));
    t.white = vsubq_u8(t.white, w);
    t.red = vsubq_u8(t.red, vbicq_u8(wr, w));
    t.green = vsubq_u8(t.green, vbicq_u8(wrg, wr));
    t.blue = vsubq_u8(t.blue, vbicq_u8(vcgtq_u8(p.val[2], above), wrg));
}

// The sum of the 16 byte counters, by pairwise widening adds (ARM64's one-instruction sum across
// a vector is not in 32-bit ARM).
NEON_TARGET uint64_t SumBytes(uint8x16_t v) {
    uint64x2_t s = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(v)));
    return vgetq_lane_u64(s, 0) + vgetq_lane_u64(s, 1);
}

NEON_TARGET void Flush(ByteTally& t, ClassCounts& counts) {
    counts.white += SumBytes(t.white);
    counts.red += SumBytes(t.red);
    counts.green += SumBytes(t.green);
    counts.blue += SumBytes(t.blue);
    t.white = t.red = t.green = t.blue = vdupq_n_u8(0);
}

// 16 pixels a step, each class's counter a byte per lane, summed before it can wrap; the last
// step's pixels are copied out with black after them (black is in no class).
NEON_TARGET void CountNeon(const unsigned char* rgb, size_t n, ClassCounts& counts) {
    ByteTally t;
    t.white = t.red = t.green = t.blue = vdupq_n_u8(0);
    size_t done = 0;
    while (done + kNeonStep <= n) {
        size_t steps = std::min((n - done) / kNeonStep, size_t(kFlushEvery));
        for (size_t i = 0; i < steps; i++, done += kNeonStep, rgb += 3 * kNeonStep)
            StepNeon(rgb, t);
        Flush(t, counts);
    }
    if (done < n) {
        unsigned char last[3 * kNeonStep] = {};
        memcpy(last, rgb, 3 * (n - done));
        StepNeon(last, t);
    }
    Flush(t, counts);
}
#endif

#ifdef CPU_PATHS_SIMD128
const int kSimd128Step = 16; // pixels a step: 48 bytes

// A byte a lane for each of the cumulative tests: white; white or red; white, red or green; in
// any class. As masks, all ones where a pixel passes; as counters, how many have. The classes
// exclude one another, so each is a difference of two counts, and a step needs no masks of its
// classes alone.
struct FirstClassesTally {
    v128_t white, toRed, toGreen, toBlue;
};

// All ones in the 16-bit lanes above `limit`, as all ones in the bytes of 16 pixels. Components
// and luminance (at most 25500) fit in signed 16 bits, so signed comparisons decide.
inline v128_t Above(const v128_t lanes[2], v128_t limit) {
    return wasm_i8x16_narrow_i16x8(wasm_i16x8_gt(lanes[0], limit), wasm_i16x8_gt(lanes[1], limit));
}

// The masks of 16 pixels, all ones in the bytes of the pixels that pass each cumulative test
// (PixelClass), in the pixels' order. They are read as four registers that each start at a pixel. A
// byte shuffle lays out each register's 4 pixels as planes (R0-R3, G0-G3, B0-B3), interleaving
// pairs of them gives the planes of 8 pixels, and byte shuffles widen those to 16 bits, where the
// luminance is three multiplies and two adds. Engines make each swizzle by constant lanes one byte
// shuffle (x86 PSHUFB; a lane of -128 is zero) and each interleave one instruction; the widening is
// a swizzle rather than an extension because the compiler would turn extended comparisons back into
// byte comparisons and sign extensions, which cost engines several instructions each.
inline void MasksSimd128(const unsigned char* rgb, FirstClassesTally& m) {
    const v128_t planes =
        wasm_i8x16_const(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -128, -128, -128, -128);
    const v128_t low =
        wasm_i8x16_const(0, -128, 1, -128, 2, -128, 3, -128, 4, -128, 5, -128, 6, -128, 7, -128);
    const v128_t high = wasm_i8x16_const(8, -128, 9, -128, 10, -128, 11, -128, 12, -128, 13, -128,
                                         14, -128, 15, -128);
    v128_t last = wasm_v128_load(rgb + 32); // pixel 12 starts at its byte 4; no read past the step
    v128_t quad[4] = {
        wasm_v128_load(rgb), wasm_v128_load(rgb + 12), wasm_v128_load(rgb + 24),
        wasm_i8x16_shuffle(last, last, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3)};
    for (v128_t& q : quad)
        q = wasm_i8x16_swizzle(q, planes);
    v128_t r[2], g[2], b[2], luminance[2];
    for (int h = 0; h < 2; h++) {
        v128_t rg = wasm_i32x4_shuffle(quad[2 * h], quad[2 * h + 1], 0, 4, 1, 5); // 8 R, 8 G
        v128_t bx = wasm_i32x4_shuffle(quad[2 * h], quad[2 * h + 1], 2, 6, 3, 7); // 8 B, zeros
        r[h] = wasm_i8x16_swizzle(rg, low);
        g[h] = wasm_i8x16_swizzle(rg, high);
        b[h] = wasm_i8x16_swizzle(bx, low);
        luminance[h] = wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_mul(r[h], wasm_i16x8_splat(30)),
                                                     wasm_i16x8_mul(g[h], wasm_i16x8_splat(59))),
                                      wasm_i16x8_mul(b[h], wasm_i16x8_splat(11)));
    }
    const v128_t full = wasm_i16x8_splat(kFullAbove);
    m.white = Above(luminance, wasm_i16x8_splat(kWhiteAbove100));
    m.toRed = wasm_v128_or(m.white, Above(r, full));
    m.toGreen = wasm_v128_or(m.toRed, Above(g, full));
    m.toBlue = wasm_v128_or(m.toGreen, Above(b, full));
}

inline void StepSimd128(const unsigned char* rgb, FirstClassesTally& t) {
    FirstClassesTally m;
    MasksSimd128(rgb, m);
    t.white = wasm_i8x16_sub(t.white, m.white);
    t.toRed = wasm_i8x16_sub(t.toRed, m.toRed);
    t.toGreen = wasm_i8x16_sub(t.toGreen, m.toGreen);
    t.toBlue = wasm_i8x16_sub(t.toBlue, m.toBlue);
}

// The sum of the 16 byte counters, by pairwise widening adds.
uint64_t SumBytes(v128_t v) {
    v128_t s = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(v));
    return uint64_t(wasm_u32x4_extract_lane(s, 0)) + wasm_u32x4_extract_lane(s, 1) +
           wasm_u32x4_extract_lane(s, 2) + wasm_u32x4_extract_lane(s, 3);
}

void Flush(FirstClassesTally& t, ClassCounts& counts) {
    uint64_t white = SumBytes(t.white), toRed = SumBytes(t.toRed);
    uint64_t toGreen = SumBytes(t.toGreen), toBlue = SumBytes(t.toBlue);
    counts += ClassCounts{white, toRed - white, toGreen - toRed, toBlue - toGreen};
    t.white = t.toRed = t.toGreen = t.toBlue = wasm_i8x16_splat(0);
}

// 16 pixels a step, the counters summed before they can wrap; the last step's pixels are copied
// out with black after them (black is in no class).
void CountSimd128(const unsigned char* rgb, size_t n, ClassCounts& counts) {
    FirstClassesTally t;
    t.white = t.toRed = t.toGreen = t.toBlue = wasm_i8x16_splat(0);
    size_t done = 0;
    while (done + kSimd128Step <= n) {
        size_t steps = std::min((n - done) / kSimd128Step, size_t(kFlushEvery));
        for (size_t i = 0; i < steps; i++, done += kSimd128Step, rgb += 3 * kSimd128Step)
            StepSimd128(rgb, t);
        Flush(t, counts);
    }
    if (done < n) {
        unsigned char last[3 * kSimd128Step] = {};
        memcpy(last, rgb, 3 * (n - done));
        StepSimd128(last, t);
    }
    Flush(t, counts);
}

// 16 classes a step: each the negated sum of the pixel's four masks.
void ClassifySimd128(const unsigned char* rgb, size_t n, unsigned char* classes) {
    size_t done = 0;
    for (; done + kSimd128Step <= n; done += kSimd128Step, rgb += 3 * kSimd128Step) {
        FirstClassesTally m;
        MasksSimd128(rgb, m);
        v128_t sum =
            wasm_i8x16_add(wasm_i8x16_add(m.white, m.toRed), wasm_i8x16_add(m.toGreen, m.toBlue));
        wasm_v128_store(classes + done, wasm_i8x16_neg(sum));
    }
    if (done < n) ClassifyPortable(rgb, n - done, classes + done);
}

// Byte counters, one a lane, of each class, counting down: a match is a lane of all ones, added.
struct ClassTally {
    v128_t white, red, green, blue;
};

// A cell's counters: two sets, one for each of the two rows counted at once, and the steps each
// has counted since they were last summed.
struct CellTally {
    ClassTally rows[2];
    int pending;
};

void FlushClasses(const ClassTally& t, ClassCounts& counts) {
    counts += ClassCounts{SumBytes(wasm_i8x16_neg(t.white)), SumBytes(wasm_i8x16_neg(t.red)),
                          SumBytes(wasm_i8x16_neg(t.green)), SumBytes(wasm_i8x16_neg(t.blue))};
}

void ClearTally(CellTally& t) {
    for (ClassTally& r : t.rows)
        r.white = r.red = r.green = r.blue = wasm_i8x16_splat(0);
    t.pending = 0;
}

// 16 classes a step, one comparison a class.
inline void StepClasses(v128_t c, ClassTally& t) {
    t.white = wasm_i8x16_add(t.white, wasm_i8x16_eq(c, wasm_i8x16_splat(kWhiteClass)));
    t.red = wasm_i8x16_add(t.red, wasm_i8x16_eq(c, wasm_i8x16_splat(kRedClass)));
    t.green = wasm_i8x16_add(t.green, wasm_i8x16_eq(c, wasm_i8x16_splat(kGreenClass)));
    t.blue = wasm_i8x16_add(t.blue, wasm_i8x16_eq(c, wasm_i8x16_splat(kBlueClass)));
}

// Sums both sets of counters into `counts` and clears them.
void FlushCell(CellTally& t, ClassCounts& counts) {
    FlushClasses(t.rows[0], counts);
    FlushClasses(t.rows[1], counts);
    ClearTally(t);
}

// Sums the counters when one more step could make them wrap.
void MakeRoom(CellTally& t, ClassCounts& counts) {
    if (t.pending == kFlushEvery) FlushCell(t, counts);
}

// Rows `a` and `b` of a cell, `n` classes each, step by step together: two streams of reads at
// once, which the memory serves faster than one. The last step of each copies its classes out
// with no class after them.
void CountRowPairSimd128(const unsigned char* a, const unsigned char* b, size_t n, CellTally& t,
                         ClassCounts& counts) {
    size_t done = 0;
    while (done + kSimd128Step <= n) {
        MakeRoom(t, counts);
        const size_t steps = std::min((n - done) / kSimd128Step, size_t(kFlushEvery - t.pending));
        for (size_t i = 0; i < steps; i++, done += kSimd128Step) {
            StepClasses(wasm_v128_load(a + done), t.rows[0]);
            StepClasses(wasm_v128_load(b + done), t.rows[1]);
        }
        t.pending += int(steps);
    }
    if (done < n) {
        MakeRoom(t, counts);
        unsigned char last[2][kSimd128Step] = {};
        memcpy(last[0], a + done, n - done);
        memcpy(last[1], b + done, n - done);
        StepClasses(wasm_v128_load(last[0]), t.rows[0]);
        StepClasses(wasm_v128_load(last[1]), t.rows[1]);
        t.pending++;
    }
}

// A cell is a few steps wide (512 pixels of a 4096-pixel row): its counters go on from row to
// row, since summing them at the end of each row cost as much as the counting. The band's rows
// are counted two at a time, one from each half; with an odd number, the last is counted twice,
// as a pair with itself, and half of that is added.
void CountCellsSimd128(const unsigned char* classes, const int* bounds, size_t cells, size_t rows,
                       size_t stride, ClassCounts* counts) {
    std::vector<CellTally> tallies(cells);
    for (CellTally& t : tallies)
        ClearTally(t);
    const size_t half = rows / 2;
    const unsigned char* second = classes + half * stride;
    for (size_t r = 0; r < half; r++, classes += stride, second += stride)
        for (size_t i = 0; i < cells; i++)
            CountRowPairSimd128(classes + bounds[i], second + bounds[i],
                                size_t(bounds[i + 1] - bounds[i]), tallies[i], counts[i]);
    for (size_t i = 0; i < cells; i++)
        FlushCell(tallies[i], counts[i]);
    if (rows % 2 == 0) return;
    for (size_t i = 0; i < cells; i++) {
        const unsigned char* row = second + bounds[i];
        ClassCounts twice;
        CountRowPairSimd128(row, row, size_t(bounds[i + 1] - bounds[i]), tallies[i], twice);
        FlushCell(tallies[i], twice);
        counts[i] += ClassCounts{twice.white / 2, twice.red / 2, twice.green / 2, twice.blue / 2};
    }
}
#endif

} // namespace

PixelClass ClassOf(unsigned r, unsigned g, unsigned b) {
    return PixelClass(Rank(r, g, b));
}

void ClassifyPixels(const unsigned char* rgb, size_t n, unsigned char* classes) {
#ifdef CPU_PATHS_SIMD128
    if (ChosenCpuPath() == kPathSimd128) {
        ClassifySimd128(rgb, n, classes);
        return;
    }
#endif
    ClassifyPortable(rgb, n, classes);
}

void CountClassBytes(const unsigned char* classes, const int* bounds, size_t cells, size_t rows,
                     size_t stride, ClassCounts* counts) {
#ifdef CPU_PATHS_SIMD128
    if (ChosenCpuPath() == kPathSimd128) {
        CountCellsSimd128(classes, bounds, cells, rows, stride, counts);
        return;
    }
#endif
    for (size_t r = 0; r < rows; r++, classes += stride)
        for (size_t i = 0; i < cells; i++)
            CountBytesPortable(classes + bounds[i], size_t(bounds[i + 1] - bounds[i]), counts[i]);
}

void CountClassesWith(CpuPath path, const unsigned char* rgb, size_t n, ClassCounts& counts,
                      const unsigned char* end) {
    if (end == nullptr) end = rgb + 3 * n;
    switch (path) {
#ifdef CPU_PATHS_X86
    case kPathSsse3:
        CountSsse3(rgb, n, counts);
        break;
    case kPathAvx2:
        CountAvx2(rgb, n, end, counts);
        break;
    case kPathAvx512:
        CountAvx512(rgb, n, end, counts);
        break;
#endif
#ifdef CPU_PATHS_NEON
    case kPathNeon:
        CountNeon(rgb, n, counts);
        break;
#endif
#ifdef CPU_PATHS_SIMD128
    case kPathSimd128:
        CountSimd128(rgb, n, counts);
        break;
#endif
    default:
        CountPortable(rgb, n, counts);
        break;
    }
}

void CountClasses(const unsigned char* rgb, size_t n, ClassCounts& counts,
                  const unsigned char* end) {
    CountClassesWith(ChosenCpuPath(), rgb, n, counts, end);
}
