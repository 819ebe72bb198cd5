// Sizes, offsets and counts where the address space is 32-bit (the armhf build, run under qemu),
// checked on every build: an image whose bytes cannot be counted in a size_t gets no pixels
// instead of a wrapped, small allocation; the reader's limit keeps every picture it accepts
// within the address space, and says so; and pixels that lie gigabytes into their file are read.
#include "BmpReader.h"
#include "BmpWriter.h"
#include "ImageClassNEW.h"
#include "Picture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// Grows the file at `path` to `size` bytes without writing them (a sparse file, taking no room).
::testing::AssertionResult GrowTo(const std::string& path, uint64_t size) {
    std::error_code e;
    std::filesystem::resize_file(std::filesystem::u8path(path), size, e);
    if (e) return ::testing::AssertionFailure() << path << ": " << e.message();
    return ::testing::AssertionSuccess();
}

// 65536 x 21846 x 3 is 2^32 + 131072 bytes: a 32-bit size_t wraps it to 128 KiB.
TEST(AddressSpace, ImageLargerThanSizeTCanCountHasNoPixels) {
    const int w = 65536, h = 21846;
    if (uint64_t(w) * h * 3 <= SIZE_MAX)
        GTEST_SKIP() << "a " << 8 * sizeof(size_t) << "-bit size_t counts " << w << " x " << h
                     << " x 3 bytes";
    ImageClass image(w, h);
    EXPECT_EQ(image.pixels, nullptr);
}

// A picture just over the limit that its file fills (sparse): refused for its size where the
// limit is 2^28 pixels, read where it is 2^30, and the reason names the limit that holds.
TEST(AddressSpace, ReaderLimitFitsTheAddressSpace) {
    EXPECT_LE(kMaxBmpPixels * 3, uint64_t(SIZE_MAX) / 2);
    const int side = 16384;
    BmpFile f;
    f.width = side;
    f.height = side + 1;
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    std::string path = dir.File("large.bmp");
    Bytes headers = Encode(f);
    ASSERT_TRUE(WriteFile(path, headers));
    ASSERT_TRUE(GrowTo(path, headers.size() + uint64_t(side) * 3 * (side + 1)));
    const bool over = uint64_t(side) * (side + 1) > kMaxBmpPixels;
    EXPECT_EQ(CheckBmpFile(path.c_str()), over ? kBmpTooManyPixels : kBmpRead);
    std::string reason = DescribeBmpRefusal(kBmpTooManyPixels);
    EXPECT_NE(reason.find(sizeof(void*) >= 8 ? "2^30" : "2^28 pixels (268,435,456)"),
              std::string::npos)
        << reason;
}

// Two pixels 3 GiB into a sparse file: offsets past 2^31 survive the file layer on every system.
TEST(AddressSpace, PixelsGigabytesIntoTheFileAreRead) {
    const uint32_t at = 0xC0000000u;
    BmpFile f;
    f.width = 2;
    f.height = 1;
    Bytes bytes = Encode(f);
    Put32(bytes, kOffBitsAt, at);
    TempDir dir;
    ASSERT_TRUE(dir.Create());
    std::string path = dir.File("far.bmp");
    ASSERT_TRUE(WriteFile(path, bytes));
    ASSERT_TRUE(GrowTo(path, at));
    {
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::app);
        const char pixels[8] = {0, 0, char(255), char(255), 0, 0, 0, 0}; // red, blue, padding
        out.write(pixels, sizeof pixels);
        ASSERT_TRUE(out.good());
    }
    ImageClass image;
    ASSERT_EQ(image.Load(path.c_str()), 1);
    ASSERT_EQ(image.SizeX(), 2);
    unsigned char r, g, b;
    image.ReadPixel(0, 0, r, g, b);
    EXPECT_EQ(Rgb({r, g, b}), kRed);
    image.ReadPixel(1, 0, r, g, b);
    EXPECT_EQ(Rgb({r, g, b}), kBlue);
    image.Delete();
}

} // namespace
