// The demo's front door: what it takes to show any picture. A BMP file the reader accepts is
// shown as it is; a PNG, JPEG, GIF, TGA or PNM picture through a 24-bit BMP copy (decoded with
// stb_image, transparency laid on white) in a new folder under $TMPDIR; anything else gets one
// line saying why it cannot be shown.
#ifndef CONVERT_PREPARE_H
#define CONVERT_PREPARE_H

#include <string>

struct Prepared {
    std::string bmp;     // the BMP file to show, when there is one
    bool copied = false; // `bmp` is a copy, to be removed with RemoveCopy once shown
    std::string line;    // "demo: NAME: why" when there is none; what was done when it is a copy
};

// Finds the BMP file that shows the picture `name`; false, with the reason in `p->line`, when
// there is none.
bool PreparePicture(const std::string& name, Prepared* p);

// Removes a copy and its folder.
void RemoveCopy(const Prepared& p);

#endif
