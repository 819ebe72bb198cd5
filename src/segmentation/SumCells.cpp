// The luminance sums of a row of cells on each path. The vector loops keep each cell's sums in
// lanes while its rows go by, and add the lanes up once, at its end: the least and greatest L in
// 16-bit lanes, L^2 in 64-bit lanes, and sums that could wrap (the components in 16-bit lanes; on
// AVX2 L in 32-bit lanes, on SIMD128 B) added up every 64 steps; each row's loop works on a copy
// of the cell's lanes, which stays in registers. The sum of
// L is 30 R + 59 G + 11 B over the components' sums, so of L's sum and the three components' any
// three give the fourth, and each path keeps the three it gets most cheaply. A row's last pixels,
// fewer than a step, are copied out into a step of their own twice: after black pixels for the
// sums (black adds nothing to them), and after copies of their first pixel for the least and
// greatest L (which copies cannot change). Each path writes its loops out, as the class count's
// do: a loop shared as a template would be built without the instruction set's target.
#include "SumCells.h"

#include "LuminanceLanes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef CPU_PATHS_X86
#include <immintrin.h>
#endif
#ifdef CPU_PATHS_NEON
#include <arm_neon.h>
#endif
#ifdef CPU_PATHS_SIMD128
#include <wasm_simd128.h>
#endif

