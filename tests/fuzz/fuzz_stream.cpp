// Fuzz target: the BMP stream against the reader. The input's first bytes say how the rest, a
// file, is cut into pieces and how the stream is used: a first piece within the headers, the
// page's first 64 KiB, the whole file, any size or none at all; then pieces of one size or of
// every size, empty ones among them; the file's end reached, cut short, passed or never come
// to; a stream used before. Where the stream reads the file, its picture must be the reader's,
// byte for byte; where it refuses, it must give nothing, for the page then asks the reader. A
// difference aborts. Every piece is a block of its own, so AddressSanitizer sees a read past
// one; LeakSanitizer sees what a stream given up or dropped part-way leaves behind.
#include "BmpReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The parameters, in the input's first bytes:
//  0    the first piece: within the headers, the page's, the whole file, any size, or none
//       (a null pointer)
//  1-2  its size, where it is chosen
//  3    the pieces after it: all of one size; of sizes drawn at random, empty ones among them;
//       all the rest at once; or of one size with empty pieces between
//  4-5  their size, or the seed of the sizes drawn
//  6    the end: all of the file; cut short; bytes past the size the file is said to have; the
//       stream dropped part-way; or a stream that had begun the whole file before
//  7    how many bytes are cut, or past the end
const size_t kParams = 8;
const size_t kPageHead = 65536;        // the page's first piece
const size_t kHeaders = 14 + 14 + 124; // a bitmap array's header, a file header, a V5 header

enum First { kWithinHeaders, kPage, kWhole, kAnySize, kNone, kFirstKinds };
enum Pieces { kOneSize, kDrawn, kAtOnce, kOneSizeAndEmpty, kPieceKinds };
enum End { kAll, kCutShort, kPastTheEnd, kDropped, kUsedBefore, kEndKinds };

// Aborts, for the fuzzer to keep the input, saying why in its log.
[[noreturn]] void Mismatch(const char* what) {
    fprintf(stderr, "fuzz_stream: %s\n", what);
    abort();
}

// A copy of `n` bytes in a block of exactly that size (of one byte when `n` is 0).
unsigned char* Exact(const unsigned char* bytes, size_t n) {
    unsigned char* copy = static_cast<unsigned char*>(malloc(n > 0 ? n : 1));
    if (copy == nullptr) abort();
    if (n > 0) memcpy(copy, bytes, n);
    return copy;
}

// Feeds `n` bytes as a piece of their own; an empty piece comes with a null pointer or with
// the place its bytes would have had, as `null` says.
void FeedPiece(BmpStream& stream, const unsigned char* bytes, size_t n, bool null) {
    if (n == 0) {
        stream.Feed(null ? nullptr : bytes, 0);
        return;
    }
    unsigned char* piece = Exact(bytes, n);
    stream.Feed(piece, n);
    free(piece);
}

// The sizes of the pieces after the first, from the parameters; 0 is an empty piece.
class Cutter {
public:
    explicit Cutter(const uint8_t* p)
        : kind(Pieces(p[3] % kPieceKinds)), size(1 + (size_t(p[4]) | size_t(p[5]) << 8) % 4096),
          seed(uint32_t(p[4]) | uint32_t(p[5]) << 8), largest(size_t(1) << (p[4] % 13)) {}

    unsigned count = 0; // pieces so far

    size_t Next(size_t left) {
        count++;
        switch (kind) {
        case kDrawn:
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % (largest + 1);
        case kAtOnce:
            return left;
        case kOneSizeAndEmpty:
            return count % 2 == 1 ? 0 : size;
        default:
            return size;
        }
    }

private:
    Pieces kind;
    size_t size;    // of every piece: 1 to 4096
    uint32_t seed;  // of the sizes drawn
    size_t largest; // of the sizes drawn: 1 to 4096
};

bool SamePicture(const PixelRecord& a, const PixelRecord& b) {
    return a.sizeX == b.sizeX && a.sizeY == b.sizeY &&
           memcmp(a.data, b.data, size_t(a.sizeX) * size_t(a.sizeY) * 3) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kParams) return 0;
    const uint8_t* p = data;
    const unsigned char* file = data + kParams;
    const size_t length = size - kParams;
    const First first = First(p[0] % kFirstKinds);
    const size_t firstSize = size_t(p[1]) | size_t(p[2]) << 8;
    const End end = End(p[6] % kEndKinds);

    // The size the file is said to have, and how many of its bytes come.
    size_t announced = length, fed = length;
    if (end == kCutShort && length > 0) fed = length - 1 - p[7] % length;
    if (end == kDropped) fed = length - p[7] % (length + 1);
    if ((end == kPastTheEnd && length > 0) || end == kUsedBefore)
        announced = length - (end == kPastTheEnd ? 1 + p[7] % length : p[7] % (length + 1));

    BmpStream stream;
    if (end == kUsedBefore) {
        unsigned char* head = Exact(file, length);
        stream.Begin(head, length, length);
        free(head);
    }

    size_t n = 0;
    switch (first) {
    case kWithinHeaders:
        n = firstSize % ((fed < kHeaders ? fed : kHeaders) + 1);
        break;
    case kPage:
        n = fed < kPageHead ? fed : kPageHead;
        break;
    case kWhole:
        n = fed;
        break;
    case kAnySize:
        n = firstSize % (fed + 1);
        break;
    default:
        break;
    }
    unsigned char* head = first == kNone ? nullptr : Exact(file, n);
    const BmpRefusal why = stream.Begin(head, n, announced);
    free(head);
    if (first == kNone && why == kBmpRead) Mismatch("a stream begun with no bytes read its file");

    Cutter cut(p);
    for (size_t at = n; at < fed;) {
        size_t k = cut.Next(fed - at);
        if (k > fed - at) k = fed - at;
        FeedPiece(stream, file + at, k, cut.count % 4 < 2);
        at += k;
    }
    if (end == kDropped) return 0; // its picture, never taken, must be freed with it

    OwnedPixelRecord got(stream.Finish());
    // With the whole file in the first piece, the stream decides as the reader does; else it
    // may refuse what the reader reads, but then gives nothing.
    const bool wholeAtFirst = first != kNone && n >= announced;
    if (why != kBmpRead && !wholeAtFirst) {
        if (got != nullptr) Mismatch("a refused stream gave a picture");
        return 0;
    }
    unsigned char* exact = Exact(file, announced);
    BmpRefusal readerWhy = kBmpRead;
    OwnedPixelRecord read(DecodeBmp(exact, announced, &readerWhy));
    free(exact);
    if (why != kBmpRead) {
        if (got != nullptr) Mismatch("a refused stream gave a picture");
        // RLE is left to the reader, which reads it.
        bool leftToReader = why == kBmpUnknownCoding && readerWhy == kBmpRead;
        if (why != readerWhy && !leftToReader)
            Mismatch("the whole file at once, refused for another reason than the reader's");
        return 0;
    }
    // Both judge the file by the size it is said to have, so the reader finds every row the
    // stream waits for; the page would otherwise show what the reader refuses.
    if (read == nullptr) Mismatch("the stream began a file the reader refuses");
    if (fed < announced) {
        if (got != nullptr) Mismatch("a stream cut short gave a picture");
        return 0;
    }
    if (got == nullptr) Mismatch("a stream given all its bytes gave no picture");
    if (!SamePicture(*read, *got)) Mismatch("the stream's picture is not the reader's");
    return 0;
}
