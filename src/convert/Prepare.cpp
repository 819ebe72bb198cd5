// The demo's front door: given any picture, the BMP file the program shows (the picture itself
// when the program reads it, or, for a PNG, JPEG, GIF, TGA or PNM picture, a 24-bit BMP copy in
// a new temporary folder; a copy that cannot be written is removed with its folder), or the
// one line that says why it cannot be shown. Whether a BMP file is read is the reader's own
// decision. The demo's quadtree-prepare and the page in the browser both go through it.
#include "Prepare.h"

#include "BmpCopy.h"
#include "BmpReader.h"
#include "Words.h"

#include "stb_image.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

const size_t kSniffBytes = 512;

// What the first bytes of a file say it is.
enum Kind { kEmpty, kBmpData, kPng, kJpeg, kGif, kPnm, kPlainPnm, kTga, kText, kUnknown };

const char* KindName(Kind k) {
    switch (k) {
    case kPng:
        return Tr("a PNG picture");
    case kJpeg:
        return Tr("a JPEG picture");
    case kGif:
        return Tr("a GIF picture");
    case kPnm:
    case kPlainPnm:
        return Tr("a PNM picture");
    case kTga:
        return Tr("a TGA picture");
    default:
        return Tr("a picture");
    }
}

Kind Sniff(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    char buf[kSniffBytes];
    in.read(buf, sizeof buf);
    std::string head(buf, size_t(in.gcount()));
    if (head.empty()) return kEmpty;
    if (head.compare(0, 2, "BM") == 0 || head.compare(0, 2, "BA") == 0) return kBmpData;
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return kPng;
    if (head.compare(0, 3, "\xff\xd8\xff") == 0) return kJpeg;
    if (head.compare(0, 4, "GIF8") == 0) return kGif;
    if (head.size() >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6')) return kPnm;
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return kPlainPnm;
    // Text: no control characters but white space (UTF-8 bytes above 127 are fine).
    for (unsigned char c : head)
        if (c < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f') return kUnknown;
    return kText;
}

// A picture that cannot be shown, and why, in `*p`; false.
bool Refuse(Prepared* p, const std::string& name, PictureRefusal refusal, const std::string& why) {
    p->refusal = refusal;
    p->line = "demo: " + name + ": " + why;
    return false;
}

// The page's name for a kind of picture.
const char* KindCode(Kind k) {
    switch (k) {
    case kPng:
        return "png";
    case kJpeg:
        return "jpeg";
    case kGif:
        return "gif";
    case kPnm:
    case kPlainPnm:
        return "pnm";
    case kTga:
        return "tga";
    default:
        return "picture";
    }
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The picture's name with .bmp for its extension, in a new temporary folder; "" if none.
std::string CopyPath(const std::string& name) {
    std::string stem = BaseName(name);
    size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    if (stem.empty() || stem[0] == '.') stem = "picture";
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    folder += "/quadtree-copy-XXXXXX";
    if (mkdtemp(&folder[0]) == nullptr) return "";
    return folder + "/" + stem + ".bmp";
}

// Removes the copy at `path`, whatever part of it was written, and its folder.
void RemoveCopy(const std::string& path) {
    remove(path.c_str());
    rmdir(path.substr(0, path.find_last_of('/')).c_str());
}

// Why the system refused, as part of a sentence: "no space left on device".
std::string SystemReason(int error) {
    std::string why = strerror(error);
    if (!why.empty()) why[0] = char(tolower(static_cast<unsigned char>(why[0])));
    return why;
}

// How large a picture of each kind stb_image decodes, the bound on what the demo converts, in
// `*p`: a number of bytes of pixels, 3 bytes a pixel in colour, or for a GIF a number of pixels;
// and in words.
std::string DecoderLimit(Kind k, Prepared* p) {
    p->limitLog2 = k == kPng || k == kJpeg ? 30 : k == kGif ? 29 : 31;
    p->limitInPixels = k == kGif;
    const uint64_t limit = uint64_t(1) << p->limitLog2;
    p->limitCount = p->limitInPixels ? limit : limit / 3;
    if (p->limitInPixels) return Say("2^%d pixels (%s)", p->limitLog2, Grouped(limit).c_str());
    return Say("2^%d bytes of pixels (%s pixels in colour)", p->limitLog2,
               Grouped(p->limitCount).c_str());
}

// A picture of another format, shown through a BMP copy. stb_image picks the decoder by the
// file's signature, so its reason for a failure is that decoder's.
bool Convert(Prepared* p, const std::string& name, Kind kind) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(name.c_str(), &w, &h, &channels, 0);
    const char* failure = pixels == nullptr ? stbi_failure_reason() : nullptr;
    const std::string reason = failure != nullptr ? failure : "";
    if (pixels == nullptr && kind == kUnknown)
        return Refuse(p, name, kPictureUnknown,
                      Tr("it is not a BMP file, nor a PNG, JPEG, GIF, TGA or PNM picture"));
    if (kind == kUnknown) kind = kTga; // the one format stb_image knows by more than a signature
    p->kind = KindCode(kind);
    if (pixels == nullptr && kind == kPlainPnm)
        return Refuse(p, name, kPicturePlainPnm,
                      Tr("it is a PNM picture of a kind the demo does not convert (only binary "
                         "P5 and P6 are)"));
    if (reason == "too large")
        return Refuse(p, name, kPictureTooLarge,
                      Say("it is %s too large for the demo to convert: its decoder, stb_image, "
                          "takes at most %s",
                          KindName(kind), DecoderLimit(kind, p).c_str()));
    if (reason == "outofmem")
        return Refuse(p, name, kPictureNoMemory, Tr("there is not the memory to convert it"));
    if (pixels == nullptr)
        return Refuse(p, name, kPictureDamaged, Say("it is %s, but a damaged one", KindName(kind)));
    errno = 0;
    std::string copy = CopyPath(name);
    bool ok = !copy.empty() && WriteBmp24(copy, pixels, w, h, channels);
    const int error = errno;
    stbi_image_free(pixels);
    if (!ok) {
        if (!copy.empty()) RemoveCopy(copy);
        return Refuse(p, name, kPictureCopyNotWritten,
                      Tr("its BMP copy cannot be written in the temporary folder") +
                          (error != 0 ? ": " + SystemReason(error) : ""));
    }
    p->bmp = copy;
    p->copied = true;
    p->line = Say("demo: %s is %s; showing a 24-bit BMP copy of it: %s", name.c_str(),
                  KindName(kind), copy.c_str());
    return true;
}

} // namespace

bool PreparePicture(const std::string& name, Prepared* p) {
    *p = Prepared();
    const BmpRefusal why = CheckBmpFile(name.c_str());
    switch (why) {
    case kBmpMissing:
    case kBmpFolder:
    case kBmpNotRegular:
    case kBmpUnreadable:
        p->bmpWhy = why;
        return Refuse(p, name, kPictureBmp, DescribeBmpRefusal(why));
    default:
        break;
    }
    Kind kind = Sniff(name);
    if (why == kBmpRead) {
        if (!IsBmpName(name.c_str()))
            return Refuse(p, name, kPictureNameNotBmp,
                          Tr("its name does not end in .bmp, and the program opens no other "
                             "names"));
        p->bmp = name;
        return true;
    }
    if (kind == kBmpData) {
        p->bmpWhy = why;
        return Refuse(p, name, kPictureBmp, DescribeBmpRefusal(why));
    }
    if (kind == kEmpty) return Refuse(p, name, kPictureEmpty, Tr("it is empty"));
    if (kind == kText) return Refuse(p, name, kPictureText, Tr("it is not a BMP file: it is text"));
    return Convert(p, name, kind);
}

void RemoveCopy(const Prepared& p) {
    if (p.copied) RemoveCopy(p.bmp);
}
