// The BMP reader on fixtures made in code: every header kind, depth and coding it reads, the
// liberties real files take, and hostile headers and streams that must be refused or survived.
#include "AllocProbe.h"
#include "BmpReader.h"
#include "BmpWriter.h"
#include "Picture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>

namespace {

// The reader's result on a block of exactly the file's size, so that AddressSanitizer sees a
// read one byte past its end (a vector's spare capacity would hide it).
OwnedPixelRecord DecodeExact(const Bytes& file, BmpRefusal* why = nullptr) {
    unsigned char* exact =
        static_cast<unsigned char*>(malloc(file.size() + (file.empty() ? 1 : 0)));
    std::copy(file.begin(), file.end(), exact);
    OwnedPixelRecord rec(DecodeBmp(exact, file.size(), why));
    free(exact);
    return rec;
}

// Decodes in memory and gives the picture back; `ok` says whether a record came back.
Picture Decode(const Bytes& file, bool* ok = nullptr) {
    OwnedPixelRecord rec = DecodeExact(file);
    if (ok != nullptr) *ok = rec != nullptr;
    if (rec == nullptr) return Picture();
    return PictureOf(rec->sizeX, rec->sizeY, rec->data);
}

std::vector<uint32_t> Pattern(int w, int h, int bpp) {
    std::vector<uint32_t> v(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            v[size_t(y) * w + x] = uint32_t(uint64_t(x * 7 + y * 3 + 1) % (uint64_t(1) << bpp));
    return v;
}

std::vector<uint32_t> Colours(int n) {
    std::vector<uint32_t> pal;
    for (int i = 0; i < n; i++)
        pal.push_back(uint32_t(i * 37 % 256) << 16 | uint32_t(i * 91 + 5) % 256 << 8 | (255 - i));
    return pal;
}

const std::vector<uint32_t> kHeaders = {12, 16, 40, 64, 108, 124};

// Every indexed depth under every header kind, with an odd width so that bit packing and row
// padding both matter; Windows headers also top-down.
TEST(BmpReader, IndexedPicturesUnderEveryHeader) {
    const int w = 13, h = 5;
    ForEachLayout(kHeaders, {1, 2, 4, 8}, [&](BmpFile& f) {
        f.width = w;
        f.height = h;
        f.palette = Colours(1 << f.bpp);
        std::vector<uint32_t> indices = Pattern(w, h, f.bpp);
        f.pixels = PackRows(w, h, f.bpp, indices, f.topDown);
        EXPECT_EQ(Difference(Expand(w, h, indices, f.palette), Decode(Encode(f))), "")
            << "header " << f.headerSize << ", " << f.bpp << " bits, top-down " << f.topDown;
    });
}

Picture Varied(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.Set(x, y, Rgb{uint8_t(x * 40 + y), uint8_t(200 - y * 30), uint8_t(x * y * 11 + 7)});
    return p;
}

// Pixels whose channels are whole bytes: 24-bit rows of every padding, 32-bit pixels whose
// fourth byte is ignored, and 32-bit bit fields of whole bytes in any order. Widths up to 40
// give rows shorter and longer than the vector steps, ending at every remainder.
TEST(BmpReader, WholeByteChannels) {
    struct Format {
        uint16_t bpp;
        uint32_t compression;
        uint32_t red, green, blue; // where each channel sits in the stored value
    };
    const Format formats[] = {{24, 0, 0xFF0000, 0xFF00, 0xFF},
                              {32, 0, 0xFF0000, 0xFF00, 0xFF},
                              {32, 3, 0xFF00, 0xFF000000, 0xFF}};
    for (uint32_t header : {12u, 40u, 124u}) {
        for (const Format& fmt : formats) {
            if (header == 12 && fmt.compression != 0) continue;
            for (int w = 1; w <= 40; w++) {
                for (bool topDown : {false, true}) {
                    if (topDown && header == 12) continue;
                    Picture p = Varied(w, 3);
                    auto place = [](uint8_t v, uint32_t mask) {
                        return uint32_t(v) << __builtin_ctz(mask);
                    };
                    std::vector<uint32_t> values;
                    for (int y = 0; y < 3; y++)
                        for (int x = 0; x < w; x++) {
                            Rgb c = p.Get(x, y);
                            uint32_t v =
                                place(c.r, fmt.red) | place(c.g, fmt.green) | place(c.b, fmt.blue);
                            uint32_t spare = ~(fmt.red | fmt.green | fmt.blue);
                            values.push_back(fmt.bpp == 32 ? v | (0xABABABABu & spare) : v);
                        }
                    BmpFile f;
                    f.headerSize = header;
                    f.width = w;
                    f.height = 3;
                    f.topDown = topDown;
                    f.bpp = fmt.bpp;
                    f.compression = fmt.compression;
                    f.masks[0] = fmt.red, f.masks[1] = fmt.green, f.masks[2] = fmt.blue;
                    f.pixels = PackRows(w, 3, fmt.bpp, values, topDown);
                    ASSERT_EQ(Difference(p, Decode(Encode(f))), "")
                        << "header " << header << ", width " << w << ", " << fmt.bpp
                        << " bits, compression " << fmt.compression << ", top-down " << topDown;
                }
            }
        }
    }
}

struct MaskCase {
    const char* name;
    uint32_t headerSize, compression;
    uint16_t bpp;
    uint32_t masks[4];
    std::vector<uint32_t> pixels;
    std::vector<Rgb> expected;
};

// Channels of any width are scaled to 8 bits with rounding; a channel without a mask is 0.
TEST(BmpReader, BitFieldsOfAnyWidth) {
    const MaskCase cases[] = {
        {"555 default",
         40,
         0,
         16,
         {},
         {0x7FFF, 0x4000, 0x0210, 0x0001, 0x8000},
         {kWhite, {132, 0, 0}, {0, 132, 132}, {0, 0, 8}, kBlack}},
        {"565",
         40,
         3,
         16,
         {0xF800, 0x07E0, 0x001F},
         {0xFFFF, 0x0820, 0x8000},
         {kWhite, {8, 4, 0}, {132, 0, 0}}},
        {"565 in V3", 56, 3, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x07E0}, {kGreen}},
        {"4444 alpha",
         40,
         6,
         16,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0xF8F1, 0x0000},
         {{136, 255, 17}, kBlack}},
        {"1-bit and empty",
         124,
         3,
         32,
         {0x1, 0x2, 0},
         {0x3, 0x1, 0xFFFFFFFC},
         {{255, 255, 0}, kRed, kBlack}},
        {"10-10-10",
         108,
         3,
         32,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0x3FF80000, 0x00000001},
         {{255, 128, 0}, {0, 0, 0}}},
        {"16-bit channel",
         52,
         3,
         32,
         {0xFFFF0000, 0x0000FF00, 0x000000FF},
         {0x8000FF01},
         {{128, 255, 1}}},
        {"BGR in high bytes",
         40,
         3,
         32,
         {0x0000FF00, 0x00FF0000, 0xFF000000},
         {0x11223344},
         {{0x33, 0x22, 0x11}}},
    };
    for (const MaskCase& c : cases) {
        int w = int(c.pixels.size());
        BmpFile f;
        f.headerSize = c.headerSize;
        f.compression = c.compression;
        f.bpp = c.bpp;
        f.width = w;
        f.height = 1;
        for (int i = 0; i < 4; i++)
            f.masks[i] = c.masks[i];
        f.pixels = PackRows(w, 1, c.bpp, c.pixels);
        Picture expected(w, 1);
        for (int x = 0; x < w; x++)
            expected.Set(x, 0, c.expected[x]);
        EXPECT_EQ(Difference(expected, Decode(Encode(f))), "") << c.name;
    }
}

