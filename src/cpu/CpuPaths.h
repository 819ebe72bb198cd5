// The vector instruction sets that the program's inner loops have versions for, and the one
// place where the program asks the CPU which of them it runs. Three loops have versions: the
// reader's row shuffle (SSSE3 and SIMD128), the segmentation's class count (every path) and the
// rule lab's luminance sums (every path but SSSE3). All take the path chosen here: the fastest
// this CPU (or WebAssembly engine) runs, unless a test or the benchmark forces another.
#ifndef CPUPATHS_H
#define CPUPATHS_H

// Which versions this build has. The x86 ones use 64-bit instructions (popcnt, pext, 64-bit lane
// moves): x86-64 only; a 32-bit x86 build counts with the portable loop. Every ARM64 CPU has
// NEON; Debian's 32-bit ARM baseline does not promise it (a Raspberry Pi 1 lacks it), so there
// the NEON loop is built for it alone and taken only when the kernel says the CPU has it.
#if defined(__x86_64__)
#define CPU_PATHS_X86 1
#endif
#if defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP))
#define CPU_PATHS_NEON 1
#endif
// What a NEON loop is built with: on 32-bit ARM, NEON for that loop alone (CpuPathRuns says
// whether this CPU has it); ARM64 has it everywhere.
#if defined(CPU_PATHS_NEON) && !defined(__aarch64__)
#define NEON_TARGET __attribute__((target("fpu=neon")))
#else
#define NEON_TARGET
#endif
// WebAssembly cannot ask the engine what it runs: a module with SIMD instructions fails to load
// where they are missing. So SIMD128 is chosen when building (emcc -msimd128), and a build with
// it runs it on every engine that loads it.
#if defined(__wasm_simd128__)
#define CPU_PATHS_SIMD128 1
#endif

enum CpuPath { kPathPortable, kPathSsse3, kPathAvx2, kPathAvx512, kPathNeon, kPathSimd128 };
const int kCpuPaths = 6;

bool CpuPathRuns(CpuPath path); // this build has it and this CPU runs it
CpuPath FastestCpuPath();
// "portable", "SSSE3", "AVX2", "AVX-512", "NEON", "SIMD128"
const char* CpuPathName(CpuPath path);

// The path the loops take now.
CpuPath ChosenCpuPath();
// Makes the loops take `path` (which must run here) from now on, so that the paths can be
// measured and tested one against another.
void UseCpuPath(CpuPath path);

// Makes the loops take `path` while it lives, and the one they took before afterwards, however
// the scope is left (a failed test assertion returns early).
class ForcedCpuPath {
public:
    explicit ForcedCpuPath(CpuPath path) : before(ChosenCpuPath()) { UseCpuPath(path); }
    ~ForcedCpuPath() { UseCpuPath(before); }
    ForcedCpuPath(const ForcedCpuPath&) = delete;
    ForcedCpuPath& operator=(const ForcedCpuPath&) = delete;

private:
    CpuPath before;
};

#endif
