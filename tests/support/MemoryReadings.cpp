// The rule that tells a leak from a renderer's steps in readings of resident memory.
#include "MemoryReadings.h"

#include <algorithm>
#include <cstdlib>

long LeakKiB(const std::vector<Reading>& readings) {
    struct Interval {
        int presses;
        long change;
        bool odd; // a step or a fall
    };
    std::vector<Interval> intervals;
    for (size_t i = 1; i < readings.size(); i++) {
        long change = readings[i].kib - readings[i - 1].kib;
        intervals.push_back({readings[i].presses - readings[i - 1].presses, change,
                             change >= kStepKiB || change < 0});
    }
    // Odd intervals go first, largest change first, so the loop below can choose what to leave out
    // by index.
    std::stable_sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
        return a.odd != b.odd ? a.odd : std::labs(a.change) > std::labs(b.change);
    });
    long long rise = 0, kept = 0, all = 0;
    for (size_t i = 0; i < intervals.size(); i++) {
        all += intervals[i].presses;
        // The halving rounds down: of five intervals at most two are left out, and a lone one is
        // kept even if odd.
        if (intervals[i].odd && i < intervals.size() / 2) continue;
        // A fall kept here adds no growth, so it cannot cancel another interval's rise.
        rise += std::max(0L, intervals[i].change);
        kept += intervals[i].presses;
    }
    // Changes of 1200, 100, 100 and 0 KiB over 10 presses each drop the 1200 and give 200 * 40 /
    // 30 = 266. Fewer than two readings give 0.
    return kept > 0 ? long(rise * all / kept) : 0;
}

std::string Describe(const std::vector<Reading>& readings) {
    std::string s;
    for (const Reading& r : readings)
        s += (s.empty() ? "" : " ") + std::to_string(r.presses) + ":" + std::to_string(r.kib);
    return s;
}
