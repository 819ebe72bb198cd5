// BMP reader. Reads the OS/2 1.x core header, the OS/2 2.x headers and BITMAPINFOHEADER with its
// V2 to V5 extensions; 1, 2, 4 and 8 bits per pixel through a palette, 16 and 32 through bit
// masks of any width, 24 directly; RLE8, RLE4 and the OS/2 RLE24; bottom-up and top-down rows;
// and the first bitmap of an OS/2 bitmap array. Every offset, size and count taken from the file
// is checked against the file's length before it is used, and the picture's size is checked
// against what the file can fill before anything large is allocated.
#include "BmpReader.h"

#include "CpuPaths.h"
#include "PlatformFile.h"
#include "Words.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#ifdef CPU_PATHS_X86
#include <immintrin.h>
#endif
#ifdef CPU_PATHS_SIMD128
#include <wasm_simd128.h>
#endif

namespace {

const size_t kFileHeaderSize = 14;
const size_t kCoreHeaderSize = 12;
const size_t kInfoHeaderSize = 40;
const size_t kLargestHeader = 124;           // BITMAPV5HEADER
const size_t kReadBlock = size_t(256) << 10; // fits in L2 with room to spare

// Compression codes. Code 4 is JPEG (not read) in Windows headers and RLE24 in OS/2 2.x headers;
// code 3 is bit fields in Windows headers and Huffman 1D (not read) in OS/2 ones.
const uint32_t kBiRgb = 0;
const uint32_t kBiRle8 = 1;
const uint32_t kBiRle4 = 2;
const uint32_t kBiBitfields = 3;
const uint32_t kOs2Rle24 = 4;
const uint32_t kBiPng = 5;
const uint32_t kBiAlphaBitfields = 6;

enum Coding { kRaw, kRle8, kRle4, kRle24 };

uint16_t U16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t U32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The file's bytes: either in memory, or, when `file` is given, a regular file read into a
// window: only what is asked while the headers are read, so that refusing a file reads no more
// than its headers, and large blocks once the pixels are.
class Source {
public:
    const unsigned char* memory = nullptr; // null when a stream has no bytes yet
    PlatformFile* file = nullptr;
    uint64_t size = 0;
    uint64_t held = 0;     // bytes of the file in `memory`: all of them, or a stream's first ones
    bool pastHeld = false; // a read asked for bytes the file has past `held`
    size_t readBlock = 0;  // bytes read at once, at the least
    unsigned char* window = nullptr;
    size_t capacity = 0;
    uint64_t start = 0;
    size_t length = 0;
    bool noMemory = false; // the window could not be had: the file itself may be fine

    ~Source() { free(window); }

    // The `count` bytes at `offset`, or null when the file does not hold them all.
    const unsigned char* Bytes(uint64_t offset, size_t count) {
        if (offset > size || count > size - offset) return nullptr;
        if (file == nullptr) {
            if (offset + count <= held) return memory + offset;
            pastHeld = true;
            return nullptr;
        }
        if (offset >= start && offset - start <= length && count <= length - (offset - start))
            return window + (offset - start);
        return Refill(offset, count);
    }

private:
    const unsigned char* Refill(uint64_t offset, size_t count) {
        size_t wanted = count > readBlock ? count : readBlock;
        if (capacity < wanted) {
            free(window);
            capacity = wanted;
            window = static_cast<unsigned char*>(malloc(capacity));
            if (window == nullptr) {
                capacity = length = 0;
                noMemory = true;
                return nullptr;
            }
        }
        uint64_t left = size - offset;
        size_t want = left < capacity ? size_t(left) : capacity;
        size_t got = file->ReadAt(window, want, offset);
        start = offset;
        length = got;
        return got >= count ? window : nullptr;
    }
};

// One colour channel of a 16- or 32-bit pixel, scaled from the width of its mask to 8 bits.
struct Channel {
    uint32_t mask = 0;
    unsigned shift = 0;
    uint32_t max = 0;

