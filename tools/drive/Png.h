// Writes a picture as a PNG file (8-bit RGB), for screenshots of the window.
#ifndef DRIVE_PNG_H
#define DRIVE_PNG_H

#include "Picture.h"

#include <string>

bool WritePng(const std::string& path, const Picture& p);

#endif
