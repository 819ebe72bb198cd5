// Watches the sizes that the project's own code asks of malloc and calloc (the test executable is
// linked with --wrap for both), so tests can show that nothing large is allocated before a
// file is refused.
#ifndef TESTS_ALLOCPROBE_H
#define TESTS_ALLOCPROBE_H

#include <cstddef>

// Forgets what was seen so far.
void ResetLargestAllocation();
// The largest single request since the last reset, in bytes.
size_t LargestAllocation();

#endif