    void Set(uint32_t m) {
        mask = m;
        shift = m != 0 ? unsigned(__builtin_ctz(m)) : 0;
        max = m >> shift;
    }
    unsigned char Scale(uint32_t pixel) const {
        uint32_t v = (pixel & mask) >> shift;
        if (max == 255) return static_cast<unsigned char>(v);
        if (max == 0) return 0;
        return static_cast<unsigned char>((uint64_t(v) * 255 + max / 2) / max);
    }
};

// Everything the pixel decoders need, taken from the headers.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    unsigned bpp = 0;
    Coding coding = kRaw;
    Channel channel[3];         // red, green, blue of 16- and 32-bit pixels
    bool byteChannels = false;  // 24 bits, or 32 with masks a whole byte each:
    unsigned channelAt[3] = {}; // then the byte of red, green and blue within the pixel
    uint64_t dataOffset = 0;
    uint64_t stride = 0;                // bytes per uncompressed row, padding included
    unsigned char palette[256][3] = {}; // RGB; entries the file does not give stay black
};

// The header fields the reader uses. Headers shorter than BITMAPINFOHEADER (the OS/2 2.x ones
// may stop after any field) read the missing fields as 0.
struct Header {
    uint64_t base = 0; // where the BITMAPFILEHEADER starts: 14 inside a bitmap array
    uint32_t size = 0;
    bool os2 = false;
    int64_t width = 0;
    int64_t height = 0;
    unsigned bpp = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    uint32_t dataOffset = 0;
};

BmpRefusal ReadHeader(Source& src, Header& h) {
    const unsigned char* magic = src.Bytes(0, 2);
    if (magic == nullptr || magic[0] != 'B' || (magic[1] != 'M' && magic[1] != 'A'))
        return kBmpNotBmp;
    // An OS/2 bitmap array: its first bitmap's file header follows the 14-byte array header,
    // and the bitmap's offsets count from the start of the file.
    if (magic[1] == 'A') h.base = kFileHeaderSize;
    const unsigned char* file = src.Bytes(h.base, kFileHeaderSize + 4);
    if (file == nullptr) return kBmpTruncated;
    if (file[0] != 'B' || file[1] != 'M') return kBmpBadHeader;
    h.dataOffset = U32(file + 10);
    h.size = U32(file + 14);

    // Only a header of a size the reader knows is read at all.
    bool known = h.size == kCoreHeaderSize || (h.size >= 16 && h.size <= 64) || h.size == 108 ||
                 h.size == kLargestHeader;
    if (!known) return kBmpBadHeader;
    const unsigned char* info = src.Bytes(h.base + kFileHeaderSize, h.size);
    if (info == nullptr) return kBmpTruncated;
    if (h.size == kCoreHeaderSize) {
        h.os2 = true;
        h.width = U16(info + 4);
        h.height = U16(info + 6);
        h.bpp = U16(info + 10);
        return kBmpRead;
    }
    unsigned char f[kLargestHeader] = {};
    memcpy(f, info, h.size);
    h.os2 = h.size != kInfoHeaderSize && h.size != 52 && h.size != 56 && h.size <= 64;
    h.width = int32_t(U32(f + 4));
    h.height = int32_t(U32(f + 8));
    h.bpp = U16(f + 14);
    h.compression = U32(f + 16);
    h.colorsUsed = U32(f + 32);
    return kBmpRead;
}

// kBmpRead when `ok`, else the header is one no BMP has.
BmpRefusal Valid(bool ok) {
    return ok ? kBmpRead : kBmpBadHeader;
}

