// The luminance sums of a row of grid cells, read from the picture's RGB bytes: the rule lab's
// one pass over the pixels for the tests of uniformity and the mean colours. Like the class count
// (PixelClasses.h) it has vector versions, chosen at run time by what the CPU has (CpuPaths.h):
// AVX-512 (with VBMI) and AVX2 on x86-64, NEON on ARM, SIMD128 in WebAssembly built for it, and
// LuminanceSums::AddRow for the rest (and for SSSE3 CPUs).
#ifndef SUMCELLS_H
#define SUMCELLS_H

#include "CpuPaths.h"
#include "Uniformity.h"

#include <cstddef>

// Adds a row of cells' pixels to their sums, as CountClassBytes does with classes: cell `i` is
// columns `bounds[i]` to `bounds[i + 1]` (not included) of `rows` rows, each `stride` bytes
// after the one before, from `rgb` (three bytes a pixel), and is added to `sums[i]`. The bytes
// are read in memory order and never past the last cell's last pixel.
void SumCells(const unsigned char* rgb, const int* bounds, size_t cells, size_t rows, size_t stride,
              LuminanceSums* sums);

// The same on `path`, which must run on this CPU.
void SumCellsWith(CpuPath path, const unsigned char* rgb, const int* bounds, size_t cells,
                  size_t rows, size_t stride, LuminanceSums* sums);

#endif
