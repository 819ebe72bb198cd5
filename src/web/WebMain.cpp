// The page's way into the program, from the page's worker: open a picture (any format the demo
// shows), run a key's command, draw the window at a size, and explain the tree. The listing goes
// to standard output, kept here until the worker takes it after the command; the page shows it
// line by line, as the native program's.
#include "BmpCopy.h"
#include "BmpReader.h"
#include "Commands.h"
#include "Explain.h"
#include "Lab.h"
#include "Prepare.h"
#include "SoftwareWindow.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string reason; // why the last picture could not be opened

// A chosen file opened as its bytes arrive: the stream, the name its reasons quote, and the
// memory the worker copies each piece of it into.
BmpStream* stream = nullptr;
std::string streamName;
std::vector<unsigned char> piece;

// Standard output, kept in memory: handed over a line at a time, each through the runtime's
// file layer and a call into the worker's script, the listing cost more than the tree it lists.
std::stringbuf printed;
struct PrintedKept {
    PrintedKept() { std::cout.rdbuf(&printed); }
} printedKept;
// The largest window drawn, in pixels: the largest canvas area browsers hold, and 1 GiB of
// RGBA, whose byte count a 32-bit size_t still holds.
const int64_t kMaxWindowPixels = int64_t(1) << 28;

unsigned char* rgba = nullptr; // the last window drawn
size_t rgbaSize = 0;
std::string text; // the last explanation, CSV or lab tree

// The picture as the lab counted it, every `labStep`-th pixel of every `labStep`-th row: RGBA,
// top row first, at most kLabSide pixels a side, for the lab's own canvas.
const int kLabSide = 512;
std::vector<unsigned char> labPicture;
int labStep = 1;

// How many pixels of the picture one of the lab's stands for, a side.
int LabStep(int width, int height) {
    const int side = width > height ? width : height;
    return (side + kLabSide - 1) / kLabSide;
}