BmpRefusal ChooseCoding(const Header& h, Layout& l) {
    l.bpp = h.bpp;
    switch (h.compression) {
    case kBiRgb:
        l.coding = kRaw;
        if (h.bpp == 64) return kBmp64BitPixels;
        return Valid(h.bpp == 1 || h.bpp == 2 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 ||
                     h.bpp == 24 || h.bpp == 32);
    case kBiRle8:
        l.coding = kRle8;
        return Valid(h.bpp == 8);
    case kBiRle4:
        l.coding = kRle4;
        return Valid(h.bpp == 4);
    case kBiBitfields:
        l.coding = kRaw;
        if (h.os2) return kBmpHuffman;
        return Valid(h.bpp == 16 || h.bpp == 32);
    case kBiAlphaBitfields:
        l.coding = kRaw;
        if (h.os2) return kBmpUnknownCoding;
        return Valid(h.bpp == 16 || h.bpp == 32);
    case kOs2Rle24: // JPEG in Windows headers
        l.coding = kRle24;
        if (!h.os2) return kBmpEmbeddedJpeg;
        return Valid(h.bpp == 24);
    case kBiPng:
        return h.os2 ? kBmpUnknownCoding : kBmpEmbeddedPng;
    default:
        return kBmpUnknownCoding; // CMYK and codes of no known kind
    }
}

// Sets the channel masks; returns where the palette starts, or 0 when the masks are missing.
uint64_t ReadMasks(Source& src, const Header& h, Layout& l) {
    uint64_t after = h.base + kFileHeaderSize + h.size;
    if (h.compression != kBiBitfields && h.compression != kBiAlphaBitfields) {
        if (h.bpp == 16) {
            l.channel[0].Set(0x7C00), l.channel[1].Set(0x03E0), l.channel[2].Set(0x001F);
        } else {
            l.channel[0].Set(0xFF0000), l.channel[1].Set(0xFF00), l.channel[2].Set(0xFF);
        }
        return after;
    }
    // BITMAPINFOHEADER keeps its masks just after the header; V2 and later hold them inside.
    uint64_t at = h.base + kFileHeaderSize + kInfoHeaderSize;
    if (h.size == kInfoHeaderSize) after += h.compression == kBiAlphaBitfields ? 16 : 12;
    const unsigned char* m = src.Bytes(at, 12);
    if (m == nullptr) return 0;
    for (int c = 0; c < 3; c++)
        l.channel[c].Set(U32(m + 4 * c));
    return after;
}

// Pixels whose channels are whole bytes are copied byte by byte, with no scaling.
void FindByteChannels(Layout& l) {
    if (l.coding != kRaw || (l.bpp != 24 && l.bpp != 32)) return;
    l.byteChannels = true;
    for (int c = 0; c < 3; c++) {
        const Channel& ch = l.channel[c];
        bool whole = ch.max == 0xFF && ch.shift % 8 == 0;
        l.channelAt[c] = ch.shift / 8;
        l.byteChannels = l.byteChannels && (l.bpp == 24 || whole);
    }
    if (l.bpp == 24) l.channelAt[0] = 2, l.channelAt[1] = 1, l.channelAt[2] = 0;
}

void ReadPalette(Source& src, const Header& h, uint64_t at, Layout& l) {
    if (h.bpp > 8) return; // direct colour; a palette there is only a display hint
    uint64_t entrySize = h.size == kCoreHeaderSize ? 3 : 4;
    uint64_t count = uint64_t(1) << h.bpp;
    if (h.colorsUsed != 0 && h.colorsUsed < count) count = h.colorsUsed;
    // Headers without a colour count may carry a short palette: it ends where the pixels start.
    if (h.dataOffset >= at && (h.dataOffset - at) / entrySize < count)
        count = (h.dataOffset - at) / entrySize;
    if (at <= src.size && (src.size - at) / entrySize < count) count = (src.size - at) / entrySize;
    const unsigned char* p = src.Bytes(at, size_t(count * entrySize));
    if (p == nullptr) return;
    for (uint64_t i = 0; i < count; i++, p += entrySize) {
        l.palette[i][0] = p[2];
        l.palette[i][1] = p[1];
        l.palette[i][2] = p[0];
    }
}