namespace {

#if defined(CPU_PATHS_X86) || defined(CPU_PATHS_NEON) || defined(CPU_PATHS_SIMD128)
// Steps between flushes of the components' 16-bit sums: a lane gains at most 4 x 255 a step, so
// 64 steps stay under 2^16 (under 2^15 on AVX-512, whose lanes gain 2 x 255).
const int kFlushSteps = 64;
const int kMostStep = 64; // pixels in the widest step

// The last `m` pixels of a row, fewer than a step of `step`, in a step's bytes twice.
struct Tail {
    unsigned char black[3 * kMostStep] = {};
    unsigned char repeated[3 * kMostStep];
    Tail(const unsigned char* rgb, size_t m, size_t step) {
        memcpy(black, rgb, 3 * m);
        memcpy(repeated, rgb, 3 * m);
        for (size_t i = m; i < step; i++)
            memcpy(repeated + 3 * i, rgb, 3);
    }
};

// A cell's sums as the vector loops leave them, its least and greatest L still lane by lane,
// added into `sums`: its green is the rest of its sum of L.
void AddCell(uint64_t red, uint64_t blue, uint64_t sum, uint64_t squares, const uint16_t* least,
             const uint16_t* most, size_t lanes, LuminanceSums& sums) {
    LuminanceSums cell;
    cell.red = red;
    cell.blue = blue;
    cell.sum = sum;
    cell.green = (sum - 30 * red - 11 * blue) / 59;
    cell.squares = squares;
    cell.least = *std::min_element(least, least + lanes);
    cell.most = *std::max_element(most, most + lanes);
    sums += cell;
}
#endif

void SumCellsPortable(const unsigned char* rgb, const int* bounds, size_t cells, size_t rows,
                      size_t stride, LuminanceSums* sums) {
    for (size_t r = 0; r < rows; r++, rgb += stride)
        for (size_t i = 0; i < cells; i++)
            sums[i].AddRow(rgb + 3 * size_t(bounds[i]), size_t(bounds[i + 1] - bounds[i]));
}

#ifdef CPU_PATHS_X86
// The byte after the last cell's last pixel, beyond which no pointer may be formed.
const unsigned char* EndOf(const unsigned char* rgb, const int* bounds, size_t cells, size_t rows,
                           size_t stride) {
    return rows == 0 ? rgb : rgb + (rows - 1) * stride + 3 * size_t(bounds[cells]);
}

const int kAvx2Step = 32; // pixels: four registers of eight, four in each 128-bit half

// Lays out the four pixels of each 128-bit half as R, G, B, 0 in its 32-bit lanes. The low half
// is loaded at a group's first byte, the high half 8 bytes on, so that no load reads past the
// group's 24 bytes.
struct Spread {
    alignas(32) signed char mask[32];
    Spread() {
        for (int i = 0; i < 32; i++) {
            const int half = i / 16, pixel = i % 16 / 4, c = i % 4;
            mask[i] = static_cast<signed char>(c == 3 ? -1 : 4 * half + 3 * pixel + c);
        }
    }
};
const Spread kSpread;

// Aligned by hand: built without AVX, GCC aligns 256-bit vectors by 16 bytes only.
struct alignas(32) Avx2Tally {
    __m256i least, most;     // L, 16-bit lanes
    __m256i redBlue;         // R and B in alternate 16-bit lanes, since the last flush
    __m256i luminance;       // L, 32-bit lanes, since the last flush
    __m256i squares;         // L^2, 64-bit lanes
    int steps;               // since the last flush
    uint64_t red, blue, sum; // flushed
};

__attribute__((target("avx2"))) void ClearAvx2(Avx2Tally& t) {
    t.least = _mm256_set1_epi16(-1);
    t.most = t.redBlue = t.luminance = t.squares = _mm256_setzero_si256();
    t.steps = 0;
    t.red = t.blue = t.sum = 0;
}

// 32 pixels: a byte shuffle a register spreads its pixels, one multiply-add pair gives L in
// 32-bit lanes, another R and B; L packs into 16-bit lanes, where it squares in pairs. The sum of
// L is kept here, since the step has no green of its own.
__attribute__((target("avx2"), always_inline)) inline void
StepAvx2(const unsigned char* rgb, Avx2Tally& t, bool sums, bool extremes) {
    const __m256i spread = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.mask));
    const __m256i weights = _mm256_set1_epi32(11 << 16 | 59 << 8 | 30);
    const __m256i redAndBlue = _mm256_set1_epi32(1 << 16 | 1);
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i l[4];
#pragma GCC unroll 4
    for (int g = 0; g < 4; g++) {
        const __m128i* low = reinterpret_cast<const __m128i*>(rgb + 24 * g);
        const __m128i* high = reinterpret_cast<const __m128i*>(rgb + 24 * g + 8);
        __m256i px = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(low)),
                                    _mm_loadu_si128(high), 1),
            spread);
        if (sums) t.redBlue = _mm256_add_epi16(t.redBlue, _mm256_maddubs_epi16(px, redAndBlue));
        l[g] = _mm256_madd_epi16(_mm256_maddubs_epi16(px, weights), ones);
    }
    const __m256i a = _mm256_packus_epi32(l[0], l[1]), b = _mm256_packus_epi32(l[2], l[3]);
    if (extremes) {
        t.least = _mm256_min_epu16(t.least, _mm256_min_epu16(a, b));
        t.most = _mm256_max_epu16(t.most, _mm256_max_epu16(a, b));
    }
    if (sums) {
        t.luminance = _mm256_add_epi32(t.luminance, _mm256_add_epi32(_mm256_add_epi32(l[0], l[1]),
                                                                     _mm256_add_epi32(l[2], l[3])));
        // Two pairs of L^2 sum to under 2^32.
        const __m256i squares = _mm256_add_epi32(_mm256_madd_epi16(a, a), _mm256_madd_epi16(b, b));
        const __m256i zero = _mm256_setzero_si256();
        t.squares = _mm256_add_epi64(t.squares, _mm256_unpacklo_epi32(squares, zero));
        t.squares = _mm256_add_epi64(t.squares, _mm256_unpackhi_epi32(squares, zero));
    }
}

__attribute__((target("avx2"), always_inline)) inline void FlushAvx2(Avx2Tally& t) {
    const __m256i zero = _mm256_setzero_si256();
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes),
                       _mm256_add_epi32(_mm256_unpacklo_epi16(t.redBlue, zero),
                                        _mm256_unpackhi_epi16(t.redBlue, zero)));
    for (int i = 0; i < 8; i += 2) {
        t.red += lanes[i];
        t.blue += lanes[i + 1];
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), t.luminance);
    for (uint32_t l : lanes)
        t.sum += l;
    t.redBlue = t.luminance = zero;
    t.steps = 0;
}

