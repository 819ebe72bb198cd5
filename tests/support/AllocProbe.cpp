// Watches allocation sizes, and fails large ones on request, through the linker's --wrap=malloc
// and --wrap=calloc.
#include "AllocProbe.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {
std::atomic<size_t> largest{0};
std::atomic<size_t> limit{SIZE_MAX}; // requests above it fail

bool Refused(size_t n) {
    if (n <= limit.load()) return false;
    errno = ENOMEM;
    return true;
}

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
    return Refused(n) ? nullptr : __real_malloc(n);
}

void* __wrap_calloc(size_t count, size_t size) {
    Note(count * size);
    // A product that wraps around is left to calloc itself, which refuses it.
    bool wraps = size != 0 && count > SIZE_MAX / size;
    return !wraps && Refused(count * size) ? nullptr : __real_calloc(count, size);
}
}

void ResetLargestAllocation() {
    largest = 0;
}

size_t LargestAllocation() {
    return largest.load();
}

AllocationLimit::AllocationLimit(size_t bytes) {
    limit = bytes;
}

AllocationLimit::~AllocationLimit() {
    limit = SIZE_MAX;
}
