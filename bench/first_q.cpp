// quadtree-first-q: the native `q` command on a picture just opened, as the window runs it: the
// tree, its frames drawn into the picture, the listing (to a stream that discards it) and the
// diagram. Each run opens the picture anew and times its first `q` alone. Prints one line: the
// median, least and greatest time in milliseconds and the runs. scripts/bench-web sets it beside
// the page's first `q` of the same picture.
// Usage: quadtree-first-q PICTURE.bmp [runs]   (7 runs by default)
#include "Commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// A stream buffer that takes every character and keeps none.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 2 ? atoi(argv[2]) : 7;
    if (argc < 2 || argc > 3 || runs < 1) {
        fprintf(stderr, "usage: quadtree-first-q PICTURE.bmp [runs]\n");
        return 2;
    }
    std::vector<double> times;
    Discard discard;
    for (int i = 0; i < runs; i++) {
        if (!OpenPicture(argv[1])) {
            fprintf(stderr, "quadtree-first-q: %s cannot be opened\n", argv[1]);
            return 1;
        }
        std::streambuf* out = std::cout.rdbuf(&discard);
        auto start = std::chrono::steady_clock::now();
        RunKey('q');
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        std::cout.rdbuf(out);
        CloseApplication();
    }
    std::sort(times.begin(), times.end());
    const size_t mid = times.size() / 2;
    const double median = times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
    printf("q_ms=%.2f min_ms=%.2f max_ms=%.2f runs=%d\n", median, times.front(), times.back(),
           runs);
    return 0;
}