__attribute__((target("avx2"))) void SumRowAvx2(const unsigned char* rgb, size_t n,
                                                const unsigned char* end, Avx2Tally& cell) {
    Avx2Tally t = cell;
    size_t done = 0;
    for (; done + kAvx2Step <= n; done += kAvx2Step, rgb += 3 * kAvx2Step) {
        for (size_t line = 0; line < 3 * kAvx2Step; line += 64)
            PrefetchWithin(rgb, line, end);
        StepAvx2(rgb, t, true, true);
        if (++t.steps == kFlushSteps) FlushAvx2(t);
    }
    if (done < n) {
        const Tail tail(rgb, n - done, kAvx2Step);
        StepAvx2(tail.black, t, true, false);
        StepAvx2(tail.repeated, t, false, true);
        if (++t.steps == kFlushSteps) FlushAvx2(t);
    }
    cell = t;
}

__attribute__((target("avx2"))) void FinishAvx2(Avx2Tally& t, LuminanceSums& sums) {
    FlushAvx2(t);
    alignas(32) uint64_t squares[4];
    alignas(32) uint16_t least[16], most[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(squares), t.squares);
    _mm256_store_si256(reinterpret_cast<__m256i*>(least), t.least);
    _mm256_store_si256(reinterpret_cast<__m256i*>(most), t.most);
    AddCell(t.red, t.blue, t.sum, squares[0] + squares[1] + squares[2] + squares[3], least, most,
            16, sums);
}

struct alignas(64) Avx512Tally {
    __m512i least, most;      // L, 16-bit lanes
    __m512i red, blue;        // 16-bit lanes, since the last flush
    __m512i redGreen;         // R + G, 64-bit lanes
    __m512i squares;          // L^2, 64-bit lanes
    int steps;                // since the last flush
    uint64_t redSum, blueSum; // flushed
};

__attribute__((target(LUMINANCELANES_AVX512))) void ClearAvx512(Avx512Tally& t) {
    t.least = _mm512_set1_epi16(-1);
    t.most = t.red = t.blue = t.redGreen = t.squares = _mm512_setzero_si512();
    t.steps = 0;
    t.redSum = t.blueSum = 0;
}

// 64 pixels: byte permutations lay each half out as (R, G) and (B, 0) pairs, whose multiply-adds
// give L in 16-bit lanes, R and G apart, and B as it lies.
__attribute__((target(LUMINANCELANES_AVX512), always_inline)) inline void
StepAvx512(const unsigned char* rgb, Avx512Tally& t, bool sums, bool extremes) {
    const __m512i luminance = _mm512_set1_epi16(59 << 8 | 30);
    const __m512i blue11 = _mm512_set1_epi16(11);
    const __m512i redOnly = _mm512_set1_epi16(1);
    const __m512i bytes[3] = {_mm512_loadu_si512(rgb), _mm512_loadu_si512(rgb + 64),
                              _mm512_loadu_si512(rgb + 128)};
    __m512i l[2];
    for (int half = 0; half < 2; half++) {
        const __m512i lo = bytes[half], hi = bytes[half + 1];
        const __m512i rg = _mm512_permutex2var_epi8(lo, _mm512_load_si512(kPairs.rg[half]), hi);
        const __m512i b = _mm512_maskz_permutex2var_epi8(__mmask64(kEvenBits), lo,
                                                         _mm512_load_si512(kPairs.b[half]), hi);
        l[half] =
            _mm512_add_epi16(_mm512_maddubs_epi16(rg, luminance), _mm512_maddubs_epi16(b, blue11));
        if (sums) {
            t.red = _mm512_add_epi16(t.red, _mm512_maddubs_epi16(rg, redOnly));
            t.redGreen = _mm512_add_epi64(t.redGreen, _mm512_sad_epu8(rg, _mm512_setzero_si512()));
            t.blue = _mm512_add_epi16(t.blue, b);
        }
    }
    if (extremes) {
        t.least = _mm512_min_epu16(t.least, _mm512_min_epu16(l[0], l[1]));
        t.most = _mm512_max_epu16(t.most, _mm512_max_epu16(l[0], l[1]));
    }
    if (sums) {
        // Two pairs of L^2 sum to under 2^32.
        const __m512i squares =
            _mm512_add_epi32(_mm512_madd_epi16(l[0], l[0]), _mm512_madd_epi16(l[1], l[1]));
        // Masked forms with every lane kept: GCC 12 warns of the plain forms' undefined inputs.
        const __mmask8 every = 0xff;
        t.squares = _mm512_add_epi64(t.squares, _mm512_maskz_srli_epi64(every, squares, 32));
        t.squares = _mm512_add_epi64(
            t.squares, _mm512_maskz_and_epi64(every, squares, _mm512_set1_epi64(0xffffffff)));
    }
}

