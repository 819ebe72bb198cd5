// The streaming floor's loop built with the best flags the compiler offers for this machine.
#include "StreamLoop.h"

uint64_t SumWordsNative(const uint64_t* words, size_t n) {
    return SumLoop(words, n);
}