BmpFile Paletted8(int w, int h, std::vector<uint32_t> palette) {
    BmpFile f;
    f.width = w;
    f.height = h;
    f.bpp = 8;
    f.palette = palette;
    f.pixels = PackRows(w, h, 8, Pattern(w, h, 2));
    return f;
}

// Palettes shorter or longer than the depth allows, indices past the palette, a short core
// palette told only by where the pixels start, and a gap before the pixels.
TEST(BmpReader, PaletteLiberties) {
    const int w = 5, h = 3;
    std::vector<uint32_t> four = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<uint32_t> indices = Pattern(w, h, 2);

    BmpFile shortPal = Paletted8(w, h, {0x102030, 0xFF0000});
    shortPal.colorsUsed = 2;
    EXPECT_EQ(Difference(Expand(w, h, indices, shortPal.palette), Decode(Encode(shortPal))), "")
        << "indices past a short palette are black";

    std::vector<uint32_t> long300 = Colours(300);
    BmpFile longPal = Paletted8(w, h, long300);
    longPal.colorsUsed = 300;
    EXPECT_EQ(Difference(Expand(w, h, indices, long300), Decode(Encode(longPal))), "");

    BmpFile core = Paletted8(w, h, four);
    core.headerSize = 12; // no colour count: the palette ends where the pixels start
    EXPECT_EQ(Difference(Expand(w, h, indices, four), Decode(Encode(core))), "");

    BmpFile gap = Paletted8(w, h, four);
    gap.colorsUsed = 4;
    gap.gap = 37;
    EXPECT_EQ(Difference(Expand(w, h, indices, four), Decode(Encode(gap))), "");

    BmpFile none = Paletted8(w, h, {});
    none.colorsUsed = 0;
    EXPECT_EQ(Difference(Picture(w, h, kBlack), Decode(Encode(none))), "");
}

TEST(BmpReader, FirstBitmapOfAnArray) {
    BmpFile f = Paletted8(6, 4, Colours(4));
    f.bitmapArray = true;
    EXPECT_EQ(Difference(Expand(6, 4, Pattern(6, 4, 2), f.palette), Decode(Encode(f))), "");
}