// The sum of a register's 16-bit lanes, each under 2^15.
__attribute__((target(LUMINANCELANES_AVX512), always_inline)) inline uint64_t Sum16(__m512i v) {
    alignas(64) uint32_t lanes[16];
    _mm512_store_si512(lanes, _mm512_madd_epi16(v, _mm512_set1_epi16(1)));
    uint64_t sum = 0;
    for (uint32_t l : lanes)
        sum += l;
    return sum;
}

__attribute__((target(LUMINANCELANES_AVX512), always_inline)) inline void
FlushAvx512(Avx512Tally& t) {
    t.redSum += Sum16(t.red);
    t.blueSum += Sum16(t.blue);
    t.red = t.blue = _mm512_setzero_si512();
    t.steps = 0;
}

__attribute__((target(LUMINANCELANES_AVX512))) void
SumRowAvx512(const unsigned char* rgb, size_t n, const unsigned char* end, Avx512Tally& cell) {
    Avx512Tally t = cell;
    size_t done = 0;
    for (; done + kAvx512Step <= n; done += kAvx512Step, rgb += 3 * kAvx512Step) {
        for (size_t line = 0; line < 3 * kAvx512Step; line += 64)
            PrefetchWithin(rgb, line, end);
        StepAvx512(rgb, t, true, true);
        if (++t.steps == kFlushSteps) FlushAvx512(t);
    }
    if (done < n) {
        const Tail tail(rgb, n - done, kAvx512Step);
        StepAvx512(tail.black, t, true, false);
        StepAvx512(tail.repeated, t, false, true);
        if (++t.steps == kFlushSteps) FlushAvx512(t);
    }
    cell = t;
}

__attribute__((target(LUMINANCELANES_AVX512))) void FinishAvx512(Avx512Tally& t,
                                                                 LuminanceSums& sums) {
    FlushAvx512(t);
    alignas(64) uint64_t squares[8], redGreen[8];
    alignas(64) uint16_t least[32], most[32];
    _mm512_store_si512(squares, t.squares);
    _mm512_store_si512(redGreen, t.redGreen);
    _mm512_store_si512(least, t.least);
    _mm512_store_si512(most, t.most);
    uint64_t square = 0, green = 0;
    for (int i = 0; i < 8; i++) {
        square += squares[i];
        green += redGreen[i];
    }
    green -= t.redSum;
    AddCell(t.redSum, t.blueSum, 30 * t.redSum + 59 * green + 11 * t.blueSum, square, least, most,
            32, sums);
}

__attribute__((target(LUMINANCELANES_AVX512))) void SumCellsAvx512(const unsigned char* rgb,
                                                                   const int* bounds, size_t cells,
                                                                   size_t rows, size_t stride,
                                                                   LuminanceSums* sums) {
    std::vector<Avx512Tally> tallies(cells);
    for (Avx512Tally& t : tallies)
        ClearAvx512(t);
    const unsigned char* end = EndOf(rgb, bounds, cells, rows, stride);
    for (size_t r = 0; r < rows; r++, rgb += stride)
        for (size_t i = 0; i < cells; i++)
            SumRowAvx512(rgb + 3 * size_t(bounds[i]), size_t(bounds[i + 1] - bounds[i]), end,
                         tallies[i]);
    for (size_t i = 0; i < cells; i++)
        if (rows > 0 && bounds[i + 1] > bounds[i]) FinishAvx512(tallies[i], sums[i]);
}

__attribute__((target("avx2"))) void SumCellsAvx2(const unsigned char* rgb, const int* bounds,
                                                  size_t cells, size_t rows, size_t stride,
                                                  LuminanceSums* sums) {
    std::vector<Avx2Tally> tallies(cells);
    for (Avx2Tally& t : tallies)
        ClearAvx2(t);
    const unsigned char* end = EndOf(rgb, bounds, cells, rows, stride);
    for (size_t r = 0; r < rows; r++, rgb += stride)
        for (size_t i = 0; i < cells; i++)
            SumRowAvx2(rgb + 3 * size_t(bounds[i]), size_t(bounds[i + 1] - bounds[i]), end,
                       tallies[i]);
    for (size_t i = 0; i < cells; i++)
        if (rows > 0 && bounds[i + 1] > bounds[i]) FinishAvx2(tallies[i], sums[i]);
}
#endif

