// The reader against the BMP Suite corpus: every `must` and `should` file decodes to one of its
// reference pictures, and every file, good or hostile, is survived. The corpus is found through
// the BMPSUITE environment variable or beside the project; the tests skip when it is absent.
#include "BmpReader.h"
#include "Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string CorpusDir() {
    const char* env = getenv("BMPSUITE");
    return env != nullptr && *env != '\0' ? env : BMPSUITE_DEFAULT_DIR;
}

struct Entry {
    std::string file, expect;
    std::vector<std::string> references;
};

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

std::vector<Entry> Manifest(const std::string& dir) {
    std::vector<Entry> entries;
    std::ifstream in(dir + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() != 3) continue;
        Entry e{f[0], f[1], {}};
        if (f[2] != "-") e.references = Split(f[2], '|');
        entries.push_back(e);
    }
    return entries;
}

// A binary PNM (P6 colour or P5 grey, 8 bits), rows top to bottom as stored.
bool ReadPnm(const std::string& path, const char* magic, int channels, int& w, int& h,
             std::vector<unsigned char>& data) {
    std::ifstream in(path, std::ios::binary);
    std::string m;
    int maxval = 0;
    in >> m;
    auto skipComments = [&in] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string rest;
            std::getline(in, rest);
            in >> std::ws;
        }
    };
    skipComments();
    in >> w;
    skipComments();
    in >> h;
    skipComments();
    in >> maxval;
    in.get();
    if (!in || m != magic || maxval != 255) return false;
    data.resize(size_t(w) * h * channels);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    return bool(in);
}

// The reference as a picture (bottom row first), with its alpha mask where it has one.
bool ReadReference(const std::string& dir, const std::string& name, Picture& p,
                   std::vector<unsigned char>& alpha) {
    int w, h;
    std::vector<unsigned char> rgb;
    if (!ReadPnm(dir + "/ref/" + name + ".ppm", "P6", 3, w, h, rgb)) return false;
    p = Picture(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* s = &rgb[(size_t(h - 1 - y) * w + x) * 3];
            p.Set(x, y, Rgb{s[0], s[1], s[2]});
        }
    alpha.clear();
    std::vector<unsigned char> a;
    int aw, ah;
    if (ReadPnm(dir + "/ref/" + name + ".alpha.pgm", "P5", 1, aw, ah, a) && aw == w && ah == h) {
        alpha.resize(a.size());
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                alpha[size_t(y) * w + x] = a[size_t(h - 1 - y) * w + x];
    }
    return true;
}

// Channels stored in other widths than 8 bits may be off by one after scaling: 16-bit pixels,
// and bit fields whose masks are not 8 bits wide.
int Tolerance(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[66] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto u32 = [&h](int at) {
        return uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16) | uint32_t(h[at + 3]) << 24;
    };
    int bpp = h[28] | h[29] << 8;
    uint32_t compression = u32(30);
    if (bpp == 16) return 1;
    if (compression == 3 || compression == 6)
        for (int at : {54, 58, 62})
            if (__builtin_popcount(u32(at)) != 8) return 1;
    return 0;
}

// "" when the decoded picture equals the reference where the reference is not transparent.
std::string Compare(const Picture& ref, const std::vector<unsigned char>& alpha, const Picture& got,
                    int tolerance) {
    if (ref.width != got.width || ref.height != got.height) return Difference(ref, got);
    for (int y = 0; y < ref.height; y++)
        for (int x = 0; x < ref.width; x++) {
            if (!alpha.empty() && alpha[size_t(y) * ref.width + x] == 0) continue;
            Rgb e = ref.Get(x, y), a = got.Get(x, y);
            if (abs(e.r - a.r) > tolerance || abs(e.g - a.g) > tolerance ||
                abs(e.b - a.b) > tolerance)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       ToString(a) + ", expected " + ToString(e);
        }
    return "";
}

class Bmpsuite : public ::testing::Test {
protected:
    std::string dir = CorpusDir();
    std::vector<Entry> entries;
    void SetUp() override {
        entries = Manifest(dir);
        if (entries.empty()) GTEST_SKIP() << "BMP Suite corpus not found at " << dir;
    }
};