// Refuses pictures larger than the limit or than the file can fill.
BmpRefusal CheckSize(const Source& src, const Layout& l) {
    uint64_t pixels = uint64_t(l.width) * l.height;
    if (pixels > kMaxBmpPixels) return kBmpTooManyPixels;
    if (l.dataOffset > src.size) return kBmpTruncated;
    uint64_t available = src.size - l.dataOffset;
    if (l.coding != kRaw) {
        bool coded = pixels <= kRleFreePixels || pixels / kRlePixelsPerByte <= available;
        return coded ? kBmpRead : kBmpSparseRle;
    }
    // The last row's padding may be missing.
    uint64_t lastRow = (uint64_t(l.width) * l.bpp + 7) / 8;
    return l.stride * (l.height - 1) + lastRow <= available ? kBmpRead : kBmpTruncated;
}

// Decides from the headers whether the picture is read; the palette, read last, only when it is.
BmpRefusal ReadLayout(Source& src, Layout& l) {
    Header h;
    BmpRefusal why = ReadHeader(src, h);
    if (why == kBmpRead) why = ChooseCoding(h, l);
    if (why != kBmpRead) return why;
    // Only Windows headers may give a negative height, for rows stored top to bottom.
    if (h.width <= 0 || h.height == 0 || (h.height < 0 && h.os2)) return kBmpBadHeader;
    if (h.width > INT32_MAX || h.height < -INT32_MAX) return kBmpBadHeader;
    l.width = uint32_t(h.width);
    l.topDown = h.height < 0;
    l.height = uint32_t(h.height < 0 ? -h.height : h.height);
    l.dataOffset = h.dataOffset;
    l.stride = (uint64_t(l.width) * l.bpp + 31) / 32 * 4;
    uint64_t paletteAt = ReadMasks(src, h, l);
    if (paletteAt == 0) return kBmpTruncated;
    FindByteChannels(l);
    why = CheckSize(src, l);
    if (why == kBmpRead) ReadPalette(src, h, paletteAt, l);
    return why;
}

#if defined(CPU_PATHS_X86) || defined(CPU_PATHS_SIMD128)
// The byte shuffle of four pixels: output byte i takes this input byte; the last four take none.
struct ShuffleOrder {
    signed char at[16];
    explicit ShuffleOrder(const Layout& l) {
        for (int i = 0; i < 16; i++)
            at[i] =
                static_cast<signed char>(i < 12 ? (i / 3) * (l.bpp / 8) + l.channelAt[i % 3] : -1);
    }
};

// Four pixels a step with one shuffle, reading and writing 16 bytes of which the step owns 12;
// it stops while both lie within the row. Returns the pixels it did.
#ifdef CPU_PATHS_X86
__attribute__((target("ssse3"))) uint32_t ShuffleRow(const Layout& l, const unsigned char* in,
                                                     unsigned char* out) {
    const unsigned stride = l.bpp / 8;
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ShuffleOrder(l).at));
    uint32_t x = 0;
    for (; x + 6 <= l.width; x += 4, in += 4 * stride, out += 12)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), shuffle));
    return x;
}
#else
uint32_t ShuffleRow(const Layout& l, const unsigned char* in, unsigned char* out) {
    const unsigned stride = l.bpp / 8;
    const v128_t shuffle = wasm_v128_load(ShuffleOrder(l).at);
    uint32_t x = 0;
    for (; x + 6 <= l.width; x += 4, in += 4 * stride, out += 12)
        wasm_v128_store(out, wasm_i8x16_swizzle(wasm_v128_load(in), shuffle));
    return x;
}
#endif
#endif

// Rows of pixels whose channels are whole bytes: each output byte is one input byte. On the x86
// paths (every one of them has SSSE3) and SIMD128 a shuffle does most of the row; the plain loop
// the rest.
void RowBytes(const Layout& l, const unsigned char* in, unsigned char* out) {
    uint32_t x = 0;
#if defined(CPU_PATHS_X86) || defined(CPU_PATHS_SIMD128)
    if (ChosenCpuPath() != kPathPortable) x = ShuffleRow(l, in, out);
#endif
    const unsigned stride = l.bpp / 8;
    const unsigned r = l.channelAt[0], g = l.channelAt[1], b = l.channelAt[2];
    for (in += size_t(x) * stride, out += size_t(x) * 3; x < l.width; x++, in += stride, out += 3) {
        out[0] = in[r];
        out[1] = in[g];
        out[2] = in[b];
    }
}

