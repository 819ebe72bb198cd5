// What this CPU runs, asked once per path, and the path the vector loops take.
#include "CpuPaths.h"

#include <initializer_list>

#if defined(CPU_PATHS_NEON) && !defined(__aarch64__)
#include <sys/auxv.h>
#endif

namespace {

// Holds the one path the whole program shares: ChosenCpuPath reads it and UseCpuPath overwrites
// it. The first access of either kind fills it from FastestCpuPath, which tries the paths through
// CpuPathRuns; later calls reuse the stored value.
CpuPath& Chosen() {
    static CpuPath path = FastestCpuPath();
    return path;
}

} // namespace

bool CpuPathRuns(CpuPath path) {
    switch (path) {
    case kPathPortable:
        return true;
#ifdef CPU_PATHS_X86
    case kPathSsse3:
        return __builtin_cpu_supports("ssse3");
    case kPathAvx2:
        return __builtin_cpu_supports("avx2");
    case kPathAvx512:
        // AVX-512BW does not imply VBMI: a CPU with only the first fails here and gets AVX2 at
        // best.
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#endif
#if defined(CPU_PATHS_NEON) && defined(__aarch64__)
    case kPathNeon:
        return true;
#elif defined(CPU_PATHS_NEON)
    case kPathNeon:
        return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
#ifdef CPU_PATHS_SIMD128
    case kPathSimd128:
        return true;
#endif
    // Paths this build lacks land here, so any enumerator may be asked about.
    default:
        return false;
    }
}

CpuPath FastestCpuPath() {
    // Ordered by preference, since the first that runs wins.
    for (CpuPath p : {kPathAvx512, kPathAvx2, kPathSsse3, kPathNeon, kPathSimd128})
        if (CpuPathRuns(p)) return p;
    return kPathPortable;
}

const char* CpuPathName(CpuPath path) {
    // Indexed by CpuPath, so the order must match the enum.
    static const char* const names[kCpuPaths] = {"portable", "SSSE3", "AVX2",
                                                 "AVX-512",  "NEON",  "SIMD128"};
    return names[path];
}

CpuPath ChosenCpuPath() {
    return Chosen();
}

void UseCpuPath(CpuPath path) {
    Chosen() = path;
}
