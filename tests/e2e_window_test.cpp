// End-to-end tests of the program under a private Xvfb: the window's title, size, place and
// exact pixels for pictures of several shapes, and the exits on bad command lines.
#include "BmpReader.h"
#include "BmpWriter.h"
#include "Picture.h"
#include "ProgramTest.h"
#include "QuadModel.h"
#include "XHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each channel runs at its own rate in x and y, so a flipped, shifted or sheared picture, a
// lost row padding or swapped red and blue all change pixels; each corner has its own colour
// so a flip is obvious in the failure message too.
Picture Pattern(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.Set(x, y,
                  Rgb{(unsigned char)(x * 7 + y * 3), (unsigned char)(x * 2 + y * 11 + 64),
                      (unsigned char)(x * x / 3 + y * 5 + 128)});
    const int m = 6;
    p.Fill(0, 0, m, m, Rgb{230, 20, 20});          // bottom left
    p.Fill(w - m, 0, w, m, Rgb{20, 200, 40});      // bottom right
    p.Fill(0, h - m, m, h, Rgb{250, 220, 10});     // top left
    p.Fill(w - m, h - m, w, h, Rgb{140, 30, 200}); // top right
    return p;
}

// The window the program should show for `picture`, row 0 at the bottom: the picture at the
// lower left (cut at the window's right edge), the white canvas 10 rows above it, blue elsewhere.
Picture ExpectedWindow(const Picture& picture) {
    Picture w(kWindowWidth, picture.height + kWindowExtra, kBlue);
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < std::min(picture.width, kWindowWidth); x++)
            w.Set(x, y, picture.Get(x, y));
    int canvas = picture.height + kCanvasGap;
    w.Fill(0, canvas, kWindowWidth, canvas + kCanvasHeight, kWhite);
    return w;
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v)
        s += (s.empty() ? "\"" : ", \"") + t + "\"";
    return s.empty() ? "none" : s;
}

class E2e : public ProgramTest {
protected:
    // A sanitized build reports on standard error and may still exit with the expected status.
    void ExpectNoSanitizerReport() {
        std::string err = run.Stderr();
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
    }

    std::string WindowsAndState() { return "windows: " + Joined(WindowTitles(x)) + "; " + State(); }
};

struct LayoutCase {
    const char* name;
    int width, height;
    std::vector<std::string> options; // toolkit options before the file name
    const char* file = "picture.bmp";
};

// GoogleTest names a failing case by its parameter: print its name, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowLayout : public E2e, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WindowLayout, ShowsPictureAndCanvasOnBlueAtFinalSize) {
    const LayoutCase& c = GetParam();
    Picture picture = Pattern(c.width, c.height);
    std::string path = dir.File(c.file);
    ASSERT_TRUE(WriteFile(path, Bmp24(picture)));
    std::vector<std::string> args = c.options;
    args.push_back(path);
    ASSERT_TRUE(Start(args)) << run.error;

    WaitForWindow();
    ASSERT_NE(w, Window(0)) << "no window titled \"" << kTitle << "\"; " << WindowsAndState();
    std::string why;
    EXPECT_TRUE(WaitForContents(x, w, ExpectedWindow(picture), kShowPatience, &why))
        << why << "; " << WindowsAndState();
    EXPECT_TRUE(PlacedAt(0, 0, kWindowWidth, c.height + kWindowExtra));
    EXPECT_EQ(WindowsTitled(x, kTitle).size(), 1u);
    EXPECT_TRUE(run.Running()) << WindowsAndState();
    EXPECT_EQ(Stdout(), "");
    ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WindowLayout,
    ::testing::Values(LayoutCase{"Narrow640x480", 640, 480, {}},
                      LayoutCase{"WiderThanWindow1100x300", 1100, 300, {}},
                      LayoutCase{"TallerThanCanvas300x700", 300, 700, {}},
                      LayoutCase{"UnevenWidth301x203", 301, 203, {}},
                      // glutInit must take its options out before the file name is read.
                      LayoutCase{"AfterGeometryOption", 120, 90, {"-geometry", "200x200+0+0"}},
                      // "ñandú 日本.bmp": on Windows, beyond what the ANSI code page holds.
                      LayoutCase{"NameInSeveralScripts",
                                 90,
                                 60,
                                 {},
                                 "\xc3\xb1"
                                 "and\xc3\xba \xe6\x97\xa5\xe6\x9c\xac.bmp"}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

class Samples : public E2e, public ::testing::WithParamInterface<const char*> {};

// The bundled pictures open as the reader decodes them (blocks.bmp is RLE8, uneven.bmp has
// padded 8-bit rows).
TEST_P(Samples, OpenInTheWindow) {
    std::string path = std::string(SAMPLES_DIR) + "/" + GetParam();
    OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str()));
    ASSERT_NE(rec, nullptr) << path;
    Picture picture = PictureOf(rec->sizeX, rec->sizeY, rec->data);
    ASSERT_TRUE(Start({path})) << run.error;
    WaitForWindow();
    ASSERT_NE(w, Window(0)) << WindowsAndState();
    std::string why;
    EXPECT_TRUE(WaitForContents(x, w, ExpectedWindow(picture), kShowPatience, &why))
        << why << "; " << WindowsAndState();
}

INSTANTIATE_TEST_SUITE_P(Bundled, Samples,
                         ::testing::Values("blocks.bmp", "gradients.bmp", "uneven.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string n = p.param;
                             return n.substr(0, n.find('.'));
                         });

struct FailureCase {
    const char* name;
    std::vector<std::string> args; // "@" at the start stands for the fixture folder
    bool usage;                    // a one-line usage message on standard error
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class BadCommandLine : public E2e, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BadCommandLine, ExitsWithStatusOneAndPrintsNothing) {
    const FailureCase& c = GetParam();
    // A real picture under a name the program must refuse, and text under a name it accepts.
    ASSERT_TRUE(WriteFile(dir.File("picture.png"), Bmp24(Pattern(16, 16))));
    const std::string text = "this is not a picture\n";
    ASSERT_TRUE(WriteFile(dir.File("text.bmp"), Bytes(text.begin(), text.end())));
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a[0] == '@' ? dir.path + a.substr(1) : a);
    ASSERT_TRUE(Start(args)) << run.error;

    ASSERT_TRUE(run.WaitExit(kExitPatience)) << WindowsAndState();
    EXPECT_EQ(run.TermSignal(), 0) << WindowsAndState();
    EXPECT_EQ(run.ExitCode(), 1) << WindowsAndState();
    EXPECT_EQ(Stdout(), "");
    ExpectNoSanitizerReport();
    if (c.usage) {
        std::string err = ToolkitWarningsLeftOut(program.Native(run.Stderr()));
        EXPECT_TRUE(err.size() > 1 && err.find('\n') == err.size() - 1)
            << "not one line: \"" << err << "\"";
        std::transform(err.begin(), err.end(), err.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        EXPECT_NE(err.find("usage"), std::string::npos) << "no usage message: \"" << err << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(FailureCase{"PngName", {"@/picture.png"}, false},
                      FailureCase{"MissingFile", {"@/absent.bmp"}, false},
                      FailureCase{"NotABmp", {"@/text.bmp"}, false},
                      FailureCase{"NoFileName", {}, true},
                      // Options alone leave no file name once glutInit has taken them.
                      FailureCase{"OnlyToolkitOptions", {"-geometry", "200x200+0+0"}, true}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

} // namespace
