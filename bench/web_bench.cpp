// web-bench: the tree of the 8192 x 8192 all-black picture, as quadtree-bench's BM_BuildTree
// builds it, timed in WebAssembly under Node.js on the fastest counting path the build has
// (SIMD128 when built with -msimd128), from the classes the picture keeps, as the page's picture
// does. Prints one line: the path, the runs, the median, least and greatest time of a tree in
// milliseconds, the time of the first tree, built before the engine optimised the code, and the
// time the classes took to make, in fresh memory, as when the picture opens; then the median
// time of the rule lab's gathering, as BM_LabGather times it natively: its class counts alone,
// and with the luminance sums; and the median time of reading the picture's bytes once and doing
// nothing else, the floor of any pass over them, as BM_StreamRead times it natively.
// scripts/bench-web builds and runs it beside the native benchmark.
// Usage: node build-wasm-bench/web-bench.js [runs]
#include "CpuPaths.h"
#include "ImageClassNEW.h"
#include "Lab.h"
#include "Quadtree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

const int kBig = 8192;
// Trees built and thrown away first, so that the engine has compiled the hot functions with its
// optimising tier before the timed runs.
const int kWarmUp = 3;

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One tree, built and given back as each iteration of BM_BuildTree does; a call of its own, as
// a key press in the page is, so that the engine can optimise it between runs.
__attribute__((noinline)) bool BuildTree(ImageClass* img) {
    quadTree t(img, img);
    return t.root != nullptr; // the tree is used, so it cannot be left unbuilt
}

// The median of `runs` gatherings of the lab's grid, down to the finest divisor's depth, with
// the luminance sums or without.
double GatherMilliseconds(ImageClass* img, bool withSums, int runs) {
    Rule finest;
    finest.divisor = kLabDivisorMost;
    const int depth = SubdivisionDepth(kBig, finest.Narrowest(kBig));
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        CountPyramid counts(img, 0, 0, kBig, kBig, depth, withSums);
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        if (counts.level.empty()) return 0;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The picture's bytes read 32 at a time and added as 32-bit lanes, wrapping: the least work a
// read can do in WebAssembly. Without SIMD128, a word at a time.
__attribute__((noinline)) uint32_t ReadAll(const unsigned char* bytes, size_t n) {
#ifdef __wasm_simd128__
    v128_t a = wasm_i32x4_splat(0), b = a;
    for (size_t i = 0; i + 32 <= n; i += 32) {
        a = wasm_i32x4_add(a, wasm_v128_load(bytes + i));
        b = wasm_i32x4_add(b, wasm_v128_load(bytes + i + 16));
    }
    return wasm_i32x4_extract_lane(wasm_i32x4_add(a, b), 0);
#else
    uint32_t sum = 0, word;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        memcpy(&word, bytes + i, 4);
        sum += word;
    }
    return sum;
#endif
}

// The median of `runs` reads of the picture's bytes.
double StreamMilliseconds(ImageClass* img, int runs) {
    std::vector<double> times;
    uint32_t sum = 0;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        sum += ReadAll(img->GetImagePtr(), size_t(kBig) * kBig * 3);
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return sum == 1 ? 0 : times[times.size() / 2]; // the sum is used, so the reads are made
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 15;
    if (runs < 1) {
        fprintf(stderr, "usage: web-bench [runs]\n");
        return 1;
    }
    ImageClass img(kBig, kBig);
    if (img.pixels == nullptr) {
        fprintf(stderr, "web-bench: no memory for an %d x %d picture\n", kBig, kBig);
        return 1;
    }
    memset(img.GetImagePtr(), 0, size_t(kBig) * kBig * 3); // black: every region is mixed
    ForcedCpuPath forced(FastestCpuPath());
    auto opened = std::chrono::steady_clock::now();
    if (!img.KeepClasses()) {
        fprintf(stderr, "web-bench: no memory for the classes of the picture\n");
        return 1;
    }
    double classify = Milliseconds(std::chrono::steady_clock::now() - opened);
    // The first tree runs in the engine's baseline tier, and stands apart; BuildTree is called
    // from two places, so that it stays a function of its own, which the engine optimises
    // between calls, and is not inlined into main, which it would never leave.
    double first = 0;
    for (int i = 0; i < kWarmUp; i++) {
        auto start = std::chrono::steady_clock::now();
        if (!BuildTree(&img)) return 1;
        if (i == 0) first = Milliseconds(std::chrono::steady_clock::now() - start);
    }
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        bool built = BuildTree(&img);
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        if (!built) return 1;
    }
    std::sort(times.begin(), times.end());
    size_t mid = times.size() / 2;
    double median = times.size() % 2 == 1 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
    const int kGatherings = 5;
    const double counts = GatherMilliseconds(&img, false, kGatherings);
    const double sums = GatherMilliseconds(&img, true, kGatherings);
    const double stream = StreamMilliseconds(&img, kGatherings);
    printf("path=%s runs=%d median_ms=%.2f min_ms=%.2f max_ms=%.2f first_ms=%.2f "
           "classify_ms=%.2f lab_counts_ms=%.2f lab_sums_ms=%.2f stream_ms=%.2f\n",
           CpuPathName(ChosenCpuPath()), runs, median, times.front(), times.back(), first, classify,
           counts, sums, stream);
    img.Delete();
    return 0;
}
