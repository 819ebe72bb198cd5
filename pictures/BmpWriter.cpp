// A BMP writer for the tests.
#include "BmpWriter.h"

#include <filesystem>
#include <fstream>

// Turns a BmpFile description into the bytes of a BMP, held in memory or streamed to disk. Encode
// lays out the optional array header, the file header, the info header from InfoHeader, the
// palette, the gap and the pixels. PackRows prepares uncompressed pixel data for it, and Bmp24
// chains the two for a Picture. WriteRows takes only the headers from Encode, patches their sizes
// and then streams the rows. Put16 and Put32 store low byte first whatever the host's order, into
// bytes that must already exist.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

namespace {

void Append16(Bytes& b, uint16_t v) {
    // Put16 writes in place and never grows the vector, so the room is made first.
    b.resize(b.size() + 2);
    Put16(b, b.size() - 2, v);
}

void Append32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

Bytes InfoHeader(const BmpFile& f) {
    Bytes h;
    Append32(h, f.headerSize);
    // This header has 16-bit sizes, so a width of 65537 would be stored as 1; topDown, compression
    // and the masks are ignored.
    if (f.headerSize == 12) {
        Append16(h, uint16_t(f.width));
        Append16(h, uint16_t(f.height));
        Append16(h, 1);
        Append16(h, f.bpp);
        return h;
    }
    Append32(h, uint32_t(f.width));
    Append32(h, uint32_t(f.topDown ? -f.height : f.height));
    Append16(h, 1);
    Append16(h, f.bpp);
    Append32(h, f.compression);
    // Lands at offset 20 of the header, where WriteRows later puts the real size because its
    // pixels are empty here.
    Append32(h, uint32_t(f.pixels.size()));
    Append32(h, 2835); // 72 dpi
    Append32(h, 2835);
    Append32(h, f.colorsUsed);
    Append32(h, 0);
    bool bitfields = f.compression == 3 || f.compression == 6;
    // V2 and later headers carry the masks in the header; BITMAPINFOHEADER after it.
    if (f.headerSize >= 52 && f.headerSize != 64 && bitfields)
        for (int i = 0; i < 4; i++)
            Append32(h, f.masks[i]);
    else if (f.headerSize == 40 && bitfields)
        for (int i = 0; i < (f.compression == 6 ? 4 : 3); i++)
            Append32(h, f.masks[i]);
    // Headers longer than what is written so far (OS/2 2.x, V2 to V5) end in zeros; short OS/2
    // 2.x headers stop early.
    size_t total = f.headerSize + (f.headerSize == 40 && bitfields ? h.size() - 40 : 0);
    // Cuts as well as pads: a 16-byte header keeps the first 16 of the 40 bytes written, and a
    // 52-byte one with masks drops alpha, 40 + 16 = 56 being cut to 52. A 40-byte header with
    // compression 3 keeps its three masks, 40 + 12 = 52.
    h.resize(total, 0);
    // Offset 56 follows the four mask slots at 40 to 55. Without masks only 40 bytes were written,
    // so this must come after the resize.
    if (f.headerSize >= 108) Put32(h, 56, 0x73524742); // 'sRGB' colour space
    return h;
}

} // namespace

