// Fuzz target: the BMP reader on raw bytes. Whatever it returns must be a whole record within
// the reader's limits, and a refusal must come with its reason; the sanitizers watch every read
// and write.
#include "BmpReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BmpRefusal why = kBmpRead;
    OwnedPixelRecord rec(DecodeBmp(data, size, &why));
    if (rec == nullptr && why == kBmpRead) abort();
    if (rec == nullptr) return 0;
    if (rec->sizeX <= 0 || rec->sizeY <= 0 ||
        uint64_t(rec->sizeX) * uint64_t(rec->sizeY) > kMaxBmpPixels)
        abort();
    // One byte a page and the last one: the block must be as large as the record says.
    size_t bytes = size_t(rec->sizeX) * size_t(rec->sizeY) * 3;
    volatile unsigned sum = rec->data[bytes - 1];
    for (size_t i = 0; i < bytes; i += 4096)
        sum = sum + rec->data[i];
    return 0;
}