void RowIndexed(const Layout& l, const unsigned char* in, unsigned char* out) {
    if (l.bpp == 8) {
        for (uint32_t x = 0; x < l.width; x++, out += 3)
            memcpy(out, l.palette[in[x]], 3);
        return;
    }
    const unsigned perByte = 8 / l.bpp;
    const unsigned mask = (1u << l.bpp) - 1;
    for (uint32_t x = 0; x < l.width; x++, out += 3) {
        unsigned shift = 8 - l.bpp * (x % perByte + 1);
        memcpy(out, l.palette[(in[x / perByte] >> shift) & mask], 3);
    }
}

void RowMasked(const Layout& l, const unsigned char* in, unsigned char* out) {
    const unsigned bytes = l.bpp / 8;
    for (uint32_t x = 0; x < l.width; x++, in += bytes, out += 3) {
        uint32_t pixel = bytes == 2 ? U16(in) : U32(in);
        for (int c = 0; c < 3; c++)
            out[c] = l.channel[c].Scale(pixel);
    }
}

// Row `i` of the file, in the file's order, from its bytes at `in`, into the picture at `out`.
void DecodeRow(const Layout& l, uint32_t i, const unsigned char* in, unsigned char* out) {
    unsigned char* row = out + size_t(l.width) * 3 * (l.topDown ? l.height - 1 - i : i);
    if (l.bpp <= 8)
        RowIndexed(l, in, row);
    else if (l.byteChannels)
        RowBytes(l, in, row);
    else
        RowMasked(l, in, row);
}

// The bytes a row of an uncompressed picture takes, without its padding.
size_t RowBytesOf(const Layout& l) {
    return size_t((uint64_t(l.width) * l.bpp + 7) / 8);
}

bool DecodeRaw(Source& src, const Layout& l, unsigned char* out) {
    const size_t rowBytes = RowBytesOf(l);
    for (uint32_t i = 0; i < l.height; i++) {
        const unsigned char* in = src.Bytes(l.dataOffset + l.stride * i, rowBytes);
        if (in == nullptr) return false;
        DecodeRow(l, i, in, out);
    }
    return true;
}

// Paints decoded RLE pixels; positions past the row or the picture are dropped.
struct Painter {
    const Layout& l;
    unsigned char* out;
    uint64_t x = 0;
    uint64_t y = 0;

    // Where the next `count` pixels go, and in `*inside` how many of them land in the
    // picture; moves past all of them.
    unsigned char* Take(unsigned count, unsigned* inside) {
        unsigned char* at = nullptr;
        *inside = 0;
        if (x < l.width && y < l.height) {
            uint64_t row = l.topDown ? l.height - 1 - y : y;
            at = out + (row * l.width + x) * 3;
            *inside = unsigned(count < l.width - x ? count : l.width - x);
        }
        x += count;
        return at;
    }
};

// A run: `count` pixels of one value, a palette index or (RLE24) three bytes of BGR; RLE4
// alternates the index's two nibbles.
void PaintRun(Painter& p, const unsigned char* value, unsigned count) {
    const Layout& l = p.l;
    unsigned char rgb[3];
    const unsigned char* colour[2] = {l.palette[value[0]], l.palette[value[0]]};
    if (l.coding == kRle24) {
        rgb[0] = value[2], rgb[1] = value[1], rgb[2] = value[0];
        colour[0] = colour[1] = rgb;
    }
    if (l.coding == kRle4)
        colour[0] = l.palette[value[0] >> 4], colour[1] = l.palette[value[0] & 15];
    unsigned inside;
    unsigned char* at = p.Take(count, &inside);
    for (unsigned i = 0; i < inside; i++, at += 3)
        memcpy(at, colour[i % 2], 3);
}

