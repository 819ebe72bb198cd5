// The rule the stress runs judge resident memory by, on readings of the kinds seen: leaks fail
// however the renderer's steps and falls lie around them, and steps and falls alone pass.
#include "MemoryReadings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct LeakCase {
    const char* name;
    std::vector<Reading> readings;
    bool leak;
};

void PrintTo(const LeakCase& c, std::ostream* os) {
    *os << c.name;
}

class LeakOrStep : public ::testing::TestWithParam<LeakCase> {};

// A leak of 11 KiB a press (the least that 2048 KiB over 190 presses catches; 12 when glibc's
// heap shows it in growths of 132 KiB) fails however it is read, steps of a renderer buffer and
// falls pass, and neither hides a leak.
TEST_P(LeakOrStep, IsToldApart) {
    const LeakCase& c = GetParam();
    EXPECT_EQ(LeakKiB(c.readings) >= kFlatKiB, c.leak) << Describe(c.readings);
}

// Readings as the 4096 x 4096 run takes them, at press 10 and every 12 presses to 200; `rise(n)`
// is the rise in KiB after n presses more than the first reading's.
std::vector<Reading> Readings(const std::function<long(int)>& rise) {
    std::vector<Reading> r;
    for (int p = 10;; p = std::min(p + 12, 200)) {
        r.push_back({p, 209000 + rise(p - 10)});
        if (p == 200) return r;
    }
}

const long kBuffer = 16128; // 1000 x 4096 pixels of 4 bytes, rows of 4032 bytes

INSTANTIATE_TEST_SUITE_P(
    Readings, LeakOrStep,
    ::testing::Values(
        LeakCase{"Flat", Readings([](int) { return 0; }), false},
        LeakCase{"SmallNoise", Readings([](int n) { return 132 * (n / 60); }), false},
        LeakCase{"OneStep", Readings([](int n) { return n >= 70 ? kBuffer : 0; }), false},
        LeakCase{"SixSteps", Readings([](int n) { return kBuffer * std::min(n / 12, 6); }), false},
        LeakCase{"StepThenFall", Readings([](int n) { return n >= 60 && n < 84 ? kBuffer : 0; }),
                 false},
        LeakCase{"LeakOf11KiBAPress", Readings([](int n) { return 11 * n; }), true},
        LeakCase{"LeakInHeapGrowths", Readings([](int n) { return 132 * (n * 12 / 132); }), true},
        LeakCase{"LeakOfABufferAPress", Readings([](int n) { return kBuffer * n; }), true},
        LeakCase{"LeakBesideSteps",
                 Readings([](int n) { return 11 * n + kBuffer * std::min(n / 12, 3); }), true},
        LeakCase{"LeakHiddenByAFall",
                 Readings([](int n) { return 11 * n - (n >= 60 ? kBuffer : 0); }), true}),
    [](const ::testing::TestParamInfo<LeakCase>& p) { return std::string(p.param.name); });

} // namespace
