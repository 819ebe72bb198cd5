// End-to-end robustness tests of the program under a private Xvfb: a thousand `q` presses on a
// 640 x 480 picture and two hundred on a 4096 x 4096 one (every listing the model's, resident
// memory flat), the 1 x 1 and 1 x 10000 pictures, names that are no picture file, a picture
// larger than the address space the program is given, and a valgrind memcheck run over the keys.
#include "BmpWriter.h"
#include "MemoryReadings.h"
#include "Patience.h"
#include "Picture.h"
#include "ProgramTest.h"
#include "QuadModel.h"
#include "ValgrindLog.h"
#include "XHarness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A sanitized build (the program is built as this test is) reserves terabytes of address space
// and holds freed memory in quarantine: no address-space limit, no flat memory, no valgrind.
#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

// Cells of class colours (yellow counting as red, cyan as green) on the grid of the narrowest
// regions, so that every larger region is mixed and the tree is complete down to them at any
// size: 85 nodes. One cell is striped black and mixed; another is red but for exactly one
// twentieth black, which the frames of the first tree make mixed in the second.
Picture Patchwork(int w, int h) {
    const Rgb colours[] = {kRed, kGreen, kBlue, kWhite, Rgb{255, 255, 0}, Rgb{0, 255, 255}};
    Picture p(w, h);
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++)
            p.Fill(i * w / 8, j * h / 8, (i + 1) * w / 8, (j + 1) * h / 8,
                   colours[(i + 2 * j + i * j) % 6]);
    for (int k = 0; k < 4; k++)
        p.Fill(w / 4 + k * w / 32, h / 2, w / 4 + k * w / 32 + w / 64, h * 5 / 8, kBlack);
    p.Fill(w * 5 / 8 + w / 32, 0, w * 5 / 8 + w / 32 + w / 160, h / 8, kBlack);
    return p;
}

// One column whose every channel changes from row to row, so a flipped or shifted column
// differs; mixed as a whole.
Picture Column(int h) {
    Picture p(1, h);
    for (int y = 0; y < h; y++)
        p.Set(0, y,
              Rgb{(unsigned char)(y * 7), (unsigned char)(y * 13 + 50), (unsigned char)(y / 40)});
    return p;
}

// Listings start at the root's line, the only one without a hyphen.
size_t CountListings(const std::string& out) {
    size_t n = 0;
    for (size_t i = 0; i < out.size(); i++)
        if ((i == 0 || out[i - 1] == '\n') && out[i] != '-') n++;
    return n;
}

std::vector<std::string> SplitListings(const std::string& out) {
    std::vector<std::string> listings;
    for (size_t at = 0, end; at < out.size(); at = end) {
        end = out.find('\n', at);
        end = end == std::string::npos ? out.size() : end + 1;
        if (out[at] != '-' || listings.empty()) listings.emplace_back();
        listings.back().append(out, at, end - at);
    }
    return listings;
}

// The listing of each of `presses` presses of `q`, and the program's state after them. A press
// that leaves the picture as it was means that the next tree is built from the same picture, and
// so every later one: from there on the model repeats the listing instead of building it again.
struct Presses {
    std::vector<std::string> listings;
    int built; // presses modelled until the picture stopped changing
    Demo after;
};

Presses ModelPresses(const Picture& picture, int presses) {
    Presses m{{}, 0, Demo(picture)};
    bool settled = false;
    while (int(m.listings.size()) < presses) {
        if (settled) {
            m.listings.push_back(m.listings.back());
            continue;
        }
        Picture before = m.after.picture;
        size_t from = m.after.printed.size();
        m.after.PressQ();
        m.built++;
        m.listings.push_back(m.after.printed.substr(from));
        settled = m.after.picture == before;
    }
    return m;
}

// The program's resident memory in KiB, or -1.
long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The resident memory once it has held still for 200 ms, so that a reading never falls in the
// middle of a redisplay and splits one rise between two intervals; the last reading if it does
// not hold still within kMemoryPatience (an idle program does).
long SettledResidentKiB(pid_t pid) {
    long last = -2;
    int same = 0;
    WaitUntil(
        [&] {
            long now = ResidentKiB(pid);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 4;
        },
        kMemoryPatience, 50);
    return last;
}

// Into the test's XML record and onto the console, where a passing test shows it too.
void Report(const std::string& key, const std::string& value) {
    ::testing::Test::RecordProperty(key, value);
    printf("%s: %s\n", key.c_str(), value.c_str());
}

