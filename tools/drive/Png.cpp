// PNG writer: one IHDR, one zlib-compressed IDAT of unfiltered rows (top row first), IEND.
#include "Png.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

// Builds the whole PNG in memory and opens the file only once compression has succeeded. WritePng
// lays out the rows and passes each part to Chunk, which frames it with numbers from Put32, high
// byte first: 300 becomes 0, 0, 1, 44.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((v >> shift) & 0xFF);
}

void Chunk(std::vector<unsigned char>& out, const char* type,
           const std::vector<unsigned char>& data) {
    Put32(out, uint32_t(data.size()));
    // The checksum covers the type and the data but not the length, so the start is marked after
    // the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

} // namespace

bool WritePng(const std::string& path, const Picture& p) {
    std::vector<unsigned char> raw;
    raw.reserve((size_t(p.width) * 3 + 1) * p.height);
    for (int y = p.height - 1; y >= 0; y--) {
        raw.push_back(0); // no filter
        const unsigned char* row = &p.rgb[size_t(y) * p.width * 3];
        raw.insert(raw.end(), row, row + size_t(p.width) * 3);
    }
    // This is the worst case; compress2 lowers size to the bytes used, and the resize drops the
    // rest.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
    packed.resize(size);

    std::vector<unsigned char> header, file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Put32(header, uint32_t(p.width));
    Put32(header, uint32_t(p.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only here.
    return fclose(f) == 0 && ok;
}