// The lab's copy of the picture: RGBA, top row first.
void SampleLabPicture() {
    const int width = Image->SizeX(), height = Image->SizeY();
    labStep = LabStep(width, height);
    const int w = (width + labStep - 1) / labStep, h = (height + labStep - 1) / labStep;
    labPicture.assign(size_t(w) * size_t(h) * 4, 255);
    unsigned char* out = labPicture.data();
    for (int row = 0; row < h; row++) {
        const int y = height - 1 - row * labStep; // the picture's rows count from the bottom
        for (int column = 0; column < w; column++, out += 4) {
            const unsigned char* in = Image->PixelAt(column * labStep, y);
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

// The engine compiles a function first with a baseline compiler and optimises it once it has
// run a while, and a loop that is running goes on in the code it started in. So that a student's
// first picture and first q run optimised, the worker runs their loops when it starts, on a
// picture of its own: read from a file, classified, counted for the lab, its trees built,
// framed and listed, its window drawn. Nothing of it is left, its listings included.
const int kWarmSide = 256;  // pixels a side of that picture
const int kWarmRounds = 12; // runs of each loop, enough for the engine to optimise them
const char* const kWarmPicture = "/warm-up.bmp";

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void qt_warm_up() {
    std::vector<unsigned char> pixels(size_t(kWarmSide) * kWarmSide * 3);
    uint32_t noise = 1; // any mixture of classes will do: a tree of every level
    for (unsigned char& byte : pixels) {
        noise = noise * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(noise >> 24);
    }
    if (!WriteBmp24(kWarmPicture, pixels.data(), kWarmSide, kWarmSide, 3)) return;
    std::vector<unsigned char> window;
    std::string why;
    for (int round = 0; round < kWarmRounds && OpenPicture(kWarmPicture); round++) {
        Image->KeepClasses();
        GatherLabCounts();
        MakeLabTree(Rule(), &why);
        quadTree tree(Image, NovaImagem);
        tree.Caminha();
        tree.Imprime();
        tree.Desenha();
        window.resize(size_t(WindowWidth()) * size_t(WindowHeight()) * 4);
        DrawWindow(WindowWidth(), WindowHeight(), window.data());
        CloseApplication();
    }
    CloseApplication();
    remove(kWarmPicture);
    printed.str("");
}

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

// Memory for `n` bytes of a stream, valid until the next call.
EMSCRIPTEN_KEEPALIVE unsigned char* qt_stream_buffer(int n) {
    piece.resize(n > 0 ? size_t(n) : 1);
    return piece.data();
}

// Begins opening the picture at `path`, a file of `size` bytes whose first `n` are in the
// stream's buffer, as its bytes arrive: 1 when its rows are decoded as they come (the rest
// through qt_stream_feed, then qt_stream_end); 0 when it is to be opened whole, with qt_open,
// which says what it is. The picture shown before is given up either way, as qt_open gives it
// up, so that its memory is there for this one.
EMSCRIPTEN_KEEPALIVE int qt_stream_begin(const char* path, int n, double size) {
    CloseApplication();
    delete stream;
    stream = nullptr;
    if (!IsBmpName(path)) return 0; // the name qt_open refuses, saying so
    stream = new (std::nothrow) BmpStream;
    if (stream == nullptr || stream->Begin(piece.data(), size_t(n), uint64_t(size)) != kBmpRead) {
        delete stream;
        stream = nullptr;
        return 0;
    }
    streamName = path;
    return 1;
}

// The stream's next `n` bytes, in its buffer.
EMSCRIPTEN_KEEPALIVE void qt_stream_feed(int n) {
    if (stream != nullptr) stream->Feed(piece.data(), size_t(n));
}

// Gives up the stream and its buffer: its bytes could not be read, or its picture is taken.
EMSCRIPTEN_KEEPALIVE void qt_stream_drop() {
    delete stream;
    stream = nullptr;
    piece = std::vector<unsigned char>();
}

// The stream's picture shown: 0, else 1 with the reason in qt_reason (its bytes stopped short
// of its size, or there is no memory for its canvas).
EMSCRIPTEN_KEEPALIVE int qt_stream_end() {
    PixelRecord* rec = stream != nullptr ? stream->Finish() : nullptr;
    qt_stream_drop();
    if (rec == nullptr) {
        reason = streamName + ": " + DescribeBmpRefusal(kBmpUnreadable);
        return 1;
    }
    ImageClass* picture = new (std::nothrow) ImageClass();
    if (picture == nullptr) {
        PixelRecordFree()(rec);
    } else {
        picture->pixels = rec;
        if (UsePicture(picture)) return 0;
    }
    CloseApplication();
    reason = streamName + ": " + DescribeBmpRefusal(kBmpNoMemory);
    return 1;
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

// What the program has written on standard output since the last call: the listings of its
// trees, lines ending in a newline.
EMSCRIPTEN_KEEPALIVE const char* qt_printed() {
    text = printed.str();
    printed.str("");
    return text.c_str();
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

// Every region of the program's last tree (0) or of the lab's (1), as CSV.
EMSCRIPTEN_KEEPALIVE const char* qt_csv(int lab) {
    text = RegionsCsv(lab != 0 ? LabTree : QT);
    return text.c_str();
}

// Makes the open picture's classes, gathers its counts for the rule lab, and samples its picture:
// the lab's copy, RGBA top row first, valid until the next picture; null when no picture is open.
// Asked before any key, so that the lab sees the picture without the program's frames.
EMSCRIPTEN_KEEPALIVE unsigned char* qt_lab_open() {
    if (Image == nullptr) return nullptr;
    // From now on the picture keeps its pixels' classes, which its trees count, a byte a pixel:
    // the engine's SIMD shuffles three-byte pixels apart more slowly than the CPU's own. Made
    // here, once its window is drawn, so that the window does not wait for them. Without the
    // memory for them, the trees count the pixels.
    Image->KeepClasses();
    if (!GatherLabCounts()) return nullptr;
    SampleLabPicture();
    return labPicture.data();
}

// The picture's own size, which the lab's regions are in.
EMSCRIPTEN_KEEPALIVE int qt_picture_width() {
    return Image != nullptr ? Image->SizeX() : 0;
}

EMSCRIPTEN_KEEPALIVE int qt_picture_height() {
    return Image != nullptr ? Image->SizeY() : 0;
}

// How many of the picture's pixels a pixel of the lab's copy stands for, a side.
EMSCRIPTEN_KEEPALIVE int qt_lab_step() {
    return labStep;
}

// The lab's tree by a share (in percent) and a divisor, beside the program's last tree, as JSON:
// {"lab": tree, "program": its numbers or null}, or {"refused": why}.
EMSCRIPTEN_KEEPALIVE const char* qt_lab(int share, int divisor) {
    Rule rule;
    rule.sharePercent = share;
    rule.divisor = divisor;
    std::string why;
    quadTree* lab = MakeLabTree(rule, &why);
    if (lab == nullptr) {
        // The reasons are the lab's own words, without quotes or backslashes.
        text = "{\"refused\":\"" + why + "\"}";
        return text.c_str();
    }
    text = "{\"lab\":" + TreeJson(lab) + ",\"program\":" + (QT ? TreeJson(QT) : "null") + "}";
    return text.c_str();
}

// The regions of the lab's tree that hold pixel (x, y) of the picture, as JSON.
EMSCRIPTEN_KEEPALIVE const char* qt_lab_explain(int x, int y) {
    text = RegionsJson(RegionsAt(LabTree, x, y));
    return text.c_str();
}

// The regions of the lab's tree from the root down to line `line` of its listing, as JSON.
EMSCRIPTEN_KEEPALIVE const char* qt_lab_explain_line(int line) {
    text = RegionsJson(RegionsOfLine(LabTree, line));
    return text.c_str();
}
}