const uint32_t kPal4[] = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
const Rgb kBg{0x10, 0x20, 0x30}; // palette entry 0: skipped pixels must not take it

struct RleCase {
    const char* name;
    uint32_t compression;
    int width, height;
    bool topDown;
    Bytes stream;
    std::vector<const char*> rows; // top row first; R G B W (palette 0) and . (skipped: black)
};

Picture FromRows(const std::vector<const char*>& rows) {
    int h = int(rows.size()), w = int(strlen(rows[0]));
    Picture p(w, h, kBlack);
    for (int i = 0; i < h; i++)
        for (int x = 0; x < w; x++) {
            char c = rows[i][x];
            Rgb v = c == 'R'   ? kRed
                    : c == 'G' ? kGreen
                    : c == 'B' ? kBlue
                    : c == 'W' ? kBg
                               : kBlack;
            p.Set(x, h - 1 - i, v);
        }
    return p;
}

// Test names show the case, not its bytes.
void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

class Rle : public ::testing::TestWithParam<RleCase> {};

TEST_P(Rle, DecodesToItsPicture) {
    const RleCase& c = GetParam();
    BmpFile f;
    f.width = c.width;
    f.height = c.height;
    f.topDown = c.topDown;
    f.compression = c.compression;
    f.bpp = c.compression == 1 ? 8 : 4;
    f.palette.assign(std::begin(kPal4), std::end(kPal4));
    f.pixels = c.stream;
    bool ok = false;
    Picture got = Decode(Encode(f), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Difference(FromRows(c.rows), got), "");
}

// Codes: a run is (count, value); (0, 0) ends a row, (0, 1) the picture, (0, 2, dx, dy) moves,
// (0, n, ...) gives n pixels literally, padded to an even number of bytes.
INSTANTIATE_TEST_SUITE_P(
    BmpReader, Rle,
    ::testing::Values(
        RleCase{"Rle8Codes",
                1,
                6,
                3,
                false,
                {3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 1, 3, 0, 2, 2, 1, 2, 2, 0, 1},
                {"...GG.", "B.....", "RRRGBG"}},
        RleCase{"Rle8TopDown", 1, 3, 2, true, {2, 1, 0, 0, 1, 3, 0, 1}, {"RR.", "B.."}},
        RleCase{
            "Rle8RunPastRowIsDropped", 1, 4, 2, false, {6, 1, 0, 0, 1, 2, 0, 1}, {"G...", "RRRR"}},
        RleCase{"Rle8LiteralPastRowIsDropped",
                1,
                2,
                2,
                false,
                {0, 3, 1, 2, 3, 0, 0, 0, 1, 0},
                {"W.", "RG"}},
        RleCase{"Rle8DeltaPastPicture", 1, 3, 2, false, {1, 1, 0, 2, 0, 9, 1, 2}, {"...", "R.."}},
        RleCase{
            "Rle8DeltaPastRow", 1, 3, 2, false, {0, 2, 250, 0, 1, 2, 0, 0, 1, 3}, {"B..", "..."}},
        RleCase{"Rle8CutShort", 1, 4, 2, false, {2, 1, 0, 5, 1, 2}, {"....", "RR.."}},
        RleCase{"Rle8NoEndCode", 1, 2, 2, false, {2, 2, 0, 0, 2, 3}, {"BB", "GG"}},
        RleCase{"Rle4Codes",
                2,
                6,
                2,
                false,
                {5, 0x12, 0, 0, 0, 5, 0x31, 0x23, 0x10, 0, 1, 0x30},
                {"BRGBRB", "RGRGR."}},
        RleCase{"Rle4IndexZeroAndCut", 2, 4, 1, false, {3, 0x01, 0, 4, 0x3}, {"WRW."}}),
    [](const ::testing::TestParamInfo<RleCase>& p) { return p.param.name; });

TEST(BmpReader, Os2Rle24) {
    BmpFile f;
    f.headerSize = 64;
    f.compression = 4;
    f.bpp = 24;
    f.width = 3;
    f.height = 2;
    f.pixels = {2, 30, 20, 10, 0, 0, 0, 3, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 1};
    Picture expected(3, 2, kBlack);
    expected.Set(0, 0, Rgb{10, 20, 30});
    expected.Set(1, 0, Rgb{10, 20, 30});
    expected.Set(0, 1, kRed);
    expected.Set(1, 1, kGreen);
    expected.Set(2, 1, kBlue);
    EXPECT_EQ(Difference(expected, Decode(Encode(f))), "");
    f.headerSize = 40; // the same code in a Windows header means JPEG
    bool ok = true;
    Decode(Encode(f), &ok);
    EXPECT_FALSE(ok);
}

// A 24-bit 7 x 4 picture whose fields the hostile cases patch.
Bytes Plain() {
    return Bmp24(Varied(7, 4));
}

struct Hostile {
    const char* name;
    Bytes file;
    BmpRefusal why;
};