struct PictureCase {
    const char* name;
    std::function<Picture()> make;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class Robust : public ProgramTest {
protected:
    ::testing::AssertionResult EndsWithEscape() {
        if (!Press(XK_Escape)) return ::testing::AssertionFailure() << "no Escape; " << State();
        if (!run.WaitExit(kExitPatience))
            return ::testing::AssertionFailure() << "Escape did not end it; " << State();
        if (run.ExitCode() != 0) return ::testing::AssertionFailure() << State();
        return ::testing::AssertionSuccess();
    }

    // Opens `demo`'s picture, presses q and Escape, checking the window and the listing.
    void ShowSegmentAndEnd(Demo& demo) {
        ASSERT_TRUE(Open(demo.picture));
        ASSERT_TRUE(Press('q'));
        demo.PressQ();
        EXPECT_TRUE(Printed(demo.printed));
        EXPECT_TRUE(Shows(demo.Window()));
        EXPECT_TRUE(EndsWithEscape());
    }
};

struct StressCase {
    const char* name;
    int width, height;
    int presses;
};

void PrintTo(const StressCase& c, std::ostream* os) {
    *os << c.name;
}

class QStress : public Robust, public ::testing::WithParamInterface<StressCase> {};

// The first presses go one at a time, each handled before the next is sent, so that each has a
// redisplay of its own: the memory the program keeps grows over its first few redisplays (glibc
// keeps the freed buffers of a large picture's redisplay for the next one) and is first read
// after them. Then keys go in batches, each waited for through the listings it prints, so that
// neither the server's queue nor the program's falls far behind, and memory is read after each:
// at least kIntervals intervals, so that steps (see LeakKiB) fill at most a few of them.
const int kOneByOne = 10;
const int kBatch = 50;
const int kIntervals = 16;
// A sanitized program takes 0.4 s a press on 4096 x 4096, and one under qemu about as long:
// within the time a test is given, it gets presses worth 30 of those, still enough to reuse its
// memory many times over.
const long long kSlowPixelPresses = 30ll * 4096 * 4096;
const int kEmulatedPresses = 200;

TEST_P(QStress, EveryListingIsTheModelsAndMemoryStaysFlat) {
    const StressCase& c = GetParam();
    if (program.Emulated() && c.presses > kEmulatedPresses)
        GTEST_SKIP() << c.presses << " presses are for the native run; under emulation the "
                     << kEmulatedPresses << "-press run stands for them";
    const long long pixels = (long long)c.width * c.height;
    const bool slow = kSanitized || program.platform == Platform::kQemu;
    const int presses =
        slow ? int(std::min<long long>(c.presses, kSlowPixelPresses / pixels)) : c.presses;
    const Picture picture = Patchwork(c.width, c.height);
    const Presses model = ModelPresses(picture, presses);
    // So that the first reading of memory sees the state that every later press keeps.
    ASSERT_LE(model.built, kOneByOne) << "the picture must settle in the first presses";
    const Picture settled = model.after.Window();
    ASSERT_TRUE(Open(picture));

    // Each reading costs a redisplay of its own; a sanitized run, whose memory is not judged,
    // sends its keys in the largest batches instead.
    const int rest = presses - kOneByOne;
    const int batch = std::min(kBatch, kSanitized ? rest : (rest + kIntervals - 1) / kIntervals);
    std::vector<Reading> readings;
    for (int sent = 0; sent < presses;) {
        int n = sent < kOneByOne ? 1 : std::min(batch, presses - sent);
        for (int i = 0; i < n; i++)
            ASSERT_TRUE(Press('q'));
        sent += n;
        ASSERT_TRUE(run.WaitStdout(
            [&](const std::string& out) { return CountListings(out) >= size_t(sent); },
            kOutputPatience))
            << CountListings(run.Stdout()) << " listings after " << sent << " presses; " << State();
        if (sent == kOneByOne) {
            ASSERT_TRUE(Shows(settled));
        }
        if (!kSanitized && sent >= kOneByOne)
            readings.push_back({sent, SettledResidentKiB(run.pid)});
    }
    std::string expected;
    for (const std::string& listing : model.listings)
        expected += listing;
    run.WaitStdout(
        [&](const std::string& out) { return program.Native(out).size() >= expected.size(); },
        kOutputPatience);
    ASSERT_TRUE(Shows(settled));
    EXPECT_TRUE(EndsWithEscape());

    std::vector<std::string> printed = SplitListings(Stdout());
    EXPECT_EQ(printed.size(), model.listings.size());
    for (size_t i = 0; i < std::min(printed.size(), model.listings.size()); i++)
        if (printed[i] != model.listings[i]) {
            ADD_FAILURE() << "listing " << i + 1 << " is\n"
                          << printed[i] << "expected\n"
                          << model.listings[i];
            break;
        }
    if (kSanitized) return;
    const long early = readings.front().kib, late = readings.back().kib;
    Report("rss_after_" + std::to_string(kOneByOne) + "_kib", std::to_string(early));
    Report("rss_after_" + std::to_string(presses) + "_kib", std::to_string(late));
    Report("rss_kib_by_presses", Describe(readings));
    ASSERT_GT(early, 0);
    EXPECT_LT(LeakKiB(readings), kFlatKiB)
        << "resident memory grew from " << early << " KiB to " << late
        << " KiB, not in steps; KiB after each number of presses: " << Describe(readings);
}

INSTANTIATE_TEST_SUITE_P(Pictures, QStress,
                         ::testing::Values(StressCase{"Thousand640x480", 640, 480, 1000},
                                           StressCase{"TwoHundred4096x4096", 4096, 4096, 200}),
                         [](const ::testing::TestParamInfo<StressCase>& p) {
                             return std::string(p.param.name);
                         });

class Extremes : public Robust, public ::testing::WithParamInterface<PictureCase> {};

// The 1 x 10000 window is 10430 rows, taller than the screen: its top rows are compared.
TEST_P(Extremes, ShowSegmentAndEnd) {
    Demo demo(GetParam().make());
    ShowSegmentAndEnd(demo);
    EXPECT_EQ(Stdout(), demo.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Extremes,
    ::testing::Values(PictureCase{"OnePixel", [] { return Picture(1, 1, kRed); }},
                      PictureCase{"OneColumn1x10000", [] { return Column(10000); }}),
    [](const ::testing::TestParamInfo<PictureCase>& p) { return std::string(p.param.name); });

struct FileCase {
    const char* name;
    const char* file;                                  // in the fixture folder
    std::function<bool(const std::string& path)> make; // false when it cannot be made
    bool rootReadsIt;                                  // skipped as root
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class NotAPictureFile : public Robust, public ::testing::WithParamInterface<FileCase> {};

// Each is refused as a picture that cannot be read; the bound on the wait catches a program that
// blocks on the FIFO or reads the device for ever.
TEST_P(NotAPictureFile, ExitsWithStatusOneAndPrintsNothing) {
    const FileCase& c = GetParam();
    if (c.rootReadsIt && geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads a file whatever its permissions";
    std::string path = dir.File(c.file);
    ASSERT_TRUE(c.make(path)) << path;
    ASSERT_TRUE(Start({path})) << run.error;
    ASSERT_TRUE(run.WaitExit(kExitPatience)) << "still running after " << kExitPatience << " s";
    EXPECT_EQ(run.TermSignal(), 0) << State();
    EXPECT_EQ(run.ExitCode(), 1) << State();
    EXPECT_EQ(Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAPictureFile,
    ::testing::Values(
        FileCase{"Directory", "x.bmp",
                 [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, false},
        FileCase{"FifoWithoutWriter", "f.bmp",
                 [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false},
        FileCase{"EmptyFile", "e.bmp", [](const std::string& p) { return WriteFile(p, {}); },
                 false},
        FileCase{"LinkToEndlessDevice", "z.bmp",
                 [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; }, false},
        FileCase{"NoReadPermission", "u.bmp",
                 [](const std::string& p) {
                     return WriteFile(p, Bmp24(Picture(8, 8, kRed))) && chmod(p.c_str(), 0) == 0;
                 },
                 true}),
    [](const ::testing::TestParamInfo<FileCase>& p) { return std::string(p.param.name); });

// Measured here (Mesa's llvmpipe, glibc, one malloc arena): the program with a 640 x 480 picture
// runs from about 265 MiB of address space on (with less, Mesa crashes creating its context),
// and the 8192 x 8192 picture, 192 MiB of pixels, loads from about 455 MiB on. 360 MiB lies
// some 90 MiB from both.
const unsigned long long kAddressSpace = 360ull << 20;
const int kHugeSide = 8192;

class AddressSpaceLimit : public Robust {
protected:
    void SetUp() override {
        if (kSanitized)
            GTEST_SKIP() << "a sanitized program cannot run with its address space limited";
        if (program.platform == Platform::kQemu)
            GTEST_SKIP() << "qemu-user does not hold the program to an address-space limit";
        if (program.platform == Platform::kWine)
            GTEST_SKIP() << "Wine cannot start under an address-space limit: it reserves "
                            "most of the address space for itself as it starts";
        Robust::SetUp();
        run.addressSpaceLimit = kAddressSpace;
        // With an arena per thread, Mesa's worker threads reserve 64 MiB each, racing Mesa's own
        // mappings for the space left: the program would need more, and Mesa, when it loses the
        // race, crashes before the picture is read. Mesa starts a worker per core, each with a
        // stack of its own (8 MiB here): the figures above are for the two of this machine, and
        // on one with 16 cores Mesa would crash under the limit whatever the picture.
        run.environment = {"MALLOC_ARENA_MAX=1", "LP_NUM_THREADS=2"};
    }
};

TEST_F(AddressSpaceLimit, PictureBeyondItEndsWithStatusOne) {
    BmpFile f;
    f.width = f.height = kHugeSide;
    std::string path = dir.File("huge.bmp");
    ASSERT_TRUE(WriteRows(path, f, size_t(kHugeSide) * 3, [](int, unsigned char* row) {
        for (int i = 0; i < kHugeSide * 3; i++)
            row[i] = i % 3 == 2 || i >= kHugeSide * 3 / 2 ? 255 : 0; // red, then white
    }));
    ASSERT_TRUE(Start({path})) << run.error;
    ASSERT_TRUE(run.WaitExit(kExitPatience)) << State();
    EXPECT_EQ(run.TermSignal(), 0) << State();
    EXPECT_EQ(run.ExitCode(), 1) << State();
    EXPECT_EQ(Stdout(), "");
    // Without the limit the same file opens: the status above is the limit's doing.
    run.addressSpaceLimit = 0;
    EXPECT_TRUE(StartWithWindow({path}));
}

// The limit leaves the window and the keys working: what fails above is the picture.
TEST_F(AddressSpaceLimit, SmallPictureStillWorksUnderIt) {
    Demo demo(Patchwork(640, 480));
    ShowSegmentAndEnd(demo);
}

// The executable `name` on the PATH, or "".
std::string InPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        std::string file = (d.empty() ? "." : d) + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

class Valgrind : public Robust {};

// q, 2, q and Escape under memcheck, each step compared with the model. Mesa leaks its context
// at exit and glibc's loader reads past strings on some set-ups: faults are judged by where they
// are made, and valgrind's exit status is left alone.
TEST_F(Valgrind, FindsNoFaultOfTheProgramOverTheKeys) {
    if (kSanitized) GTEST_SKIP() << "valgrind cannot run a sanitized program";
    if (program.Emulated())
        GTEST_SKIP() << "valgrind cannot follow the program through " << program.Describe();
    std::string valgrind = InPath("valgrind");
    if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";
    Demo demo(Patchwork(64, 48));
    std::string picture = dir.File("picture.bmp"), logFile = dir.File("vg.log");
    ASSERT_TRUE(WriteFile(picture, Bmp24(demo.picture)));
    // The renderer that ran clean here, drawing in the program's thread: under memcheck that
    // takes a third less time than with worker threads.
    run.environment = {"GALLIUM_DRIVER=llvmpipe", "LP_NUM_THREADS=0"};
    ASSERT_TRUE(run.Start(valgrind,
                          {"--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                           "--fullpath-after=", "--num-callers=40", "--log-file=" + logFile,
                           program.command[0], picture},
                          displayName))
        << run.error;
    ASSERT_TRUE(HasWindow());
    ASSERT_TRUE(Shows(demo.Window()));
    for (KeySym key : {KeySym('q'), KeySym('2'), KeySym('q')}) {
        SCOPED_TRACE("key " + std::string(1, char(key)));
        ASSERT_TRUE(Press(key));
        if (key == 'q')
            demo.PressQ();
        else
            demo.Press2();
        EXPECT_TRUE(Printed(demo.printed));
        EXPECT_TRUE(Shows(demo.Window()));
    }
    EXPECT_TRUE(EndsWithEscape());

    std::ifstream in(logFile);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::vector<VgReport> reports = ReadVgLog(log, &lines);
    const VgProgram built{QUADTREE_SOURCE_DIR, QUADTREE_EXE};
    int elsewhere = 0;
    for (const VgReport& r : reports) {
        if (!IsFault(r)) continue;
        if (!InProgram(r, built)) {
            elsewhere++;
            continue;
        }
        std::string stack;
        for (const std::string& f : r.frames)
            stack += "\n    " + f;
        ADD_FAILURE() << r.what << stack;
    }
    VgSummary summary = Summarise(lines);
    Report("valgrind_summary", summary.errors);
    Report("valgrind_leaks", summary.lost);
    Report("valgrind_reports_outside_the_program", std::to_string(elsewhere));
    EXPECT_NE(summary.errors, "") << "valgrind's log has no summary:\n" << log;
}

} // namespace
