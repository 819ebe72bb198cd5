// Watches allocation sizes through the linker's --wrap=malloc and --wrap=calloc.
#include "AllocProbe.h"

#include <atomic>

namespace {
std::atomic<size_t> largest{0};

void Note(size_t n) {
    size_t seen = largest.load();
    while (n > seen && !largest.compare_exchange_weak(seen, n)) {
    }
}
} // namespace

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t count, size_t size);

void* __wrap_malloc(size_t n) {
    Note(n);
    return __real_malloc(n);
}

void* __wrap_calloc(size_t count, size_t size) {
    Note(count * size);
    return __real_calloc(count, size);
}
}

void ResetLargestAllocation() {
    largest = 0;
}

size_t LargestAllocation() {
    return largest.load();
}