#ifdef CPU_PATHS_NEON
const int kNeonStep = 16; // pixels: VLD3 splits 48 bytes into R, G and B

struct NeonTally {
    uint16x8_t least, most;             // L
    uint16x8_t red, green, blue;        // pairs of components, since the last flush
    uint64x2_t squares;                 // L^2
    int steps;                          // since the last flush
    uint64_t redSum, greenSum, blueSum; // flushed
};

NEON_TARGET void ClearNeon(NeonTally& t) {
    t.least = vdupq_n_u16(0xffff);
    t.most = t.red = t.green = t.blue = vdupq_n_u16(0);
    t.squares = vdupq_n_u64(0);
    t.steps = 0;
    t.redSum = t.greenSum = t.blueSum = 0;
}

// Only intrinsics that 32-bit ARM has too.
// 16 pixels: the channels come apart as they are loaded, L is two widening multiply-accumulate
// chains, and its squares widen twice, to 32 bits as they are taken and to 64 as they are added.
NEON_TARGET inline void StepNeon(const unsigned char* rgb, NeonTally& t, bool sums, bool extremes) {
    const uint8x16x3_t p = vld3q_u8(rgb);
    uint16x8_t lo, hi;
    LuminanceNeon(p, lo, hi);
    if (extremes) {
        t.least = vminq_u16(t.least, vminq_u16(lo, hi));
        t.most = vmaxq_u16(t.most, vmaxq_u16(lo, hi));
    }
    if (sums) {
        t.red = vpadalq_u8(t.red, p.val[0]);
        t.green = vpadalq_u8(t.green, p.val[1]);
        t.blue = vpadalq_u8(t.blue, p.val[2]);
        // Two L^2 sum to under 2^31.
        uint32x4_t low = vmull_u16(vget_low_u16(lo), vget_low_u16(lo));
        low = vmlal_u16(low, vget_high_u16(lo), vget_high_u16(lo));
        uint32x4_t high = vmull_u16(vget_low_u16(hi), vget_low_u16(hi));
        high = vmlal_u16(high, vget_high_u16(hi), vget_high_u16(hi));
        t.squares = vpadalq_u32(vpadalq_u32(t.squares, low), high);
    }
}

NEON_TARGET uint64_t SumLanes(uint16x8_t v) {
    const uint64x2_t s = vpaddlq_u32(vpaddlq_u16(v));
    return vgetq_lane_u64(s, 0) + vgetq_lane_u64(s, 1);
}

NEON_TARGET inline void FlushNeon(NeonTally& t) {
    t.redSum += SumLanes(t.red);
    t.greenSum += SumLanes(t.green);
    t.blueSum += SumLanes(t.blue);
    t.red = t.green = t.blue = vdupq_n_u16(0);
    t.steps = 0;
}

NEON_TARGET void SumRowNeon(const unsigned char* rgb, size_t n, NeonTally& cell) {
    NeonTally t = cell;
    size_t done = 0;
    for (; done + kNeonStep <= n; done += kNeonStep, rgb += 3 * kNeonStep) {
        StepNeon(rgb, t, true, true);
        if (++t.steps == kFlushSteps) FlushNeon(t);
    }
    if (done < n) {
        const Tail tail(rgb, n - done, kNeonStep);
        StepNeon(tail.black, t, true, false);
        StepNeon(tail.repeated, t, false, true);
        if (++t.steps == kFlushSteps) FlushNeon(t);
    }
    cell = t;
}

NEON_TARGET void FinishNeon(NeonTally& t, LuminanceSums& sums) {
    FlushNeon(t);
    uint16_t least[8], most[8];
    vst1q_u16(least, t.least);
    vst1q_u16(most, t.most);
    AddCell(t.redSum, t.blueSum, 30 * t.redSum + 59 * t.greenSum + 11 * t.blueSum,
            vgetq_lane_u64(t.squares, 0) + vgetq_lane_u64(t.squares, 1), least, most, 8, sums);
}

