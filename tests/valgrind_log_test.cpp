// Valgrind's log as the memcheck run reads it: reports and their stacks, faults, the summary,
// and whose code a frame is in, on lines of the kinds memcheck writes.
#include "ValgrindLog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks the log reader on a short made-up log and on single frames, so valgrind itself is not
// run. The first tests pass text through ReadVgLog and compare its reports and stripped lines,
// then try IsFault and Summarise. Two parameterised suites follow: one gives OwnerOf a frame at a
// time, the other gives InProgram whole stacks. They share this program description, so the paths
// in the frames have to agree with its source folder and executable.
const VgProgram kProgram{"/work/src", "/work/build/quadtree"};

// A run with a fault of the program's, whose block's stack is left out, a leak of Mesa's and the
// summaries.
const char* const kLog =
    "==4242== Memcheck, a memory error detector\n"
    "==4242== Command: /work/build/quadtree p.bmp\n"
    "==4242== \n"
    "==4242== Invalid read of size 1\n"
    "==4242==    at 0x4849A3C: memcpy (vg_replace_strmem.c:1033)\n"
    "==4242==    by 0x10C0F1: Grow (/work/src/file/BmpReader.cpp:211)\n"
    "==4242==  Address 0x5a1b040 is 0 bytes after a block of size 16 alloc'd\n"
    "==4242==    at 0x48407B4: malloc (vg_replace_malloc.c:381)\n"
    "==4242==    by 0x10C0A0: Load (/work/src/file/BmpReader.cpp:190)\n"
    "==4242== \n"
    "==4242== 64 bytes in 1 blocks are definitely lost in loss record 9 of 90\n"
    "==4242==    at 0x48407B4: malloc (vg_replace_malloc.c:381)\n"
    "==4242==    by 0x6A2B1C3: ??? (in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so)\n"
    "==4242== \n"
    "==4242== LEAK SUMMARY:\n"
    "==4242==    definitely lost: 64 bytes in 1 blocks\n"
    "==4242== \n"
    "==4242== ERROR SUMMARY: 2 errors from 2 contexts (suppressed: 0 from 0)\n";

// Empty texts split the log into five reports: the banner, the bad read, the leak and the two
// summaries. "Command: ..." and the indented "definitely lost: ..." are neither first lines nor
// frames, so they appear in no report, only in `lines`.
TEST(ValgrindLog, ReadsEachReportWithItsFirstStack) {
    std::vector<std::string> lines;
    std::vector<VgReport> r = ReadVgLog(kLog, &lines);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].what, "Memcheck, a memory error detector");
    EXPECT_EQ(r[0].frames, std::vector<std::string>{});
    EXPECT_EQ(r[1].what, "Invalid read of size 1");
    // Two frames, not four: the "Address" line closed the stack before the malloc and Load frames
    // of the block came.
    EXPECT_EQ(r[1].frames,
              (std::vector<std::string>{"at 0x4849A3C: memcpy (vg_replace_strmem.c:1033)",
                                        "by 0x10C0F1: Grow (/work/src/file/BmpReader.cpp:211)"}));
    EXPECT_EQ(r[2].what, "64 bytes in 1 blocks are definitely lost in loss record 9 of 90");
    EXPECT_EQ(r[2].frames.size(), 2u);
    EXPECT_EQ(r[3].what, "LEAK SUMMARY:");
    EXPECT_EQ(r[4].what, "ERROR SUMMARY: 2 errors from 2 contexts (suppressed: 0 from 0)");
    // One text for each of the log's 18 lines, empty ones included. Only the "==4242==" is cut
    // off, so the space after it stays, and an empty line is a single space.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], " Memcheck, a memory error detector");
    EXPECT_EQ(lines[2], " ");
}

// With no "==" at the start nothing is cut off. The frame keeps its three spaces in `lines`, while
// the report's copy loses them, which is what lets "at 0x" be recognised.
TEST(ValgrindLog, TextWithoutAPidIsReadAsItIs) {
    std::vector<std::string> lines;
    std::vector<VgReport> r = ReadVgLog("Invalid free\n   at 0x1: f (/work/src/a.cpp:1)\n", &lines);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].what, "Invalid free");
    EXPECT_EQ(r[0].frames.size(), 1u);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Invalid free", "   at 0x1: f (/work/src/a.cpp:1)"}));
}

// IsFault looks for a phrase anywhere in the first line, so sizes, counts and endings such as "()
// / delete" do not matter.
TEST(ValgrindLog, FaultsAreTheBadAccessesAndLeaks) {
    for (const char* what : {"Invalid read of size 4", "Invalid write of size 1",
                             "Invalid free() / delete", "Mismatched free() / delete / delete []",
                             "Conditional jump or move depends on uninitialised value(s)",
                             "8 bytes in 1 blocks are definitely lost in loss record 1 of 2"})
        EXPECT_TRUE(IsFault(VgReport{what, {}})) << what;
    // A block that is only "possibly lost" is not counted as a fault, nor are banners, summaries
    // and warnings.
    for (const char* what : {"Memcheck, a memory error detector", "HEAP SUMMARY:",
                             "8 bytes in 1 blocks are possibly lost in loss record 1 of 2",
                             "Warning: set address range perms: large range"})
        EXPECT_FALSE(IsFault(VgReport{what, {}})) << what;
}