Bytes Patch32(Bytes b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
}

Bytes Patch16(Bytes b, size_t at, uint16_t v) {
    Put16(b, at, v);
    return b;
}

Bytes Cut(Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

Bytes RleBomb(int w, int h) {
    BmpFile f;
    f.width = w;
    f.height = h;
    f.bpp = 8;
    f.compression = 1;
    f.palette = {0xFF0000};
    f.pixels = {0, 2, 255, 255, 0, 2, 255, 255, 0, 1};
    return Encode(f);
}

std::vector<Hostile> HostileFiles() {
    const size_t width = kInfoAt + 4, height = kInfoAt + 8, bpp = kInfoAt + 14;
    const size_t compression = kInfoAt + 16;
    Bytes plain = Plain();
    BmpFile os2;
    os2.headerSize = 64;
    os2.compression = 3; // Huffman 1D in OS/2 headers
    os2.bpp = 1;
    os2.width = 8;
    os2.height = 1;
    os2.palette = {0, 0xFFFFFF};
    os2.pixels = Bytes(4, 0);
    return {
        {"empty", {}, kBmpNotBmp},
        {"magic only", {'B', 'M'}, kBmpTruncated},
        {"file header only", Bytes(plain.begin(), plain.begin() + 14), kBmpTruncated},
        {"cut in the header", Bytes(plain.begin(), plain.begin() + 40), kBmpTruncated},
        {"not a BMP", Patch16(plain, 0, 0x5A4D), kBmpNotBmp},
        {"empty array", {'B', 'A', 0, 0}, kBmpTruncated},
        {"array of no bitmap", Patch16(Bytes(40, 'B'), 1, 'A'), kBmpBadHeader},
        {"header size 0", Patch32(plain, kInfoAt, 0), kBmpBadHeader},
        {"header size 11", Patch32(plain, kInfoAt, 11), kBmpBadHeader},
        {"header size 200", Patch32(plain, kInfoAt, 200), kBmpBadHeader},
        {"header size huge", Patch32(plain, kInfoAt, 0xFFFFFFF0), kBmpBadHeader},
        {"width 0", Patch32(plain, width, 0), kBmpBadHeader},
        {"width negative", Patch32(plain, width, uint32_t(-7)), kBmpBadHeader},
        {"height 0", Patch32(plain, height, 0), kBmpBadHeader},
        {"height INT_MIN", Patch32(plain, height, 0x80000000u), kBmpBadHeader},
        {"width and height at most", Patch32(Patch32(plain, width, INT_MAX), height, INT_MAX),
         kBmpTooManyPixels},
        {"60000 squared in a small file", Patch32(Patch32(plain, width, 60000), height, 60000),
         kBmpTooManyPixels},
        {"one row more than the file", Patch32(plain, height, 5), kBmpTruncated},
        {"last row cut", Cut(plain, 4 + 3), kBmpTruncated},
        {"bits 0", Patch16(plain, bpp, 0), kBmpBadHeader},
        {"bits 7", Patch16(plain, bpp, 7), kBmpBadHeader},
        {"bits 64", Patch16(plain, bpp, 64), kBmp64BitPixels},
        {"JPEG", Patch32(plain, compression, 4), kBmpEmbeddedJpeg},
        {"PNG", Patch32(plain, compression, 5), kBmpEmbeddedPng},
        {"compression unknown", Patch32(plain, compression, 0x7FFF), kBmpUnknownCoding},
        {"RLE8 at 24 bits", Patch32(plain, compression, 1), kBmpBadHeader},
        {"bit fields at 24 bits", Patch32(plain, compression, 3), kBmpBadHeader},
        {"pixels past the end", Patch32(plain, kOffBitsAt, uint32_t(plain.size())), kBmpTruncated},
        {"pixels far past the end", Patch32(plain, kOffBitsAt, 0xFFFFFFFF), kBmpTruncated},
        {"OS/2 Huffman", Encode(os2), kBmpHuffman},
        {"RLE bomb", RleBomb(16000, 16000), kBmpSparseRle},
    };
}

// Refused, for the reason they give, before anything large is allocated: no file here could
// fill even a megabyte.
TEST(BmpReader, HostileFilesAreRefusedForTheirReason) {
    for (const Hostile& h : HostileFiles()) {
        ResetLargestAllocation();
        BmpRefusal why = kBmpRead;
        OwnedPixelRecord rec = DecodeExact(h.file, &why);
        EXPECT_EQ(rec, nullptr) << h.name;
        EXPECT_LT(LargestAllocation(), size_t(1) << 20) << h.name;
        EXPECT_EQ(why, h.why) << h.name << ": " << DescribeBmpRefusal(why);
    }
}

// The refusals for the limits say the limits' numbers.
TEST(BmpReader, LimitsAreSaidWithTheirNumbers) {
    EXPECT_STREQ(DescribeBmpRefusal(kBmpTooManyPixels),
                 kWideAddresses ? "it is a BMP file of more than 2^30 pixels (1,073,741,824), the "
                                  "program's limit"
                                : "it is a BMP file of more than 2^28 pixels (268,435,456), the "
                                  "program's limit on a 32-bit system");
    EXPECT_STREQ(DescribeBmpRefusal(kBmpSparseRle),
                 "it is a run-length coded BMP file with more than 128 pixels per byte of data, "
                 "the program's limit for pictures of over 65,536 pixels");
}

// The bytes this process has read from files so far, or -1 where the system does not say
// (Windows has no such count; under Wine, /proc's would count Wine's own reads too).
int64_t BytesRead() {
#ifndef _WIN32
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value;
    while (io >> key >> value)
        if (key == "rchar:") return value;
#endif
    return -1;
}

// A header that claims four gigabytes, in a file that holds them: refused once the file header
// has been read, with nothing large read or allocated. The file is sparse: it takes no room.
TEST(BmpReader, HugeHeaderIsRefusedUnread) {
    const size_t kFewHundredBytes = 512;
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    std::string path = dir.File("huge-header.bmp");
    ASSERT_TRUE(WriteFile(path, Patch32(Plain(), kInfoAt, 0xFFFFFFF0)));
    std::error_code e;
    std::filesystem::resize_file(std::filesystem::u8path(path), 0x100000000ull, e);
    ASSERT_FALSE(e) << e.message();
    int64_t before = BytesRead();
    ResetLargestAllocation();
    EXPECT_EQ(CheckBmpFile(path.c_str()), kBmpBadHeader);
    EXPECT_EQ(auxDIBImageLoadA(path.c_str()), nullptr);
    EXPECT_LE(LargestAllocation(), kFewHundredBytes);
    if (before < 0) GTEST_SKIP() << "no count of the bytes read here; the allocations were checked";
    EXPECT_LE(BytesRead() - before, int64_t(kFewHundredBytes));
}

// The last row's padding may be missing, as some writers leave it out.
TEST(BmpReader, MissingFinalPaddingIsAccepted) {
    bool ok = false;
    EXPECT_EQ(Difference(Varied(7, 4), Decode(Cut(Plain(), 3), &ok)), "");
    EXPECT_TRUE(ok);
}

// Within the RLE bound a picture that skips every pixel is read, all black.
TEST(BmpReader, SmallSkippingRlePictureIsRead) {
    bool ok = false;
    EXPECT_EQ(Decode(RleBomb(200, 300), &ok), Picture(200, 300, kBlack));
    EXPECT_TRUE(ok);
}

// FNV-1a of a decoded picture's bytes, to pin a picture too large to spell out.
uint64_t PixelHash(const PixelRecord& rec) {
    uint64_t h = 0xcbf29ce484222325u;
    const size_t n = size_t(rec.sizeX) * size_t(rec.sizeY) * 3;
    for (size_t i = 0; i < n; i++)
        h = (h ^ rec.data[i]) * 0x100000001b3u;
    return h;
}

// What an input the fuzzer found a fault with gives now: a picture of that size and hash, or
// the refusal. An input of the stream's target is kept as its file alone, without the target's
// parameters, and the bytes its stream was cut short by are given here.
struct Finding {
    const char* file; // in tests/fuzz-findings
    BmpRefusal why;
    int width, height;
    uint64_t hash;    // PixelHash of the picture, when read
    size_t streamCut; // when not 0, the stream must give nothing when these last bytes never come
};

const Finding kFindings[] = {
    // RLE4, 9 x 4, four palette entries. Bottom row: a literal (1 2 0 0 0), then a run of 3 1 3
    // 1 (its fifth pixel past the row, dropped) and a run wholly past it; the next row: 0 1, 0,
    // a run of 0 to its end; then the file ends within a code, and the rest stays black.
    {"rle4-run-at-end.bmp", kBmpRead, 9, 4, 0x1b4acade9d663406u, 0},
    // 16 bits, 7 x 5, top-down, two bytes after the pixels. As a stream whose last four bytes,
    // those two and the last row's padding, never came, it gave its picture.
    {"stream-cut-in-padding.bmp", kBmpRead, 7, 5, 0x18be30111ec6421cu, 4},
};

// Each input the fuzzer found a fault with gives its pinned outcome, and none is left without
// one.
TEST(BmpReader, FuzzFindingsGiveTheirPinnedOutcome) {
    namespace fs = std::filesystem;
    std::set<std::string> pinned;
    for (const Finding& f : kFindings)
        pinned.insert(f.file);
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(FUZZ_FINDINGS_DIR)) {
        found.insert(e.path().filename().string());
        EXPECT_EQ(pinned.count(e.path().filename().string()), 1u)
            << e.path() << " has no outcome in kFindings";
    }
    for (const Finding& f : kFindings) {
        SCOPED_TRACE(f.file);
        ASSERT_EQ(found.count(f.file), 1u) << "not in " << FUZZ_FINDINGS_DIR;
        std::ifstream in(fs::path(FUZZ_FINDINGS_DIR) / f.file, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        BmpRefusal why = kBmpNoMemory;
        OwnedPixelRecord rec = DecodeExact(file, &why);
        EXPECT_EQ(why, f.why) << DescribeBmpRefusal(why);
        EXPECT_EQ(rec != nullptr, f.why == kBmpRead);
        if (f.streamCut != 0) {
            ASSERT_LE(f.streamCut, file.size());
            BmpStream stream;
            EXPECT_EQ(stream.Begin(file.data(), file.size() - f.streamCut, file.size()), kBmpRead);
            EXPECT_EQ(OwnedPixelRecord(stream.Finish()), nullptr);
        }
        if (rec == nullptr) continue;
        EXPECT_EQ(rec->sizeX, f.width);
        EXPECT_EQ(rec->sizeY, f.height);
        EXPECT_EQ(PixelHash(*rec), f.hash) << std::hex << "0x" << PixelHash(*rec);
    }
}

// A valid file whose read window (256 KiB) cannot be had is refused for want of memory, not as
// one that cannot be read or is cut short. The 32-bit picture's file is larger than its decoded
// pixels, so the limit lets the pixels through and stops any window that holds the file; the
// RLE decoder keeps what it has when its bytes stop coming, so it would give a picture cut short.
TEST(BmpReader, ReadWindowWithoutMemoryIsSaid) {
    const size_t kLimit = size_t(128) << 10;
    const Picture big = Varied(200, 200);
    std::vector<uint32_t> values;
    for (int y = 0; y < big.height; y++)
        for (int x = 0; x < big.width; x++) {
            Rgb c = big.Get(x, y);
            values.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    BmpFile deep;
    deep.width = deep.height = 200;
    deep.bpp = 32;
    deep.pixels = PackRows(200, 200, 32, values);
    // Runs of one pixel, red and blue in turn: more codes than the reads of the headers bring.
    BmpFile rle;
    rle.width = 300;
    rle.height = 1;
    rle.bpp = 8;
    rle.compression = 1;
    rle.palette = {0xFF0000, 0x0000FF};
    Picture stripes(300, 1, kRed);
    for (int x = 0; x < 300; x++) {
        rle.pixels.insert(rle.pixels.end(), {1, uint8_t(x % 2)});
        if (x % 2 == 1) stripes.Set(x, 0, kBlue);
    }
    rle.pixels.insert(rle.pixels.end(), {0, 1});
    const struct {
        const char* name;
        Bytes file;
        Picture picture;
    } cases[] = {{"32 bits", Encode(deep), big}, {"RLE8", Encode(rle), stripes}};
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.picture.rgb.size(), kLimit); // the pixels themselves are allowed
        std::string path = dir.File("p.bmp");
        ASSERT_TRUE(WriteFile(path, c.file));
        BmpRefusal why = kBmpNoMemory;
        OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str(), &why));
        ASSERT_NE(rec, nullptr) << DescribeBmpRefusal(why);
        EXPECT_EQ(Difference(c.picture, PictureOf(rec->sizeX, rec->sizeY, rec->data)), "");
        {
            AllocationLimit limit(kLimit);
            rec.reset(auxDIBImageLoadA(path.c_str(), &why));
        }
        EXPECT_EQ(rec, nullptr);
        EXPECT_EQ(why, kBmpNoMemory) << DescribeBmpRefusal(why);
    }
}

