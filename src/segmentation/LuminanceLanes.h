// What the vector loops that take the luminance share, the class count's and the luminance
// sums': on AVX-512, the byte permutations that lay 32 pixels of 96 bytes (at offset 0 of two
// registers, or 32 of the next two) as (R, G) pairs and as (B, 0) pairs for 16-bit
// multiply-adds; on NEON, the L of 16 pixels in two widening multiply-accumulate chains.
#ifndef LUMINANCELANES_H
#define LUMINANCELANES_H

#include "CpuPaths.h"

#include <cstdint>

#ifdef CPU_PATHS_X86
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
const PixelPairs kPairs;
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
