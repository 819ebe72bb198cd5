// The streaming floor's loop: the sum of a block of 64-bit words, which reads every byte once
// and does the least work a read can. Each file that includes it builds its own copy, with its
// own flags (internal linkage keeps the copies apart).
#ifndef BENCH_STREAMLOOP_H
#define BENCH_STREAMLOOP_H

#include <cstddef>
#include <cstdint>

static inline uint64_t SumLoop(const uint64_t* words, size_t n) {
    const size_t kLine = 8, kAhead = 4096 / 8; // a cache line a step, 4 KiB ahead
    uint64_t line[kLine] = {};
    size_t i = 0;
    for (; i + kLine <= n; i += kLine) {
        __builtin_prefetch(words + i + kAhead);
        for (size_t k = 0; k < kLine; k++)
            line[k] += words[i + k];
    }
    uint64_t sum = 0;
    for (size_t k = 0; k < kLine; k++)
        sum += line[k];
    for (; i < n; i++)
        sum += words[i];
    return sum;
}

// The loop built for the best vector unit this CPU has, chosen at run time (AVX-512, AVX2 or
// the baseline), as the program's own paths are.
uint64_t SumWords(const uint64_t* words, size_t n);

// The loop built with -O3 -march=native: the best the compiler offers for the machine it runs
// on, to check that SumWords is as fast.
uint64_t SumWordsNative(const uint64_t* words, size_t n);

#endif