// A 4 x 4 RLE8 picture: a run of four, then the end of the picture.
Bytes RunOfFour() {
    BmpFile rle;
    rle.width = rle.height = 4;
    rle.bpp = 8;
    rle.compression = 1;
    rle.palette = Colours(2);
    rle.pixels = {4, 1, 0, 1};
    return Encode(rle);
}

// The picture of `file` read as a stream: `head` bytes first, the rest `piece` bytes at a time;
// with `*why` what Begin said. Null when Begin refuses or Finish gives nothing.
OwnedPixelRecord Streamed(const Bytes& file, size_t head, size_t piece, BmpRefusal* why,
                          size_t cut = 0) {
    BmpStream stream;
    head = std::min(head, file.size());
    *why = stream.Begin(file.data(), head, file.size());
    if (*why != kBmpRead) return nullptr;
    for (size_t at = head; at < file.size() - cut; at += piece)
        stream.Feed(file.data() + at, std::min(piece, file.size() - cut - at));
    return OwnedPixelRecord(stream.Finish());
}

// Read as a stream, in pieces of any size, from one byte to the whole file, every uncompressed
// layout gives the reader's picture; so do the headers arriving in pieces of their own when
// they lie past the first bytes, which are then refused for the reader to read. RLE files and
// files cut short are left to the reader, and a stream that stops early gives nothing.
TEST(BmpStream, DecodesAsTheReaderDoesInAnyPieces) {
    const int w = 37, h = 6; // rows of 111 bytes at 24 bits, padded
    std::vector<Bytes> files;
    ForEachLayout(kHeaders, {1, 4, 8, 16, 24, 32}, [&](BmpFile& f) {
        f.width = w;
        f.height = h;
        if (f.bpp <= 8) f.palette = Colours(1 << f.bpp);
        f.pixels = PackRows(w, h, f.bpp, Pattern(w, h, f.bpp), f.topDown);
        files.push_back(Encode(f));
    });
    for (const Bytes& file : files) {
        OwnedPixelRecord read = DecodeExact(file);
        ASSERT_NE(read, nullptr);
        const Picture expected = PictureOf(read->sizeX, read->sizeY, read->data);
        for (size_t head : {size_t(2), size_t(60), size_t(200), file.size()})
            for (size_t piece : {size_t(1), size_t(7), size_t(111), size_t(4096)}) {
                BmpRefusal why;
                OwnedPixelRecord rec = Streamed(file, head, piece, &why);
                const std::string at = "a file of " + std::to_string(file.size()) +
                                       " bytes, its first " + std::to_string(head) +
                                       ", then pieces of " + std::to_string(piece);
                if (head < 54) {
                    EXPECT_NE(why, kBmpRead) << at; // no headers in so few bytes
                    continue;
                }
                if (why != kBmpRead) {
                    EXPECT_LT(head, file.size()) << at << ": " << DescribeBmpRefusal(why);
                    continue;
                }
                ASSERT_NE(rec, nullptr) << at;
                EXPECT_EQ(Difference(expected, PictureOf(rec->sizeX, rec->sizeY, rec->data)), "")
                    << at;
            }
        BmpRefusal why;
        EXPECT_EQ(Streamed(file, 60, 7, &why, 9), nullptr) << "a stream nine bytes short";
    }
    const Bytes file = RunOfFour();
    ASSERT_NE(DecodeExact(file), nullptr);
    BmpRefusal why;
    EXPECT_EQ(Streamed(file, file.size(), 1, &why), nullptr);
    EXPECT_NE(why, kBmpRead) << "an RLE picture, left to the reader";
}