// The reports are not needed here: "definitely lost:" stands inside the LEAK SUMMARY report, whose
// further lines survive only in `lines`. The expected texts start at the phrase, without the
// indentation before it.
TEST(ValgrindLog, SummaryIsTakenFromItsLines) {
    std::vector<std::string> lines;
    ReadVgLog(kLog, &lines);
    VgSummary s = Summarise(lines);
    EXPECT_EQ(s.errors, "ERROR SUMMARY: 2 errors from 2 contexts (suppressed: 0 from 0)");
    EXPECT_EQ(s.lost, "definitely lost: 64 bytes in 1 blocks");
    // Without a summary line the two defaults differ: `errors` stays empty, while `lost` says
    // "none", because memcheck may print no leak figures when nothing was lost.
    VgSummary none = Summarise({" Memcheck, a memory error detector"});
    EXPECT_EQ(none.errors, "");
    EXPECT_EQ(none.lost, "definitely lost: none");
}

struct FrameCase {
    const char* name;
    const char* frame;
    Owner owner;
};

// GoogleTest finds this by the argument's namespace and shows the case by its name instead of by
// its bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameOwner : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameOwner, IsWhereTheFrameSays) {
    // Compared as int so that a failure prints numbers, which follow the order in Owner: 0
    // program, 1 runtime, 2 other.
    EXPECT_EQ(int(OwnerOf(GetParam().frame, kProgram)), int(GetParam().owner)) << GetParam().frame;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameOwner,
    ::testing::Values(
        FrameCase{"ProgramSource", "by 0x10C0F1: Grow (/work/src/file/BmpReader.cpp:211)",
                  Owner::kProgram},
        FrameCase{"ProgramWithoutDebugInformation", "by 0x10C0F1: main (in /work/build/quadtree)",
                  Owner::kProgram},
        // Only the folder itself: a sibling whose name starts the same is not the program's.
        FrameCase{"FolderNamedAlike", "by 0x1: f (/work/srcother/a.cpp:3)", Owner::kOther},
        FrameCase{"ValgrindsMalloc",
                  "at 0x1: malloc (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)",
                  Owner::kRuntime},
        FrameCase{"Libc", "at 0x1: memcpy (in /usr/lib/x86_64-linux-gnu/libc.so.6)",
                  Owner::kRuntime},
        FrameCase{"LibStdCxx",
                  "by 0x1: operator new(unsigned long) (in "
                  "/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30)",
                  Owner::kRuntime},
        FrameCase{"Loader", "by 0x1: _dl_init (in /usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2)",
                  Owner::kRuntime},
        FrameCase{"GlibcDebugInformation", "at 0x1: __strlen_avx2 (strlen-avx2.S:74)",
                  Owner::kRuntime},
        FrameCase{
            "InlinedTemplate",
            "by 0x1: std::vector<int>::push_back (/usr/include/c++/12/bits/stl_vector.h:1287)",
            Owner::kRuntime},
        FrameCase{"MesaWithoutDebugInformation",
                  "by 0x1: ??? (in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so)", Owner::kOther},
        FrameCase{"XlibSource", "by 0x1: XOpenDisplay (/build/libx11/src/OpenDis.c:100)",
                  Owner::kOther},
        FrameCase{"NoPlace", "by 0x1: ???", Owner::kOther}),
    [](const ::testing::TestParamInfo<FrameCase>& p) { return std::string(p.param.name); });

// `frames` runs from the innermost outwards, as in a report, and `program` is the answer expected
// of InProgram.
struct StackCase {
    const char* name;
    std::vector<std::string> frames;
    bool program;
};

void PrintTo(const StackCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultOwner : public ::testing::TestWithParam<StackCase> {};

TEST_P(FaultOwner, IsTheInnermostFrameOutsideTheRuntimes) {
    // The report's first line plays no part in the answer; InProgram reads only the frames.
    EXPECT_EQ(InProgram(VgReport{"Invalid read of size 1", GetParam().frames}, kProgram),
              GetParam().program);
}

// One frame for each owner: runtime, program and other. The cases below differ only in which of
// them they use and in what order.
const char* const kMemcpy = "at 0x1: memcpy (in /usr/lib/x86_64-linux-gnu/libc.so.6)";
const char* const kOurs = "by 0x2: Grow (/work/src/file/BmpReader.cpp:211)";
const char* const kMesa = "by 0x3: ??? (in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so)";

// With memcpy, Grow, Mesa the runtime frame is skipped and Grow gives true. With memcpy, Mesa,
// Grow the search stops at Mesa and gives false before Grow is reached. A stack of runtime frames
// alone, or an empty one, runs out without a decision and gives false too.
INSTANTIATE_TEST_SUITE_P(
    Stacks, FaultOwner,
    ::testing::Values(StackCase{"ProgramThroughTheRuntime", {kMemcpy, kOurs, kMesa}, true},
                      StackCase{"ProgramItself", {kOurs}, true},
                      // Mesa's, though the program called it.
                      StackCase{"LibraryTheProgramCalled", {kMemcpy, kMesa, kOurs}, false},
                      StackCase{"RuntimeAlone", {kMemcpy}, false}, StackCase{"NoStack", {}, false}),
    [](const ::testing::TestParamInfo<StackCase>& p) { return std::string(p.param.name); });

} // namespace