// An absolute run: `count` pixels given one by one.
void PaintLiteral(Painter& p, const unsigned char* in, unsigned count) {
    const Layout& l = p.l;
    unsigned inside;
    unsigned char* at = p.Take(count, &inside);
    for (unsigned i = 0; i < inside; i++, at += 3) {
        if (l.coding == kRle24) {
            at[0] = in[3 * i + 2], at[1] = in[3 * i + 1], at[2] = in[3 * i];
        } else {
            unsigned index = l.coding == kRle8 ? in[i]
                             : i % 2 == 0      ? in[i / 2] >> 4
                                               : in[i / 2] & 15;
            memcpy(at, l.palette[index], 3);
        }
    }
}

// Decodes until the end-of-picture code, the last row, or the end of the data; a picture cut
// short keeps the pixels it has, the rest stay black like the pixels the delta codes skip.
bool DecodeRle(Source& src, const Layout& l, unsigned char* out) {
    Painter p{l, out};
    const unsigned valueBytes = l.coding == kRle24 ? 3 : 1;
    uint64_t pos = l.dataOffset;
    while (p.y < l.height) {
        const unsigned char* code = src.Bytes(pos, 2);
        if (code == nullptr) break;
        unsigned count = code[0];
        if (count > 0) {
            const unsigned char* value = src.Bytes(pos + 1, valueBytes);
            if (value == nullptr) break;
            PaintRun(p, value, count);
            pos += 1 + valueBytes;
            continue;
        }
        pos += 2;
        unsigned escape = code[1];
        if (escape == 0) { // end of line
            p.x = 0;
            p.y++;
        } else if (escape == 1) { // end of picture
            break;
        } else if (escape == 2) { // delta: move right and up
            const unsigned char* d = src.Bytes(pos, 2);
            if (d == nullptr) break;
            p.x += d[0];
            p.y += d[1];
            pos += 2;
        } else {
            size_t bytes = l.coding == kRle4 ? (escape + 1) / 2 : size_t(escape) * valueBytes;
            const unsigned char* in = src.Bytes(pos, bytes);
            if (in == nullptr) break;
            PaintLiteral(p, in, escape);
            pos += (bytes + 1) & ~size_t(1); // literals are padded to 16 bits
        }
    }
    return true;
}

// Memory for the decoded pixels, from the C allocator as the image class expects, offered
// huge pages when it is large.
unsigned char* NewPixels(size_t bytes, bool zeroed) {
    void* p = zeroed ? calloc(bytes, 1) : malloc(bytes);
    AdviseHugePages(p, bytes);
    return static_cast<unsigned char*>(p);
}

// The picture's record with its pixels from NewPixels; null when the memory is not there.
PixelRecord* NewRecord(const Layout& l) {
    PixelRecord* rec = static_cast<PixelRecord*>(malloc(sizeof(PixelRecord)));
    if (rec == nullptr) return nullptr;
    // RLE pictures start black: the pixels their codes skip have no colour of their own.
    rec->data = NewPixels(size_t(l.width) * l.height * 3, l.coding != kRaw);
    rec->sizeX = int32_t(l.width);
    rec->sizeY = int32_t(l.height);
    if (rec->data != nullptr) return rec;
    free(rec);
    return nullptr;
}

// Decides whether the picture is read and, when `decode`, decodes it; `*why` says why nothing
// came back.
PixelRecord* Decode(Source& src, bool decode, BmpRefusal* why) {
    Layout l;
    *why = ReadLayout(src, l);
    if (src.noMemory) *why = kBmpNoMemory;
    if (*why != kBmpRead || !decode) return nullptr;
    src.readBlock = kReadBlock;
    *why = kBmpNoMemory;
    PixelRecord* rec = NewRecord(l);
    if (rec == nullptr) return nullptr;
    bool ok = l.coding == kRaw ? DecodeRaw(src, l, rec->data) : DecodeRle(src, l, rec->data);
    *why = ok ? kBmpRead : kBmpUnreadable; // a file cut short while it was read
    // The RLE decoder keeps what it has when its bytes stop coming, so ask the window too.
    if (src.noMemory) *why = kBmpNoMemory;
    if (*why != kBmpRead) {
        free(rec->data);
        free(rec);
        return nullptr;
    }
    return rec;
}

