// BMP reader: turns a BMP file into a freshly allocated PixelRecord (RGB, row 0 at the bottom,
// no row padding), the record the image class adopts and later releases with free().
#ifndef BMPREADER_H
#define BMPREADER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct PixelRecord {
    int32_t sizeX;
    int32_t sizeY;
    unsigned char* data; // sizeX * sizeY * 3 bytes, from malloc
};

// Frees a record as the image class does, for a caller that keeps the record to itself.
struct PixelRecordFree {
    void operator()(PixelRecord* rec) const {
        free(rec->data);
        free(rec);
    }
};
using OwnedPixelRecord = std::unique_ptr<PixelRecord, PixelRecordFree>;

// Largest picture the reader accepts, in pixels (3 bytes each once decoded). With a 64-bit
// address space, 2^30 pixels: 3 GiB of pixel data, e.g. 32768 x 32768. A 32-bit system gives a
// process 2 to 3 GiB of address space in all, in pieces, so there 2^28 pixels: 768 MiB, e.g.
// 16384 x 16384. Either way every byte count of a picture fits in a size_t with room to spare.
constexpr bool kWideAddresses = sizeof(void*) >= 8;
constexpr int kMaxBmpPixelsLog2 = kWideAddresses ? 30 : 28;
constexpr uint64_t kMaxBmpPixels = uint64_t(1) << kMaxBmpPixelsLog2;
static_assert(kMaxBmpPixels * 4 - 1 <= SIZE_MAX, "a picture's bytes must fit in a size_t");

// An RLE picture may hold at most this many pixels per byte of its compressed data, or
// kRleFreePixels, whichever is larger. A run code of two bytes paints at most 255 pixels, so
// every picture whose pixels are all coded fits; only files that mostly skip pixels are refused.
constexpr uint64_t kRlePixelsPerByte = 128;
constexpr uint64_t kRleFreePixels = uint64_t(1) << 16;

// Why the reader refuses a file, or kBmpRead when it reads it.
enum BmpRefusal {
    kBmpRead,
    kBmpMissing,       // no such file
    kBmpFolder,        // a folder
    kBmpNotRegular,    // a device, FIFO, socket or the like
    kBmpUnreadable,    // there, but it cannot be opened or read
    kBmpNotBmp,        // it does not start as a BMP file does
    kBmpBadHeader,     // a header of a size, dimensions or bit count no BMP has
    kBmpTruncated,     // the file ends before its headers or pixels do
    kBmpEmbeddedJpeg,  // pixels coded as JPEG
    kBmpEmbeddedPng,   // pixels coded as PNG
    kBmpHuffman,       // OS/2 Huffman 1D coding
    kBmp64BitPixels,   // 64 bits per pixel
    kBmpUnknownCoding, // any other compression
    kBmpTooManyPixels, // more than kMaxBmpPixels
    kBmpSparseRle,     // an RLE picture larger than its data allows
    kBmpNoMemory,      // the memory for the pixels is not there
};

// The name test the program makes before it reads anything: b or B as the third character from
// the end, so names ending in bmp, BMP or even bxx pass.
bool IsBmpName(const char* name);

// Reads the BMP file `name`; null when the file cannot be opened or decoded, and then, when
// `why` is given, the reason in it.
PixelRecord* auxDIBImageLoadA(const char* name, BmpRefusal* why = nullptr);

// The reader's decision on `name`, made as auxDIBImageLoadA makes it, from the headers alone:
// it reads no more of the file than those and allocates nothing for the pixels.
BmpRefusal CheckBmpFile(const char* name);

// Decodes a BMP held in memory; null when it cannot be decoded, and then, when `why` is given,
// the reason in it.
PixelRecord* DecodeBmp(const unsigned char* bytes, size_t size, BmpRefusal* why = nullptr);

// A BMP decoded as its bytes arrive, in order, for a file read as a stream (the page's chosen
// file): its rows are decoded as soon as their bytes are all there, into the pixels the reader
// gives. Only files whose rows are stored uncompressed, with their headers and palette among
// the first bytes, are read this way; the reader reads every other.
class BmpStream {
public:
    BmpStream();
    ~BmpStream();
    BmpStream(const BmpStream&) = delete;
    BmpStream& operator=(const BmpStream&) = delete;

    // From the first `n` bytes of a file of `size` bytes: kBmpRead when the file is read this
    // way, its picture's memory taken and those bytes decoded; else why not, the reader's answer
    // or not (kBmpTruncated also when the headers lie past `head`, or no bytes come with it, null
    // or not; kBmpNoMemory when the memory for the picture, for a row that comes in pieces or
    // for the stream itself is not there): the reader is to be asked. A stream used before gives
    // up the file it had, with its picture unless taken, whatever this Begin says; after a
    // refusal Feed does nothing and Finish gives null.
    BmpRefusal Begin(const unsigned char* head, size_t n, uint64_t size);
    // The file's next `n` bytes. A piece of no bytes, null or not, changes nothing; bytes past
    // the file's size are not looked at.
    void Feed(const unsigned char* bytes, size_t n);
    // The picture once all of the file's `size` bytes have come, else null; the caller owns it.
    // Null too when the bytes stop short of `size`, even if only padding or unused bytes are
    // missing, and once the picture is taken.
    PixelRecord* Finish();

private:
    struct Rows;
    Rows* rows;
    void Drop(); // gives up the file and its picture, unless taken
};

// The reason in a user's words, such as "it is a BMP file with 64-bit pixels, a kind the program
// does not read".
const char* DescribeBmpRefusal(BmpRefusal why);

#endif
