// The demo's front door: what it takes to show any picture. A BMP file the reader accepts is
// shown as it is; a PNG, JPEG, GIF, TGA or PNM picture through a 24-bit BMP copy (decoded with
// stb_image, transparency laid on white) in a new folder under $TMPDIR; anything else gets one
// line saying why it cannot be shown.
#ifndef CONVERT_PREPARE_H
#define CONVERT_PREPARE_H

#include "BmpReader.h"

#include <cstdint>
#include <string>

// Why no BMP file shows a picture, for a caller that says it in words of its own (the page, in
// its reader's language); `line` says it in the demo's.
enum PictureRefusal {
    kPictureShown,
    kPictureBmp,            // the reader refuses it: `Prepared::bmpWhy` says why
    kPictureNameNotBmp,     // a BMP the reader reads, named as the program opens no file
    kPictureEmpty,          // no bytes
    kPictureText,           // text
    kPictureUnknown,        // no kind of picture the demo knows
    kPicturePlainPnm,       // a PNM picture of a kind stb_image does not decode
    kPictureTooLarge,       // for its decoder: the limit in `limit*`
    kPictureNoMemory,       // to decode it
    kPictureDamaged,        // its decoder fails on it
    kPictureCopyNotWritten, // its BMP copy cannot be written
};

struct Prepared {
    std::string bmp;     // the BMP file to show, when there is one
    bool copied = false; // `bmp` is a copy, to be removed with RemoveCopy once shown
    std::string line;    // "demo: NAME: why" when there is none; what was done when it is a copy
    PictureRefusal refusal = kPictureShown;
    BmpRefusal bmpWhy = kBmpRead;
    const char* kind = "picture"; // what its bytes say it is: png, jpeg, gif, pnm, tga, picture
    // The decoder's limit for a picture too large: 2^limitLog2 bytes of pixels, limitCount
    // pixels in colour; or, where limitInPixels, 2^limitLog2 = limitCount pixels.
    int limitLog2 = 0;
    uint64_t limitCount = 0;
    bool limitInPixels = false;
};

// Finds the BMP file that shows the picture `name`; false, with why in `p->refusal` and the
// others, and in words in `p->line`, when there is none.
bool PreparePicture(const std::string& name, Prepared* p);

// Removes a copy and its folder.
void RemoveCopy(const Prepared& p);

#endif
