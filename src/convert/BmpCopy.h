// Writes a decoded picture as the simplest BMP file the program reads: 24 bits a pixel, BI_RGB,
// rows bottom-up, each padded to 4 bytes.
#ifndef CONVERT_BMPCOPY_H
#define CONVERT_BMPCOPY_H

#include <string>

// Writes `pixels` (rows top to bottom, `channels` bytes a pixel: grey, grey and alpha, RGB or
// RGBA, transparency laid on white) to a new file at `path`. False, with errno set by the system
// call that failed, when the file cannot be written; what was written is left for the caller to
// remove. The picture's pixel bytes, padded, must be fewer than 2^32 - 54.
bool WriteBmp24(const std::string& path, const unsigned char* pixels, int width, int height,
                int channels);

#endif
