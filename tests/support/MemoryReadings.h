// Resident memory read over a run of key presses, and the rule that tells a leak in it from the
// steps a renderer's buffers make: the growth a leak would give, leaving out the largest steps
// and falls. Numbers only, so that the rule is tested on readings of every kind seen.
#ifndef TESTS_MEMORYREADINGS_H
#define TESTS_MEMORYREADINGS_H

#include <string>
#include <vector>

// Resident memory after `presses` presses.
struct Reading {
    int presses;
    long kib;
};

// Mesa draws a picture through a buffer it takes from glibc, aligned, and frees on every
// redisplay: 4 bytes a pixel of the part on the screen, 16 MiB for 1000 x 4096 pixels, 1200 KiB
// for the smallest picture the stress runs open. An aligned request needs a little more than the
// block freed before it, so glibc hands that place out again only when a free neighbour makes up
// the difference; when a block the renderer still holds (the canvas's buffer) borders it, glibc
// takes fresh memory and resident memory steps up by a buffer. At which redisplays that happens
// is the timing's doing, natively and under Wine: 0 to 6 steps a run here, most in the first
// redisplays, some after them. A leak rises in every interval between readings; a step in one.
const long kStepKiB = 1024;

// The most a leak may add from the first reading to the last.
const long kFlatKiB = 2048;

// The growth a leak would give from the first reading to the last: the changes between
// readings, leaving out the largest steps (rises of at least kStepKiB) and falls (memory given
// back, which says nothing of a leak either), at most half of the intervals so that a leak large
// enough to rise by a step each time is still seen, and scaling the rest from the presses of the
// intervals kept to all of them.
long LeakKiB(const std::vector<Reading>& readings);

// "presses:KiB" for each reading, for the test's record and its failure messages.
std::string Describe(const std::vector<Reading>& readings);

#endif
