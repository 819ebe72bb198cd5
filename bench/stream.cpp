// The streaming floor, one build of the loop per vector unit, chosen at run time.
#include "StreamLoop.h"

#if defined(__x86_64__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
uint64_t
SumWords(const uint64_t* words, size_t n) {
    return SumLoop(words, n);
}