NEON_TARGET void SumCellsNeon(const unsigned char* rgb, const int* bounds, size_t cells,
                              size_t rows, size_t stride, LuminanceSums* sums) {
    std::vector<NeonTally> tallies(cells);
    for (NeonTally& t : tallies)
        ClearNeon(t);
    for (size_t r = 0; r < rows; r++, rgb += stride)
        for (size_t i = 0; i < cells; i++)
            SumRowNeon(rgb + 3 * size_t(bounds[i]), size_t(bounds[i + 1] - bounds[i]), tallies[i]);
    for (size_t i = 0; i < cells; i++)
        if (rows > 0 && bounds[i + 1] > bounds[i]) FinishNeon(tallies[i], sums[i]);
}
#endif

#ifdef CPU_PATHS_SIMD128
const int kSimd128Step = 16; // pixels: four registers of four

// Byte swizzles by constant lanes (engines make each one x86 PSHUFB; a lane of -128 is zero)
// that lay out the four pixels from byte `at` of a register as R and G in alternate 16-bit lanes,
// and as B in 16-bit lanes each followed by a zero lane. The last of a step's four registers is
// loaded 4 bytes back, so as not to read past the step, and its pixels start at its byte 4.
#define SUMCELLS_RED_GREEN(at)                                                                     \
    wasm_i8x16_const(at, -128, at + 1, -128, at + 3, -128, at + 4, -128, at + 6, -128, at + 7,     \
                     -128, at + 9, -128, at + 10, -128)
#define SUMCELLS_BLUE(at)                                                                          \
    wasm_i8x16_const(at + 2, -128, -128, -128, at + 5, -128, -128, -128, at + 8, -128, -128, -128, \
                     at + 11, -128, -128, -128)

struct Simd128Tally {
    v128_t least, most;                 // L, 16-bit lanes
    v128_t redGreen;                    // R and G in alternate 16-bit lanes, since the last flush
    v128_t blue;                        // B, 32-bit lanes, since the last flush
    v128_t squares;                     // L^2, 64-bit lanes
    int steps;                          // since the last flush
    uint64_t redSum, greenSum, blueSum; // flushed
};

void ClearSimd128(Simd128Tally& t) {
    t.least = wasm_i16x8_splat(-1);
    t.most = t.redGreen = t.blue = t.squares = wasm_i64x2_splat(0);
    t.steps = 0;
    t.redSum = t.greenSum = t.blueSum = 0;
}

// 16 pixels: two swizzles a register lay them out for two 16-bit dot products, which give L in
// 32-bit lanes; L narrows to 16-bit lanes, where it squares in pairs.
inline void StepSimd128(const unsigned char* rgb, Simd128Tally& t, bool sums, bool extremes) {
    const v128_t redGreenWeights = wasm_i32x4_splat(59 << 16 | 30);
    const v128_t blueWeights = wasm_i32x4_splat(11);
    v128_t l[4];
    for (int k = 0; k < 4; k++) {
        const v128_t px = wasm_v128_load(rgb + (k < 3 ? 12 * k : 32));
        const v128_t rg =
            wasm_i8x16_swizzle(px, k < 3 ? SUMCELLS_RED_GREEN(0) : SUMCELLS_RED_GREEN(4));
        const v128_t b = wasm_i8x16_swizzle(px, k < 3 ? SUMCELLS_BLUE(0) : SUMCELLS_BLUE(4));
        l[k] = wasm_i32x4_add(wasm_i32x4_dot_i16x8(rg, redGreenWeights),
                              wasm_i32x4_dot_i16x8(b, blueWeights));
        if (sums) {
            t.redGreen = wasm_i16x8_add(t.redGreen, rg);
            t.blue = wasm_i32x4_add(t.blue, b);
        }
    }
    const v128_t a = wasm_u16x8_narrow_i32x4(l[0], l[1]), b = wasm_u16x8_narrow_i32x4(l[2], l[3]);
    if (extremes) {
        t.least = wasm_u16x8_min(t.least, wasm_u16x8_min(a, b));
        t.most = wasm_u16x8_max(t.most, wasm_u16x8_max(a, b));
    }
    if (sums) {
        // Two pairs of L^2 sum to under 2^32.
        const v128_t squares =
            wasm_i32x4_add(wasm_i32x4_dot_i16x8(a, a), wasm_i32x4_dot_i16x8(b, b));
        t.squares = wasm_i64x2_add(t.squares, wasm_u64x2_extend_low_u32x4(squares));
        t.squares = wasm_i64x2_add(t.squares, wasm_u64x2_extend_high_u32x4(squares));
    }
}

