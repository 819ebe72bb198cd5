// Watches the sizes that the project's own code asks of malloc and calloc (the test executable is
// linked with --wrap for both), so tests can show that nothing large is allocated before a
// file is refused; and makes large requests fail, as on a machine without the memory.
#ifndef TESTS_ALLOCPROBE_H
#define TESTS_ALLOCPROBE_H

#include <cstddef>

// Forgets what was seen so far.
void ResetLargestAllocation();
// The largest single request since the last reset, in bytes.
size_t LargestAllocation();

// Requests of more than `bytes` fail (null, errno ENOMEM) while it lives.
class AllocationLimit {
public:
    explicit AllocationLimit(size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

#endif
