// The demo's front door: quadtree-prepare on pictures of every format it converts (the copy read
// back through the program's reader), on each kind of file it refuses (one line naming the file
// and saying why), and scripts/demo itself, without a display, showing a PNG and a JPEG; and
// neither leaving anything behind when the copy cannot be written.
#include "BmpReader.h"
#include "BmpWriter.h"
#include "Picture.h"
#include "QuadModel.h"
#include "TempDir.h"
#include "XHarness.h"

#include "stb_image_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

const double kPatience = 60; // seconds; the demo checks its packages before it runs
// This build's folder, which the demo runs as it is instead of building build/.
const std::string kBuildDir = std::filesystem::path(QUADTREE_PREPARE).parent_path().string();
// Runs a program with a limit on the size of the files it writes, smaller than any copy here.
const char* const kPrlimit = "/usr/bin/prlimit";
const char* const kFileSizeLimit = "--fsize=65536";
const std::string kCannotWrite =
    "its BMP copy cannot be written in the temporary folder: file too large";
// Sixteen colours, each channel different in each, laid so that a flipped, shifted or swapped
// copy differs; few enough for a GIF's colour table.
Picture Varied(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int i = (x * 7 + y * 3 + x * y) % 16;
            p.Set(x, y,
                  Rgb{(unsigned char)(i * 16 + 3), (unsigned char)(255 - i * 15),
                      (unsigned char)(i * 97)});
        }
    return p;
}

// The picture's rows top to bottom, as stb_image_write takes them, with `alpha` (one value a
// pixel, in the same order as the picture's pixels) when given.
std::vector<unsigned char> TopDown(const Picture& p, const std::vector<unsigned char>& alpha = {}) {
    const int n = alpha.empty() ? 3 : 4;
    std::vector<unsigned char> out;
    for (int y = p.height - 1; y >= 0; y--)
        for (int x = 0; x < p.width; x++) {
            Rgb c = p.Get(x, y);
            out.insert(out.end(), {c.r, c.g, c.b});
            if (n == 4) out.push_back(alpha[size_t(y) * p.width + x]);
        }
    return out;
}

bool WritePngFile(const std::string& path, const Picture& p,
                  const std::vector<unsigned char>& alpha = {}) {
    int n = alpha.empty() ? 3 : 4;
    return stbi_write_png(path.c_str(), p.width, p.height, n, TopDown(p, alpha).data(),
                          p.width * n) != 0;
}

// A GIF with a 256-colour table (the picture's colours, in order of appearance) and an LZW
// stream of literal codes only, cleared before its codes grow past 9 bits.
Bytes Gif(const Picture& p) {
    std::vector<Rgb> table;
    std::vector<int> indices;
    for (int y = p.height - 1; y >= 0; y--)
        for (int x = 0; x < p.width; x++) {
            Rgb c = p.Get(x, y);
            size_t i = 0;
            while (i < table.size() && table[i] != c)
                i++;
            if (i == table.size()) table.push_back(c);
            indices.push_back(int(i));
        }
    table.resize(256, kBlack);
    Bytes g = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0xF7, 0, 0};
    Put16(g, 6, uint16_t(p.width));
    Put16(g, 8, uint16_t(p.height));
    for (const Rgb& c : table)
        g.insert(g.end(), {c.r, c.g, c.b});
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8});
    Put16(g, g.size() - 6, uint16_t(p.width));
    Put16(g, g.size() - 4, uint16_t(p.height));
    const int kClear = 256, kEnd = 257, kRun = 250;
    Bytes lzw;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= uint32_t(c) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            lzw.push_back(uint8_t(bits));
    };
    for (size_t i = 0; i < indices.size(); i++) {
        if (i % kRun == 0) code(kClear);
        code(indices[i]);
    }
    code(kEnd);
    if (count > 0) lzw.push_back(uint8_t(bits));
    for (size_t at = 0; at < lzw.size(); at += 255) {
        size_t n = std::min<size_t>(255, lzw.size() - at);
        g.push_back(uint8_t(n));
        g.insert(g.end(), lzw.begin() + ptrdiff_t(at), lzw.begin() + ptrdiff_t(at + n));
    }
    g.insert(g.end(), {0, 0x3B});
    return g;
}

