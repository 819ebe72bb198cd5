// The page's way into the program, from the page's worker: open a picture (any format the demo
// shows), run a key's command, draw the window at a size, and explain the tree. The listing goes
// to standard output, which the page shows line by line, as the native program's does.
#include "Commands.h"
#include "Explain.h"
#include "Prepare.h"
#include "SoftwareWindow.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string reason; // why the last picture could not be opened
// The largest window drawn, in pixels: the largest canvas area browsers hold, and 1 GiB of
// RGBA, whose byte count a 32-bit size_t still holds.
const int64_t kMaxWindowPixels = int64_t(1) << 28;

unsigned char* rgba = nullptr; // the last window drawn
size_t rgbaSize = 0;
std::string text; // the last explanation or CSV

} // namespace

extern "C" {

// Opens the picture at `path` in the page's file system; 0 when it is shown, else 1 with the
// demo's reason in qt_reason.
EMSCRIPTEN_KEEPALIVE int qt_open(const char* path) {
    CloseApplication();
    Prepared p;
    if (!PreparePicture(path, &p)) {
        const std::string prefix = "demo: ";
        reason =
            p.line.compare(0, prefix.size(), prefix) == 0 ? p.line.substr(prefix.size()) : p.line;
        return 1;
    }
    bool opened = OpenPicture(p.bmp.c_str());
    RemoveCopy(p);
    if (!opened) {
        CloseApplication();
        reason = std::string(path) + ": " + DescribeBmpRefusal(kBmpNoMemory);
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* qt_reason() {
    return reason.c_str();
}

// The window's size as the program asks for it: 1000 x (the picture's height + 430).
EMSCRIPTEN_KEEPALIVE int qt_width() {
    return WindowWidth();
}

EMSCRIPTEN_KEEPALIVE int qt_height() {
    return WindowHeight();
}

// A character key: 0 nothing to do, 1 draw the window again, 2 the program ends.
EMSCRIPTEN_KEEPALIVE int qt_key(int key) {
    switch (RunKey(static_cast<unsigned char>(key))) {
    case kKeyRedisplay:
        return 1;
    case kKeyQuit:
        return 2;
    default:
        return 0;
    }
}

// The window at `width` x `height`: RGBA, top row first, valid until the next call; null for a
// size no canvas holds, or when the memory for it cannot be had.
EMSCRIPTEN_KEEPALIVE unsigned char* qt_render(int width, int height) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxWindowPixels) return nullptr;
    const size_t size = size_t(width) * size_t(height) * 4;
    if (size != rgbaSize) {
        free(rgba);
        rgba = static_cast<unsigned char*>(malloc(size));
        rgbaSize = rgba != nullptr ? size : 0;
        if (rgba == nullptr) return nullptr;
    }
    DrawWindow(width, height, rgba);
    return rgba;
}

// The regions of the last tree that hold pixel (x, y) of the picture, as JSON.
EMSCRIPTEN_KEEPALIVE const char* qt_explain(int x, int y) {
    text = RegionsJson(RegionsAt(QT, x, y));
    return text.c_str();
}

// The regions of the last tree from the root down to line `line` of its listing, as JSON.
EMSCRIPTEN_KEEPALIVE const char* qt_explain_line(int line) {
    text = RegionsJson(RegionsOfLine(QT, line));
    return text.c_str();
}

// Every region of the last tree, as CSV.
EMSCRIPTEN_KEEPALIVE const char* qt_csv() {
    text = RegionsCsv(QT);
    return text.c_str();
}
}
