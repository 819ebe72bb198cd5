// quadtree-drive, the demo's way of running the program without a display: it prints the
// program's listing and saves screenshots of the window that show what the window showed.
#include "BmpWriter.h"
#include "Launch.h"
#include "Patience.h"
#include "Picture.h"
#include "QuadModel.h"
#include "TempDir.h"
#include "XHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The width and height from a PNG's header, or 0 x 0.
void PngSize(const std::string& path, int* w, int* h) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *w = *h = 0;
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return;
    auto be32 = [&bytes](size_t at) {
        return int(uint8_t(bytes[at]) << 24 | uint8_t(bytes[at + 1]) << 16 |
                   uint8_t(bytes[at + 2]) << 8 | uint8_t(bytes[at + 3]));
    };
    *w = be32(16);
    *h = be32(20);
}

TEST(Drive, PrintsTheListingAndSavesAScreenshotAfterEachKey) {
    if (ProgramUnderTest(QUADTREE_EXE).Emulated())
        GTEST_SKIP() << "the drive runs this machine's own build, for the demo";
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    Picture p(64, 48, kWhite);
    p.Fill(32, 0, 64, 48, kRed);
    p.Fill(0, 0, 8, 6, kBlack);
    ASSERT_TRUE(WriteFile(dir.File("p.bmp"), Bmp24(p)));
    ProgramRun run;
    // The drive starts its own X server; the display given here is not used.
    ASSERT_TRUE(
        run.Start(QUADTREE_DRIVE, {"--out", dir.File("shots"), dir.File("p.bmp"), "q", "2"}, ":0"));
    ASSERT_TRUE(run.WaitExit(kExitPatience)) << run.Describe();
    EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();

    Demo model(p);
    model.PressQ();
    std::string shots = dir.File("shots");
    std::string expected = "screenshot: " + shots + "/window.png\n" + model.printed +
                           "screenshot: " + shots + "/after-q.png\nscreenshot: " + shots +
                           "/after-2.png\n";
    EXPECT_EQ(run.Stdout(), expected);
    for (const char* name : {"window.png", "after-q.png", "after-2.png"}) {
        int w, h;
        PngSize(shots + "/" + name, &w, &h);
        EXPECT_EQ(w, 1000) << name;
        EXPECT_EQ(h, 48 + 430) << name;
    }
}

} // namespace