BmpRefusal OpenFile(PlatformFile& file, const char* name) {
    if (name == nullptr) return kBmpMissing;
    switch (file.Open(name)) {
    case kFileOpen:
        return kBmpRead;
    case kFileMissing:
        return kBmpMissing;
    case kFileFolder:
        return kBmpFolder;
    case kFileNotRegular:
        return kBmpNotRegular;
    default:
        return kBmpUnreadable;
    }
}

PixelRecord* ReadFile(const char* name, bool decode, BmpRefusal* why) {
    PlatformFile file;
    *why = OpenFile(file, name);
    if (*why != kBmpRead) return nullptr;
    Source src;
    src.file = &file;
    src.size = file.Size();
    return Decode(src, decode, why);
}

} // namespace

bool IsBmpName(const char* name) {
    size_t len = name != nullptr ? strlen(name) : 0;
    return len >= 3 && (name[len - 3] == 'b' || name[len - 3] == 'B');
}

PixelRecord* DecodeBmp(const unsigned char* bytes, size_t size, BmpRefusal* why) {
    BmpRefusal ignored;
    if (why == nullptr) why = &ignored;
    *why = kBmpMissing;
    if (bytes == nullptr) return nullptr;
    Source src;
    src.memory = bytes;
    src.size = src.held = size;
    return Decode(src, true, why);
}

PixelRecord* auxDIBImageLoadA(const char* name, BmpRefusal* why) {
    BmpRefusal ignored;
    return ReadFile(name, true, why != nullptr ? why : &ignored);
}

BmpRefusal CheckBmpFile(const char* name) {
    BmpRefusal why;
    ReadFile(name, false, &why);
    return why;
}

// The stream's picture, and where the stream is: the file's size, the next byte's offset in
// it, the next row to decode, in the file's order, and the first bytes of a row whose bytes
// come in pieces. All of it from malloc, as the picture is, so that none of it throws when the
// memory is not there.
struct BmpStream::Rows {
    Layout l;
    PixelRecord* rec = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint32_t next = 0;
    unsigned char* partial = nullptr; // RowBytesOf(l) bytes
};

BmpStream::BmpStream() : rows(nullptr) {}

BmpStream::~BmpStream() {
    Drop();
}

void BmpStream::Drop() {
    if (rows == nullptr) return;
    if (rows->rec != nullptr) PixelRecordFree()(rows->rec);
    free(rows->partial);
    rows->~Rows();
    free(rows);
    rows = nullptr;
}

BmpRefusal BmpStream::Begin(const unsigned char* head, size_t n, uint64_t size) {
    // What the stream held goes first, whatever this file turns out to be: a refused file must
    // not leave the one before it to be fed and finished, and the memory is there for this one.
    Drop();
    Source src;
    src.memory = head;
    src.size = size;
    src.held = head == nullptr ? 0 : n < size ? n : size;
    Layout l;
    BmpRefusal why = ReadLayout(src, l);
    // Headers or a palette past the first bytes, or RLE: for the reader.
    if (src.pastHeld) why = kBmpTruncated;
    if (why == kBmpRead && l.coding != kRaw) why = kBmpUnknownCoding;
    if (why != kBmpRead) return why;
    void* at = malloc(sizeof(Rows));
    if (at == nullptr) return kBmpNoMemory;
    rows = new (at) Rows;
    rows->l = l;
    rows->size = size;
    rows->rec = NewRecord(l);
    // As large as a row: a 32-bit row takes more than its pixels, so it may be the one missing.
    rows->partial = static_cast<unsigned char*>(malloc(RowBytesOf(l)));
    if (rows->rec == nullptr || rows->partial == nullptr) {
        Drop();
        return kBmpNoMemory;
    }
    Feed(head, size_t(src.held));
    return kBmpRead;
}

