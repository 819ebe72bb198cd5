// What the vector loops that take the luminance share, the class count's and the luminance
// sums': on x86, their prefetching, and on AVX-512 their step and the byte permutations that lay
// 32 pixels of 96 bytes (at offset 0 of two registers, or 32 of the next two) as (R, G) pairs and
// as (B, 0) pairs for 16-bit multiply-adds; on NEON, the L of 16 pixels in two widening
// multiply-accumulate chains.
#ifndef LUMINANCELANES_H
#define LUMINANCELANES_H

#include "CpuPaths.h"

#include <cstddef>
#include <cstdint>

#ifdef CPU_PATHS_X86
#include <immintrin.h>

// Prefetching this far ahead hides the memory's latency, which the hardware prefetcher alone
// leaves exposed on some CPUs (an Intel Xeon ran the class count at 40 % of its in-cache speed).
// A row's prefetches run on into the next rows, but never past `end`, the end of the pixel array:
// a pointer formed beyond it would be undefined.
const size_t kPrefetchAhead = 4096;

inline void PrefetchWithin(const unsigned char* at, size_t ahead, const unsigned char* end) {
    if (size_t(end - at) > kPrefetchAhead + ahead)
        _mm_prefetch(reinterpret_cast<const char*>(at + kPrefetchAhead + ahead), _MM_HINT_T0);
}

const int kAvx512Step = 64; // pixels a step of the AVX-512 loops: 192 bytes in three registers

struct PixelPairs {
    alignas(64) unsigned char rg[2][64];
    alignas(64) unsigned char b[2][64];
    PixelPairs() {
        for (int half = 0; half < 2; half++)
            for (int j = 0; j < 64; j++) {
                int at = 3 * (j / 2) + 32 * half;
                rg[half][j] = static_cast<unsigned char>(at + j % 2);
                b[half][j] = static_cast<unsigned char>(j % 2 == 0 ? at + 2 : 0);
            }
    }
};
inline const PixelPairs kPairs;                   // one table for every file
const uint64_t kEvenBits = 0x5555555555555555ull; // the (B, 0) pairs' B bytes

// What the AVX-512 loops need of the CPU beyond AVX-512: VBMI's byte permutations, and for the
// class count BMI2's bit extraction and population counts.
#define LUMINANCELANES_AVX512 "avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt"
#endif

#ifdef CPU_PATHS_NEON
#include <arm_neon.h>

// The L of the 16 pixels `p`, split into R, G and B as VLD3 loads them: pixels 0-7 in `lo`, 8-15
// in `hi`. Only intrinsics that 32-bit ARM has too; on ARM64 the compiler fuses the halves'
// widening multiplies into UMULL2 and UMLAL2 all the same.
NEON_TARGET inline void LuminanceNeon(const uint8x16x3_t& p, uint16x8_t& lo, uint16x8_t& hi) {
    lo = vmull_u8(vget_low_u8(p.val[0]), vdup_n_u8(30));
    hi = vmull_u8(vget_high_u8(p.val[0]), vdup_n_u8(30));
    lo = vmlal_u8(lo, vget_low_u8(p.val[1]), vdup_n_u8(59));
    hi = vmlal_u8(hi, vget_high_u8(p.val[1]), vdup_n_u8(59));
    lo = vmlal_u8(lo, vget_low_u8(p.val[2]), vdup_n_u8(11));
    hi = vmlal_u8(hi, vget_high_u8(p.val[2]), vdup_n_u8(11));
}
#endif

#endif
