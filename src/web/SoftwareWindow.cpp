// The window in software: the display callback's clear and two image draws.
#include "SoftwareWindow.h"

#include "Commands.h"

#include <cstddef>
#include <cstring>

namespace {

const unsigned char kBackground[4] = {0, 0, 255, 255}; // the clear colour, opaque blue

// The image's rows at its place, cut at the window's right and top edges.
void DrawImage(ImageClass* image, int width, int height, unsigned char* rgba) {
    if (image == nullptr) return; // no picture open: the background alone
    const int x0 = image->posX, y0 = image->posY;
    if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height) return;
    const int w = image->SizeX() < width - x0 ? image->SizeX() : width - x0;
    const int h = image->SizeY() < height - y0 ? image->SizeY() : height - y0;
    for (int y = 0; y < h; y++) {
        const unsigned char* in = image->PixelAt(0, y);
        unsigned char* out =
            rgba + (size_t(height - 1 - (y0 + y)) * size_t(width) + size_t(x0)) * 4;
        for (int x = 0; x < w; x++, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
}

} // namespace

void DrawWindow(int width, int height, unsigned char* rgba) {
    for (size_t i = 0; i < size_t(width) * size_t(height); i++)
        memcpy(rgba + 4 * i, kBackground, 4);
    DrawImage(Image, width, height, rgba);
    DrawImage(NovaImagem, width, height, rgba);
}