void BmpStream::Feed(const unsigned char* bytes, size_t n) {
    // An empty piece may come with no bytes at all, a null that memcpy must not see.
    if (rows == nullptr || bytes == nullptr || n == 0) return;
    Rows& r = *rows;
    const Layout& l = r.l;
    const size_t rowBytes = RowBytesOf(l);
    const uint64_t end = r.offset + n;
    for (; r.next < l.height; r.next++) {
        const uint64_t at = l.dataOffset + l.stride * r.next;
        if (at + rowBytes > end) {
            // The row ends past these bytes: keep what of it they hold.
            if (at < end) {
                const uint64_t from = at > r.offset ? at : r.offset;
                memcpy(r.partial + (from - at), bytes + (from - r.offset), size_t(end - from));
            }
            break;
        }
        if (at >= r.offset) {
            DecodeRow(l, r.next, bytes + (at - r.offset), r.rec->data);
            continue;
        }
        // Begun in earlier bytes.
        memcpy(r.partial + (r.offset - at), bytes, size_t(at + rowBytes - r.offset));
        DecodeRow(l, r.next, r.partial, r.rec->data);
    }
    r.offset = end;
}

PixelRecord* BmpStream::Finish() {
    // Every row may be there while the file's last bytes are not: bytes that stop short of the
    // size the file was said to have are a file cut short, or one that changed while it was read.
    if (rows == nullptr || rows->next < rows->l.height || rows->offset < rows->size) return nullptr;
    PixelRecord* rec = rows->rec;
    rows->rec = nullptr;
    return rec;
}

const char* DescribeBmpRefusal(BmpRefusal why) {
    switch (why) {
    case kBmpRead:
        // TRANSLATORS: each reason follows the file's name, "demo: NAME: why", and is said of it.
        return Tr("it is a BMP file the program reads");
    case kBmpMissing:
        return Tr("it does not exist");
    case kBmpFolder:
        return Tr("it is a folder, not a file");
    case kBmpNotRegular:
        return Tr("it is not a regular file (a device, a FIFO or a socket)");
    case kBmpUnreadable:
        return Tr("it cannot be read (no permission to read it, or a read error)");
    case kBmpNotBmp:
        return Tr("it is not a BMP file");
    case kBmpBadHeader:
        return Tr("it is a BMP file whose header is damaged: its size, dimensions or bits per "
                  "pixel are ones no BMP has");
    case kBmpTruncated:
        return Tr("it is a BMP file cut short: it holds less than its header announces");
    case kBmpEmbeddedJpeg:
        return Tr("it is a BMP file holding a JPEG picture, a kind the program does not read");
    case kBmpEmbeddedPng:
        return Tr("it is a BMP file holding a PNG picture, a kind the program does not read");
    case kBmpHuffman:
        return Tr("it is an OS/2 BMP file coded with Huffman 1D, a kind the program does not "
                  "read");
    case kBmp64BitPixels:
        return Tr("it is a BMP file with 64-bit pixels, a kind the program does not read");
    case kBmpUnknownCoding:
        return Tr("it is a BMP file with a compression the program does not read");
    // Made once, in the language the process speaks by then.
    case kBmpTooManyPixels: {
        static const std::string limit =
            kWideAddresses
                ? Say("it is a BMP file of more than 2^%d pixels (%s), the program's limit",
                      kMaxBmpPixelsLog2, Grouped(kMaxBmpPixels).c_str())
                : Say("it is a BMP file of more than 2^%d pixels (%s), the program's limit on a "
                      "32-bit system",
                      kMaxBmpPixelsLog2, Grouped(kMaxBmpPixels).c_str());
        return limit.c_str();
    }
    case kBmpSparseRle: {
        static const std::string limit =
            Say("it is a run-length coded BMP file with more than %s pixels per byte of data, the "
                "program's limit for pictures of over %s pixels",
                Grouped(kRlePixelsPerByte).c_str(), Grouped(kRleFreePixels).c_str());
        return limit.c_str();
    }
    default:
        return Tr("there is not the memory to hold its pixels");
    }
}