bool WindowsHeader(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

void ForEachLayout(const std::vector<uint32_t>& headers, const std::vector<int>& depths,
                   const std::function<void(BmpFile&)>& make) {
    for (uint32_t header : headers)
        for (int bpp : depths)
            for (bool topDown : {false, true}) {
                // Headers {12, 40} with one depth thus give three calls: one for 12 and two for
                // 40.
                if (topDown && !WindowsHeader(header)) continue;
                // A new file each round keeps what make changes from reaching the next layout.
                BmpFile f;
                f.headerSize = header;
                f.bpp = uint16_t(bpp);
                f.topDown = topDown;
                make(f);
            }
}

Bytes Encode(const BmpFile& f) {
    Bytes info = InfoHeader(f);
    size_t entry = f.headerSize == 12 ? 3 : 4;
    size_t prefix = f.bitmapArray ? 14 : 0;
    // Counted from the start of the whole output, array header included: a plain 24-bit file gives
    // 14 + 40 = 54, a wrapped one 68.
    size_t offBits = prefix + 14 + info.size() + f.palette.size() * entry + f.gap;
    Bytes b;
    if (f.bitmapArray) {
        b.push_back('B');
        b.push_back('A');
        Append32(b, 14 + 14 + uint32_t(info.size())); // size of the array header's structure
        Append32(b, 0);                               // no next bitmap
        Append16(b, 0);
        Append16(b, 0);
    }
    b.push_back('B');
    b.push_back('M');
    Append32(b, uint32_t(offBits + f.pixels.size()));
    Append32(b, 0);
    Append32(b, uint32_t(offBits));
    b.insert(b.end(), info.begin(), info.end());
    // Entries are stored blue, green, red, with a zero fourth byte except after the 12-byte
    // header.
    for (uint32_t c : f.palette) {
        b.push_back(c & 0xFF);
        b.push_back((c >> 8) & 0xFF);
        b.push_back((c >> 16) & 0xFF);
        if (entry == 4) b.push_back(0);
    }
    b.resize(b.size() + f.gap, 0);
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
    return b;
}

Bytes PackRows(int width, int height, int bpp, const std::vector<uint32_t>& values, bool topDown) {
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits give (72 + 31) / 32 * 4
    // = 12 bytes, 9 of them used.
    size_t stride = (size_t(width) * bpp + 31) / 32 * 4;
    // The zeros serve as row padding and as the start value for the OR below.
    Bytes out(stride * height, 0);
    for (int i = 0; i < height; i++) {
        int y = topDown ? height - 1 - i : i;
        unsigned char* row = &out[stride * i];
        for (int x = 0; x < width; x++) {
            uint32_t v = values[size_t(y) * width + x];
            if (bpp < 8) {
                int bit = x * bpp;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. A value must fit in bpp bits or it spills into its left neighbour.
                row[bit / 8] |= uint8_t(v << (8 - bpp - bit % 8));
            } else {
                for (int k = 0; k < bpp / 8; k++)
                    row[x * (bpp / 8) + k] = (v >> (8 * k)) & 0xFF;
            }
        }
    }
    return out;
}

Bytes Bmp24(const Picture& p) {
    std::vector<uint32_t> values(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            Rgb c = p.Get(x, y);
            // PackRows emits the low byte first, so this packing puts blue first in the file.
            values[size_t(y) * p.width + x] = uint32_t(c.r) << 16 | c.g << 8 | c.b;
        }
    BmpFile f;
    f.width = p.width;
    f.height = p.height;
    f.pixels = PackRows(p.width, p.height, 24, values);
    return Encode(f);
}

Picture Expand(int width, int height, const std::vector<uint32_t>& indices,
               const std::vector<uint32_t>& palette) {
    Picture p(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t i = indices[size_t(y) * width + x];
            uint32_t c = i < palette.size() ? palette[i] : 0;
            p.Set(x, y, Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return p;
}

namespace {

// Names are UTF-8 on every system, Windows included.
std::ofstream Create(const std::string& path) {
    return std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
}

bool Put(std::ofstream& out, const Bytes& bytes) {
    return bytes.empty() ||
           out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out = Create(path);
    bool ok = out && Put(out, bytes);
    // Closing flushes buffered bytes, so a late write error shows only in the check after it.
    out.close();
    return ok && !out.fail();
}

bool WriteRows(const std::string& path, const BmpFile& f, size_t rowBytes,
               const std::function<void(int, unsigned char*)>& row) {
    Bytes head = Encode(f);
    uint64_t pixels = uint64_t(rowBytes) * uint64_t(f.height);
    // These fixed offsets need bitmapArray false and an info header of at least 24 bytes. The sums
    // are 64-bit, but the fields keep their low 32 bits.
    Put32(head, 2, uint32_t(head.size() + pixels));
    Put32(head, kInfoAt + 20, uint32_t(pixels));
    std::ofstream out = Create(path);
    bool ok = out && Put(out, head);
    // One buffer serves all rows and still holds the previous one, so row must fill it completely,
    // padding included.
    Bytes buf(rowBytes);
    for (int y = 0; y < f.height && ok; y++) {
        row(y, buf.data());
        ok = Put(out, buf);
    }
    out.close();
    return ok && !out.fail();
}