// Feeds the stream `file`'s bytes from `from` to `to`, `piece` at a time, each piece after an
// empty one: first with no bytes at all, then with the place of its bytes.
void FeedWithEmptyPieces(BmpStream& stream, const Bytes& file, size_t from, size_t to,
                         size_t piece) {
    for (size_t at = from; at < to; at += piece) {
        stream.Feed(nullptr, 0);
        stream.Feed(file.data() + at, 0);
        stream.Feed(file.data() + at, std::min(piece, to - at));
    }
}

// The edges of the stream's use: first bytes that are none, empty pieces in the middle of a
// row, a second file begun before the first is done or taken, read or refused, and a file that
// stops short of its size only in its last padding. Each case ends with Finish, which must give
// the picture of the file begun last, or nothing; a picture left behind is a leak, which
// LeakSanitizer reports in the sanitized build.
TEST(BmpStream, EdgesOfItsUse) {
    const Bytes first = Bmp24(Varied(7, 4)); // rows of 21 bytes padded to 24
    BmpFile f = Paletted8(5, 3, Colours(4));
    const Bytes second = Encode(f);
    const Bytes coded = RunOfFour();
    const size_t kHead = 60; // the headers and the first bytes of the pixels
    const struct {
        const char* name;
        std::function<BmpRefusal(BmpStream&)> calls; // gives what the last Begin said
        BmpRefusal begun;
        const Bytes* gives; // the file whose picture Finish gives, or null
    } cases[] = {
        {"no first bytes, and no place for them",
         [&](BmpStream& s) {
             BmpRefusal why = s.Begin(nullptr, 0, first.size());
             s.Feed(first.data(), first.size());
             return why;
         },
         kBmpTruncated, nullptr},
        {"no first bytes",
         [&](BmpStream& s) {
             BmpRefusal why = s.Begin(first.data(), 0, first.size());
             s.Feed(first.data(), first.size());
             return why;
         },
         kBmpTruncated, nullptr},
        {"empty pieces within rows",
         [&](BmpStream& s) {
             BmpRefusal why = s.Begin(first.data(), kHead, first.size());
             FeedWithEmptyPieces(s, first, kHead, first.size(), 5);
             return why;
         },
         kBmpRead, &first},
        {"a second file begun part-way through the first",
         [&](BmpStream& s) {
             s.Begin(first.data(), kHead, first.size());
             s.Feed(first.data() + kHead, 30);
             return s.Begin(second.data(), second.size(), second.size());
         },
         kBmpRead, &second},
        {"a second file begun once the first is whole",
         [&](BmpStream& s) {
             s.Begin(first.data(), first.size(), first.size());
             return s.Begin(second.data(), second.size(), second.size());
         },
         kBmpRead, &second},
        {"a second file refused part-way through the first",
         [&](BmpStream& s) {
             s.Begin(first.data(), kHead, first.size());
             s.Feed(first.data() + kHead, 30);
             BmpRefusal why = s.Begin(coded.data(), coded.size(), coded.size());
             s.Feed(first.data() + kHead + 30, first.size() - kHead - 30);
             return why;
         },
         kBmpUnknownCoding, nullptr},
        {"the last row's padding never comes",
         [&](BmpStream& s) {
             BmpRefusal why = s.Begin(first.data(), kHead, first.size());
             s.Feed(first.data() + kHead, first.size() - kHead - 3);
             return why;
         },
         kBmpRead, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpStream stream;
        EXPECT_EQ(c.calls(stream), c.begun);
        OwnedPixelRecord got(stream.Finish());
        if (c.gives == nullptr) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        OwnedPixelRecord read = DecodeExact(*c.gives);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(Difference(PictureOf(read->sizeX, read->sizeY, read->data),
                             PictureOf(got->sizeX, got->sizeY, got->data)),
                  "");
    }
}

// Begin says when the memory for the picture, for a row that comes in pieces or for the
// stream's own state (its palette alone is 768 bytes) is not there, and keeps none of what it
// had; once the memory is back, the same stream reads the file. A one-row 32-bit picture takes
// 3 bytes a pixel, its row 4 in the file; a picture of one pixel takes less than the stream's
// state. Begin needs only the headers.
TEST(BmpStream, BeginWithoutMemoryIsSaid) {
    const int w = 4096;
    BmpFile f;
    f.width = w;
    f.height = 1;
    f.bpp = 32;
    f.pixels = PackRows(w, 1, 32, std::vector<uint32_t>(w, 0x123456));
    const Bytes wide = Encode(f);
    const Bytes dot = Bmp24(Varied(1, 1));
    const size_t kHeadBytes = 54; // the file header and BITMAPINFOHEADER
    const struct {
        const char* name;
        const Bytes& file;
        size_t limit; // the largest allocation allowed
    } cases[] = {
        {"the stream's state", dot, 64},
        {"the picture", wide, size_t(w) * 3 - 1},
        {"a row in pieces", wide, size_t(w) * 7 / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedPixelRecord read = DecodeExact(c.file);
        ASSERT_NE(read, nullptr);
        BmpStream stream;
        BmpRefusal why = kBmpRead;
        {
            AllocationLimit limit(c.limit);
            why = stream.Begin(c.file.data(), kHeadBytes, c.file.size());
        }
        EXPECT_EQ(why, kBmpNoMemory) << DescribeBmpRefusal(why);
        stream.Feed(c.file.data() + kHeadBytes, c.file.size() - kHeadBytes);
        EXPECT_EQ(OwnedPixelRecord(stream.Finish()), nullptr);
        ASSERT_EQ(stream.Begin(c.file.data(), kHeadBytes, c.file.size()), kBmpRead);
        stream.Feed(c.file.data() + kHeadBytes, c.file.size() - kHeadBytes);
        OwnedPixelRecord got(stream.Finish());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(Difference(PictureOf(read->sizeX, read->sizeY, read->data),
                             PictureOf(got->sizeX, got->sizeY, got->data)),
                  "");
    }
}

// Read from a file as from memory, under a name in any script, as the names on Linux are bytes
// and Windows' narrow names would lose them.
TEST(BmpReader, FilePathAndMemoryAgree) {
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    // Wide enough that rows cross the reader's read blocks.
    Picture big = Varied(1500, 300);
    // "p.bmp" and "été 日本 д.bmp".
    for (const char* name : {"p.bmp", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xd0\xb4.bmp"}) {
        std::string path = dir.File(name);
        ASSERT_TRUE(WriteFile(path, Bmp24(big))) << path;
        OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str()));
        ASSERT_NE(rec, nullptr) << path;
        EXPECT_EQ(Difference(big, PictureOf(rec->sizeX, rec->sizeY, rec->data)), "");
    }
    EXPECT_EQ(auxDIBImageLoadA(dir.File("none.bmp").c_str()), nullptr);
    EXPECT_EQ(auxDIBImageLoadA(nullptr), nullptr);
}

// Folders, devices and FIFOs are refused before any read, so that none can block the reader.
TEST(BmpReader, OnlyRegularFilesAreRead) {
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    for (const NotAFile& n : NotFiles(dir)) {
        EXPECT_EQ(auxDIBImageLoadA(n.path.c_str()), nullptr) << n.what;
        BmpRefusal why = CheckBmpFile(n.path.c_str());
        EXPECT_TRUE(why == kBmpFolder || why == kBmpNotRegular || why == kBmpUnreadable)
            << n.what << ": " << DescribeBmpRefusal(why);
    }
    EXPECT_EQ(CheckBmpFile(dir.path.c_str()), kBmpFolder);
    EXPECT_EQ(CheckBmpFile(dir.File("none.bmp").c_str()), kBmpMissing);
}

} // namespace