inline void FlushSimd128(Simd128Tally& t) {
    const v128_t redGreen = wasm_i32x4_add(wasm_u32x4_extend_low_u16x8(t.redGreen),
                                           wasm_u32x4_extend_high_u16x8(t.redGreen));
    t.redSum +=
        uint64_t(wasm_u32x4_extract_lane(redGreen, 0)) + wasm_u32x4_extract_lane(redGreen, 2);
    t.greenSum +=
        uint64_t(wasm_u32x4_extract_lane(redGreen, 1)) + wasm_u32x4_extract_lane(redGreen, 3);
    t.blueSum += uint64_t(wasm_u32x4_extract_lane(t.blue, 0)) + wasm_u32x4_extract_lane(t.blue, 1) +
                 wasm_u32x4_extract_lane(t.blue, 2) + wasm_u32x4_extract_lane(t.blue, 3);
    t.redGreen = t.blue = wasm_i64x2_splat(0);
    t.steps = 0;
}

void SumRowSimd128(const unsigned char* rgb, size_t n, Simd128Tally& cell) {
    Simd128Tally t = cell;
    size_t done = 0;
    for (; done + kSimd128Step <= n; done += kSimd128Step, rgb += 3 * kSimd128Step) {
        StepSimd128(rgb, t, true, true);
        if (++t.steps == kFlushSteps) FlushSimd128(t);
    }
    if (done < n) {
        const Tail tail(rgb, n - done, kSimd128Step);
        StepSimd128(tail.black, t, true, false);
        StepSimd128(tail.repeated, t, false, true);
        if (++t.steps == kFlushSteps) FlushSimd128(t);
    }
    cell = t;
}

void FinishSimd128(Simd128Tally& t, LuminanceSums& sums) {
    FlushSimd128(t);
    alignas(16) uint16_t least[8], most[8];
    wasm_v128_store(least, t.least);
    wasm_v128_store(most, t.most);
    AddCell(t.redSum, t.blueSum, 30 * t.redSum + 59 * t.greenSum + 11 * t.blueSum,
            wasm_u64x2_extract_lane(t.squares, 0) + wasm_u64x2_extract_lane(t.squares, 1), least,
            most, 8, sums);
}

void SumCellsSimd128(const unsigned char* rgb, const int* bounds, size_t cells, size_t rows,
                     size_t stride, LuminanceSums* sums) {
    std::vector<Simd128Tally> tallies(cells);
    for (Simd128Tally& t : tallies)
        ClearSimd128(t);
    for (size_t r = 0; r < rows; r++, rgb += stride)
        for (size_t i = 0; i < cells; i++)
            SumRowSimd128(rgb + 3 * size_t(bounds[i]), size_t(bounds[i + 1] - bounds[i]),
                          tallies[i]);
    for (size_t i = 0; i < cells; i++)
        if (rows > 0 && bounds[i + 1] > bounds[i]) FinishSimd128(tallies[i], sums[i]);
}
#endif

} // namespace

void SumCellsWith(CpuPath path, const unsigned char* rgb, const int* bounds, size_t cells,
                  size_t rows, size_t stride, LuminanceSums* sums) {
    switch (path) {
#ifdef CPU_PATHS_X86
    case kPathAvx2:
        SumCellsAvx2(rgb, bounds, cells, rows, stride, sums);
        break;
    case kPathAvx512:
        SumCellsAvx512(rgb, bounds, cells, rows, stride, sums);
        break;
#endif
#ifdef CPU_PATHS_NEON
    case kPathNeon:
        SumCellsNeon(rgb, bounds, cells, rows, stride, sums);
        break;
#endif
#ifdef CPU_PATHS_SIMD128
    case kPathSimd128:
        SumCellsSimd128(rgb, bounds, cells, rows, stride, sums);
        break;
#endif
    default:
        SumCellsPortable(rgb, bounds, cells, rows, stride, sums);
        break;
    }
}

void SumCells(const unsigned char* rgb, const int* bounds, size_t cells, size_t rows, size_t stride,
              LuminanceSums* sums) {
    SumCellsWith(ChosenCpuPath(), rgb, bounds, cells, rows, stride, sums);
}