// Every file that ought to be read is read and matches one of its references.
TEST_F(Bmpsuite, MustAndShouldFilesMatchTheirReferences) {
    int checked = 0;
    for (const Entry& e : entries) {
        if (e.expect != "must" && e.expect != "should") continue;
        std::string path = dir + "/" + e.file;
        OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str()));
        if (rec == nullptr) {
            ADD_FAILURE() << e.file << " (" << e.expect << ") was refused";
            continue;
        }
        Picture got = PictureOf(rec->sizeX, rec->sizeY, rec->data);
        std::string why;
        for (const std::string& name : e.references) {
            Picture ref;
            std::vector<unsigned char> alpha;
            if (!ReadReference(dir, name, ref, alpha)) {
                why = "reference " + name + " unreadable";
                continue;
            }
            why = Compare(ref, alpha, got, Tolerance(path));
            if (why.empty()) break;
        }
        EXPECT_EQ(why, "") << e.file;
        checked++;
    }
    EXPECT_GT(checked, 0);
}

// Hostile and unusual files may be refused, but are survived (the sanitizer build watches),
// and what is read stays within what the file can fill. The decision from the headers alone is
// the one loading makes.
TEST_F(Bmpsuite, EveryFileIsSurvived) {
    for (const Entry& e : entries) {
        std::string path = dir + "/" + e.file;
        OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str()));
        BmpRefusal why = CheckBmpFile(path.c_str());
        EXPECT_EQ(why == kBmpRead, rec != nullptr) << e.file << ": " << DescribeBmpRefusal(why);
        if (rec == nullptr) continue;
        EXPECT_GT(rec->sizeX, 0) << e.file;
        EXPECT_GT(rec->sizeY, 0) << e.file;
        EXPECT_LE(uint64_t(rec->sizeX) * rec->sizeY, kMaxBmpPixels) << e.file;
    }
}

// Every file of the corpus read as a stream, in pieces of one byte, of a few and of a block, its
// first bytes as the page takes them: where the stream takes a file, it gives the reader's
// picture; a file the reader refuses, the stream refuses too.
TEST_F(Bmpsuite, StreamsGiveTheReadersPictures) {
    const size_t kHead = 65536; // the page's first bytes
    int streamed = 0;
    for (const Entry& e : entries) {
        std::ifstream in(dir + "/" + e.file, std::ios::binary);
        const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        OwnedPixelRecord read(DecodeBmp(file.data(), file.size()));
        for (size_t piece : {size_t(1), size_t(13), size_t(4096)}) {
            BmpStream stream;
            const size_t head = std::min(kHead, file.size());
            BmpRefusal why = stream.Begin(file.data(), head, file.size());
            if (why != kBmpRead) break;
            ASSERT_NE(read, nullptr) << e.file << ": streamed, but the reader refuses it";
            streamed += piece == 1;
            for (size_t at = head; at < file.size(); at += piece)
                stream.Feed(file.data() + at, std::min(piece, file.size() - at));
            OwnedPixelRecord got(stream.Finish());
            ASSERT_NE(got, nullptr) << e.file << " in pieces of " << piece;
            EXPECT_EQ(Difference(PictureOf(read->sizeX, read->sizeY, read->data),
                                 PictureOf(got->sizeX, got->sizeY, got->data)),
                      "")
                << e.file << " in pieces of " << piece;
        }
    }
    EXPECT_GT(streamed, 0);
}

// The files the reader refuses, each for the reason a user is told.
TEST_F(Bmpsuite, RefusalsGiveTheirReason) {
    const struct {
        const char* file;
        BmpRefusal why;
    } refused[] = {
        {"b/badbitcount.bmp", kBmpBadHeader},   {"b/badheadersize.bmp", kBmpBadHeader},
        {"b/badwidth.bmp", kBmpBadHeader},      {"b/shortfile.bmp", kBmpTruncated},
        {"b/reallybig.bmp", kBmpTooManyPixels}, {"q/pal1huffmsb.bmp", kBmpHuffman},
        {"q/rgb24jpeg.bmp", kBmpEmbeddedJpeg},  {"q/rgb24png.bmp", kBmpEmbeddedPng},
        {"q/rgba64.bmp", kBmp64BitPixels},
    };
    for (const auto& r : refused) {
        BmpRefusal why = CheckBmpFile((dir + "/" + r.file).c_str());
        EXPECT_EQ(why, r.why) << r.file << ": " << DescribeBmpRefusal(why);
    }
}

} // namespace