// A binary PNM (P6).
Bytes Ppm(const Picture& p) {
    std::string head =
        "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    Bytes b(head.begin(), head.end());
    std::vector<unsigned char> rows = TopDown(p);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A PNG whose header claims w x h pixels; its data is a small picture's.
Bytes PngClaiming(const std::string& scratch, uint32_t w, uint32_t h) {
    if (!WritePngFile(scratch, Picture(2, 2))) return {};
    std::ifstream in(scratch, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < 4; i++) {
        b[16 + i] = uint8_t(w >> (24 - 8 * i));
        b[20 + i] = uint8_t(h >> (24 - 8 * i));
    }
    uint32_t crc = uint32_t(crc32(0, &b[12], 17)); // the IHDR chunk's type and data
    for (int i = 0; i < 4; i++)
        b[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return b;
}

// A picture read back through the program's reader; empty when refused.
Picture ReadBack(const std::string& path) {
    OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str()));
    if (rec == nullptr) return Picture();
    return PictureOf(rec->sizeX, rec->sizeY, rec->data);
}

// The names in `folder`, where nothing should be left.
std::vector<std::string> Left(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(folder, e))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < s.size(); at = end + 1) {
        end = s.find('\n', at);
        if (end == std::string::npos) end = s.size();
        lines.push_back(s.substr(at, end - at));
    }
    return lines;
}

class Prepare : public ::testing::Test {
protected:
    TempDir dir;
    ProgramRun run;
    std::string copy; // the BMP copy it printed, removed afterwards with its folder

    void SetUp() override { ASSERT_TRUE(dir.Create()); }
    void TearDown() override {
        std::error_code e;
        if (!copy.empty())
            std::filesystem::remove_all(std::filesystem::path(copy).parent_path(), e);
    }

    // Runs quadtree-prepare on `path` to its end.
    ::testing::AssertionResult Run(const std::string& path) {
        if (!run.Start(QUADTREE_PREPARE, {path}, ""))
            return ::testing::AssertionFailure() << run.error;
        if (!run.WaitExit(kPatience)) return ::testing::AssertionFailure() << "still running";
        return ::testing::AssertionSuccess();
    }

    // The copy of `path` it shows, checked for what it printed; "" when it did not convert.
    std::string Converted(const std::string& path, const std::string& kind) {
        if (!Run(path)) return "";
        std::vector<std::string> out = Lines(run.Stdout()), err = Lines(run.Stderr());
        EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
        if (out.size() != 1 || err.size() != 1) {
            ADD_FAILURE() << "printed \"" << run.Stdout() << "\" and \"" << run.Stderr() << "\"";
            return "";
        }
        copy = out[0];
        EXPECT_EQ(err[0],
                  "demo: " + path + " is " + kind + "; showing a 24-bit BMP copy of it: " + copy);
        EXPECT_EQ(copy.substr(copy.size() - 4), ".bmp");
        return copy;
    }
};

struct FormatCase {
    const char* name;
    const char* file;
    const char* kind;
    std::function<bool(const std::string& path, const Picture& p)> write;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class Formats : public Prepare, public ::testing::WithParamInterface<FormatCase> {};

// Each format it converts comes back through the reader as the same picture, whatever its name.
TEST_P(Formats, ConvertToTheSamePicture) {
    const FormatCase& c = GetParam();
    Picture picture = Varied(37, 23); // odd sizes: the copy's rows are padded
    std::string path = dir.File(c.file);
    ASSERT_TRUE(c.write(path, picture));
    std::string bmp = Converted(path, c.kind);
    ASSERT_NE(bmp, "");
    EXPECT_EQ(Difference(picture, ReadBack(bmp)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lossless, Formats,
    ::testing::Values(FormatCase{"Png", "p.png", "a PNG picture",
                                 [](auto& f, auto& p) { return WritePngFile(f, p); }},
                      FormatCase{"PngNamedBmp", "p.bmp", "a PNG picture",
                                 [](auto& f, auto& p) { return WritePngFile(f, p); }},
                      FormatCase{"Gif", "p.gif", "a GIF picture",
                                 [](auto& f, auto& p) { return WriteFile(f, Gif(p)); }},
                      FormatCase{"Tga", "p.tga", "a TGA picture",
                                 [](auto& f, auto& p) {
                                     return stbi_write_tga(f.c_str(), p.width, p.height, 3,
                                                           TopDown(p).data()) != 0;
                                 }},
                      FormatCase{"Ppm", "p.ppm", "a PNM picture",
                                 [](auto& f, auto& p) { return WriteFile(f, Ppm(p)); }}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

// Transparency is composed onto white: clear pixels become white, half-clear ones pale.
TEST_F(Prepare, ComposesAlphaOntoWhite) {
    Picture p(4, 1);
    const Rgb colours[] = {kRed, kGreen, kBlue, Rgb{10, 20, 30}};
    const unsigned char alphas[] = {0, 128, 255, 64};
    for (int x = 0; x < 4; x++)
        p.Set(x, 0, colours[x]);
    std::string path = dir.File("clear.png");
    ASSERT_TRUE(WritePngFile(path, p, {alphas, alphas + 4}));
    std::string bmp = Converted(path, "a PNG picture");
    ASSERT_NE(bmp, "");
    Picture expected(4, 1);
    for (int x = 0; x < 4; x++) {
        auto on = [&](unsigned char c) {
            return (unsigned char)((c * alphas[x] + 255 * (255 - alphas[x]) + 127) / 255);
        };
        expected.Set(x, 0, Rgb{on(colours[x].r), on(colours[x].g), on(colours[x].b)});
    }
    EXPECT_EQ(expected.Get(0, 0), kWhite);
    EXPECT_EQ(Difference(expected, ReadBack(bmp)), "");
}

// A BMP the program reads is shown as it is, with nothing copied.
TEST_F(Prepare, ReadableBmpIsShownAsItIs) {
    std::string path = dir.File("p.BMP");
    ASSERT_TRUE(WriteFile(path, Bmp24(Varied(5, 3))));
    ASSERT_TRUE(Run(path));
    EXPECT_EQ(run.ExitCode(), 0);
    EXPECT_EQ(run.Stdout(), path + "\n");
    EXPECT_EQ(run.Stderr(), "");
}

// A copy that cannot be written, past a file-size limit, is removed with its folder, and the line
// says why.
TEST_F(Prepare, CopyThatCannotBeWrittenLeavesNothing) {
    if (access(kPrlimit, X_OK) != 0) GTEST_SKIP() << "no " << kPrlimit << " to limit file sizes";
    std::string tmp = dir.File("tmp"), path = dir.File("halves.png");
    ASSERT_TRUE(std::filesystem::create_directory(tmp));
    ASSERT_TRUE(WritePngFile(path, Halves(640, 480)));
    run.environment = {"TMPDIR=" + tmp};
    ASSERT_TRUE(run.Start(kPrlimit, {kFileSizeLimit, QUADTREE_PREPARE, path}, "")) << run.error;
    ASSERT_TRUE(run.WaitExit(kPatience));
    EXPECT_EQ(run.ExitCode(), 1) << run.Describe();
    EXPECT_EQ(run.Stdout(), "");
    EXPECT_EQ(run.Stderr(), "demo: " + path + ": " + kCannotWrite + "\n");
    EXPECT_EQ(Left(tmp), std::vector<std::string>{});
}

struct RefusalCase {
    const char* name;
    const char* file;                                  // in the fixture folder
    std::function<bool(const std::string& path)> make; // false when it cannot be made
    const char* why;                                   // what follows "demo: FILE: "
    const char* portuguese = nullptr; // the same in Brazilian Portuguese, where it is checked
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

std::string RefusalName(const ::testing::TestParamInfo<RefusalCase>& p) {
    return p.param.name;
}

class Refusals : public Prepare, public ::testing::WithParamInterface<RefusalCase> {};

// One line on standard error, naming the file and saying why; nothing on standard output.
TEST_P(Refusals, SayWhyInOneLine) {
    const RefusalCase& c = GetParam();
    std::string path = dir.File(c.file);
    if (std::string(c.name) == "NoReadPermission" && geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads a file whatever its permissions";
    ASSERT_TRUE(c.make(path)) << path;
    ASSERT_TRUE(Run(path));
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Stdout(), "");
    EXPECT_EQ(run.Stderr(), "demo: " + path + ": " + c.why + "\n");
}

Bytes Patched(Bytes b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
}

const Bytes kBmp = Bmp24(Varied(5, 3));

const RefusalCase kRefusals[] = {
    RefusalCase{"Missing", "absent.bmp", [](auto&) { return true; }, "it does not exist"},
    RefusalCase{"Folder", "folder.bmp",
                [](auto& f) { return std::filesystem::create_directory(f); },
                "it is a folder, not a file", "é uma pasta, não um arquivo"},
    RefusalCase{"Fifo", "fifo.bmp", [](auto& f) { return mkfifo(f.c_str(), 0644) == 0; },
                "it is not a regular file (a device, a FIFO or a socket)"},
    RefusalCase{"NoReadPermission", "secret.bmp",
                [](auto& f) { return WriteFile(f, kBmp) && chmod(f.c_str(), 0) == 0; },
                "it cannot be read (no permission to read it, or a read error)"},
    RefusalCase{"BmpWithoutBmpName", "p.dib", [](auto& f) { return WriteFile(f, kBmp); },
                "its name does not end in .bmp, and the program opens no other names"},
    RefusalCase{"Text", "notes.bmp",
                [](auto& f) {
                    return WriteFile(f, Bytes{'h', 'i', ' ', 'B', '\n'});
                },
                "it is not a BMP file: it is text", "não é um arquivo BMP: é texto"},
    RefusalCase{"Empty", "empty.bmp", [](auto& f) { return WriteFile(f, {}); }, "it is empty",
                "está vazio"},
    RefusalCase{"Unknown", "x.bmp",
                [](auto& f) {
                    return WriteFile(f, Bytes{0, 1, 2, 3, 200});
                },
                "it is not a BMP file, nor a PNG, JPEG, GIF, TGA or PNM picture"},
    RefusalCase{"DamagedPng", "cut.png",
                [](auto& f) {
                    return WritePngFile(f, Varied(8, 8)) &&
                           (std::filesystem::resize_file(f, 20), true);
                },
                "it is a PNG picture, but a damaged one"},
    RefusalCase{"PlainPnm", "ascii.pbm",
                [](auto& f) {
                    return WriteFile(f, Bytes{'P', '1', '\n', '1', ' ', '1', '\n', '0'});
                },
                "it is a PNM picture of a kind the demo does not convert (only binary P5 and "
                "P6 are)"},
    RefusalCase{"PngTooLarge", "huge.png",
                [](auto& f) { return WriteFile(f, PngClaiming(f, 40000, 40000)); },
                "it is a PNG picture too large for the demo to convert: its decoder, "
                "stb_image, takes at most 2^30 bytes of pixels (357,913,941 pixels in "
                "colour)",
                "é uma imagem PNG grande demais para a demonstração converter: seu "
                "decodificador, o stb_image, aceita no máximo 2^30 bytes de pixels "
                "(357.913.941 pixels em cores)"},
    RefusalCase{"PnmTooLarge", "huge.ppm",
                [](auto& f) {
                    std::string h = "P6\n40000 40000\n255\n";
                    return WriteFile(f, Bytes(h.begin(), h.end()));
                },
                "it is a PNM picture too large for the demo to convert: its decoder, "
                "stb_image, takes at most 2^31 bytes of pixels (715,827,882 pixels in "
                "colour)"},
    // The BMP kinds the reader refuses, in its own words.
    RefusalCase{"BmpHoldingJpeg", "jpeg.bmp",
                [](auto& f) { return WriteFile(f, Patched(kBmp, kInfoAt + 16, 4)); },
                "it is a BMP file holding a JPEG picture, a kind the program does not read"},
    RefusalCase{"BmpHoldingPng", "png.bmp",
                [](auto& f) { return WriteFile(f, Patched(kBmp, kInfoAt + 16, 5)); },
                "it is a BMP file holding a PNG picture, a kind the program does not read"},
    RefusalCase{"Bmp64Bit", "deep.bmp",
                [](auto& f) {
                    Bytes b = kBmp;
                    Put16(b, kInfoAt + 14, 64);
                    return WriteFile(f, b);
                },
                "it is a BMP file with 64-bit pixels, a kind the program does not read"},
    RefusalCase{"BmpOverTheLimit", "big.bmp",
                [](auto& f) {
                    return WriteFile(
                        f, Patched(Patched(kBmp, kInfoAt + 4, 40000), kInfoAt + 8, 40000));
                },
                "it is a BMP file of more than 2^30 pixels (1,073,741,824), the program's limit",
                "é um arquivo BMP de mais de 2^30 pixels (1.073.741.824), o limite do programa"},
    RefusalCase{"BmpCutShort", "short.bmp",
                [](auto& f) { return WriteFile(f, Bytes(kBmp.begin(), kBmp.end() - 20)); },
                "it is a BMP file cut short: it holds less than its header announces",
                "é um arquivo BMP truncado: contém menos do que seu cabeçalho anuncia"}};

INSTANTIATE_TEST_SUITE_P(Files, Refusals, ::testing::ValuesIn(kRefusals), RefusalName);

// The environments a language is asked in, and whether each asks for Brazilian Portuguese: the
// first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set decides. This
// machine, as a fresh Debian one, has generated no pt_BR locale, and the words come all the same.
struct LanguageCase {
    const char* name;
    std::vector<std::string> set; // the rest of the four are empty, as if unset
    bool portuguese;
};

const LanguageCase kLanguages[] = {
    {"LANG=pt_BR.UTF-8", {"LANG=pt_BR.UTF-8"}, true},
    {"LANGUAGE=pt", {"LANGUAGE=pt"}, true},
    {"LC_MESSAGES over LANG", {"LC_MESSAGES=pt_BR.UTF-8", "LANG=C.UTF-8"}, true},
    {"LANG=C.UTF-8", {"LANG=C.UTF-8"}, false},
    {"none", {}, false},
    {"LC_ALL over LC_MESSAGES", {"LC_ALL=C.UTF-8", "LC_MESSAGES=pt_BR.UTF-8"}, false},
    {"LANGUAGE's first entry", {"LANGUAGE=en:pt_BR", "LANG=pt_BR.UTF-8"}, false}};

// An environment in which the four variables are those `set` gives, the others empty.
std::vector<std::string> Asking(const std::vector<std::string>& set) {
    std::vector<std::string> environment = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="};
    for (const std::string& value : set)
        for (std::string& variable : environment)
            if (value.compare(0, variable.size(), variable) == 0) variable = value;
    return environment;
}

class SpokenRefusals : public Prepare, public ::testing::WithParamInterface<RefusalCase> {};

// The line in Brazilian Portuguese where the environment asks for it, its numbers written as
// Portuguese writes them, and in English as ever where it does not.
TEST_P(SpokenRefusals, InTheLanguageAsked) {
    const RefusalCase& c = GetParam();
    std::string path = dir.File(c.file);
    ASSERT_TRUE(c.make(path)) << path;
    for (const LanguageCase& language : kLanguages) {
        SCOPED_TRACE(language.name);
        run.environment = Asking(language.set);
        ASSERT_TRUE(Run(path));
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_EQ(run.Stderr(),
                  "demo: " + path + ": " + (language.portuguese ? c.portuguese : c.why) + "\n");
    }
}

std::vector<RefusalCase> Translated() {
    std::vector<RefusalCase> translated;
    for (const RefusalCase& c : kRefusals)
        if (c.portuguese != nullptr) translated.push_back(c);
    return translated;
}

INSTANTIATE_TEST_SUITE_P(Files, SpokenRefusals, ::testing::ValuesIn(Translated()), RefusalName);

// scripts/demo without a display, as on a fresh machine: a PNG and a JPEG of the README's
// halves show the README's listing, and its copies are gone afterwards.
TEST(Demo, ShowsPngAndJpegWithoutADisplay) {
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    Picture halves = Halves(640, 480);
    std::vector<unsigned char> rows = TopDown(halves);
    ASSERT_TRUE(WritePngFile(dir.File("halves.png"), halves));
    ASSERT_TRUE(stbi_write_jpg(dir.File("halves.jpg").c_str(), 640, 480, 3, rows.data(), 95));
    for (const char* name : {"halves.png", "halves.jpg"}) {
        SCOPED_TRACE(name);
        ProgramRun run;
        run.environment = {"QUADTREE_BUILD_DIR=" + kBuildDir};
        ASSERT_TRUE(run.Start(QUADTREE_DEMO, {dir.File(name)}, "")) << run.error;
        ASSERT_TRUE(run.WaitExit(kPatience * 2)) << run.Stderr();
        EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
        std::string out = run.Stdout(), err = run.Stderr();
        EXPECT_NE(out.find(kHalvesListing), std::string::npos) << out;
        const std::string showing = "; showing a 24-bit BMP copy of it: ";
        size_t at = err.find(showing);
        ASSERT_NE(at, std::string::npos) << err;
        std::string copy = Lines(err.substr(at + showing.size()))[0];
        EXPECT_FALSE(std::filesystem::exists(copy)) << copy << " is left behind";
    }
    ProgramRun run;
    run.environment = {"QUADTREE_BUILD_DIR=" + kBuildDir};
    ASSERT_TRUE(run.Start(QUADTREE_DEMO, {dir.File("none.png")}, "")) << run.error;
    ASSERT_TRUE(run.WaitExit(kPatience * 2));
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Stderr(), "demo: " + dir.File("none.png") + ": it does not exist\n");
}

// scripts/demo where Brazilian Portuguese is asked for, with no pt_BR locale generated: its own
// line and the copy's are in Portuguese, and the program's listing is as ever.
TEST(Demo, SpeaksPortugueseWhereAskedFor) {
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    const std::string picture = dir.File("halves.png");
    ASSERT_TRUE(WritePngFile(picture, Halves(640, 480)));
    ProgramRun run;
    run.environment = Asking({"LANG=pt_BR.UTF-8"});
    run.environment.push_back("QUADTREE_BUILD_DIR=" + kBuildDir);
    ASSERT_TRUE(run.Start(QUADTREE_DEMO, {picture}, "")) << run.error;
    ASSERT_TRUE(run.WaitExit(kPatience * 2)) << run.Stderr();
    EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
    EXPECT_NE(run.Stdout().find(kHalvesListing), std::string::npos) << run.Stdout();
    const std::vector<std::string> err = Lines(run.Stderr());
    ASSERT_EQ(err.size(), 2u) << run.Stderr();
    const std::string showing =
        "demo: " + picture + " é uma imagem PNG; mostrando uma cópia BMP de 24 bits dela: ";
    EXPECT_EQ(err[0].substr(0, showing.size()), showing);
    EXPECT_EQ(err[1], "Sem tela: executando o programa em um servidor X virtual e pressionando q.");
}

// scripts/demo on a PNG whose copy fails, ending with status 1 and nothing left in the temporary
// folder: written past a file-size limit, it says why; and by a quadtree-prepare killed halfway
// through it (a stand-in that starts a copy, then dies as a killed program does), it still
// removes what was written.
TEST(Demo, CopyThatFailsLeavesNothing) {
    if (access(kPrlimit, X_OK) != 0) GTEST_SKIP() << "no " << kPrlimit << " to limit file sizes";
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    const std::string picture = dir.File("halves.png"), standIn = dir.File("killed");
    ASSERT_TRUE(WritePngFile(picture, Halves(640, 480)));
    ASSERT_TRUE(std::filesystem::create_directory(standIn));
    const std::string script = "#!/bin/sh\n"
                               "folder=$(mktemp -d \"$TMPDIR/quadtree-copy-XXXXXX\")\n"
                               "printf BM >\"$folder/halves.bmp\"\n"
                               "kill -KILL $$\n";
    ASSERT_TRUE(WriteFile(standIn + "/quadtree-prepare", Bytes(script.begin(), script.end())));
    std::filesystem::permissions(standIn + "/quadtree-prepare", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    const struct {
        const char* name;
        std::string build;
        std::string why; // the line, if any
    } cases[] = {
        {"past a file-size limit", kBuildDir, "demo: " + picture + ": " + kCannotWrite + "\n"},
        {"killed halfway", standIn, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tmp = dir.File("tmp");
        ASSERT_TRUE(std::filesystem::create_directory(tmp));
        ProgramRun run;
        run.environment = {"QUADTREE_BUILD_DIR=" + c.build, "TMPDIR=" + tmp};
        ASSERT_TRUE(run.Start(kPrlimit, {kFileSizeLimit, QUADTREE_DEMO, picture}, "")) << run.error;
        ASSERT_TRUE(run.WaitExit(kPatience * 2)) << run.Stderr();
        EXPECT_EQ(run.ExitCode(), 1) << run.Describe();
        EXPECT_EQ(run.Stdout(), "");
        EXPECT_EQ(run.Stderr(), c.why);
        EXPECT_EQ(Left(tmp), std::vector<std::string>{});
        std::filesystem::remove_all(tmp);
    }
}

} // namespace
