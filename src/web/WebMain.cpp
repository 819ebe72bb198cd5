// The program's entry points for the page, called by its worker through Embind: each takes and
// gives typed values (numbers, strings, objects, typed arrays), never text to be parsed. It
// opens a picture (any format the demo shows, whole or as its bytes arrive), runs a key's
// command, draws the window at a size, tells the page the window's layout and the program's keys
// and rule, explains the trees, and runs the rule lab. A function named as a request of
// web/program/requests.js answers it; the picture's open is the worker's own, through openFile or
// the stream's functions, and warmUp runs once, when the worker starts. A request the program
// cannot answer gets {failure: why}, or null where the memory for its answer is not there. The
// front end's own state is one struct, `front`.
#include "BmpCopy.h"
#include "BmpReader.h"
#include "Commands.h"
#include "Explain.h"
#include "Lab.h"
#include "Prepare.h"
#include "Segments.h"
#include "SoftwareWindow.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using emscripten::val;

namespace {

// The largest window drawn, in pixels: the largest canvas area browsers hold, and 1 GiB of
// RGBA, whose byte count a 32-bit size_t still holds.
const int64_t kMaxWindowPixels = int64_t(1) << 28;

// The largest file the page reads: a BMP of the reader's most pixels at 4 bytes a pixel, and
// room for its headers, palette and a gap before its pixels. The page refuses a larger file
// before reading it.
const uint64_t kLargestFile = kMaxBmpPixels * 4 + (uint64_t(1) << 26);

// The lab's copy of the picture is at most this many pixels a side; its canvas this size.
const int kLabSide = 512;

// The numbers of a region of the lab's tree, in its `nodes` (kRegionFields of
// web/program/requests.js): x1, y1, x2, y2, status, depth and quadrants made.
const int kRegionFields = 7;

// The program's character keys as the page's keyboard names them, and what each command is.
struct PageKey {
    const char* name; // KeyboardEvent.key
    unsigned char code;
    const char* command;
};
const PageKey kPageKeys[] = {
    {"q", kKeySegment, "segment"},
    {"2", kKeyBlackAndWhite, "blackAndWhite"},
    {"Escape", kKeyEscape, "end"},
};

// The engine compiles a function first with a baseline compiler and optimises it once it has
// run a while, and a loop that is running goes on in the code it started in. So that a student's
// first picture and first q run optimised, the worker runs their loops when it starts, on a
// picture of its own: read from a file, classified, counted for the lab, its trees built,
// framed, listed and merged, its window drawn. Nothing of it is left, its listings included.
const int kWarmSide = 256;  // pixels a side of that picture
const int kWarmRounds = 12; // runs of each loop, enough for the engine to optimise them
const char* const kWarmPicture = "/warm-up.bmp";

// Everything the page's front end keeps between calls; the application's own state is
// Commands.h's.
struct WebFront {
    Prepared refused; // why the last picture could not be opened

    // A chosen file opened as its bytes arrive: the stream, and the memory the worker copies each
    // piece of it into.
    BmpStream* stream = nullptr;
    unsigned char* piece = nullptr;
    size_t pieceSize = 0;

    // Standard output, kept in memory and handed over in the reply to the key that printed it:
    // a message a line cost more than the tree it lists.
    std::stringbuf printed;

    unsigned char* rgba = nullptr; // the last window drawn
    size_t rgbaSize = 0;

    RuleLab lab;

    // Trees q has made of the open picture, each drawing its frames into it: a tree is of the
    // picture as it was after that many.
    int trees = 0;
};

WebFront front;

struct PrintedKept {
    PrintedKept() { std::cout.rdbuf(&front.printed); }
} printedKept;

// A request the program cannot answer, and why.
val Failure(const std::string& why) {
    val failure = val::object();
    failure.set("failure", why);
    return failure;
}

// Gives back the picture, the canvas, the last tree and the lab's counts and tree, which refer
// to the picture: before another picture opens.
void ClosePicture() {
    front.lab.Close();
    CloseApplication();
}

// What standard output has had since the last call.
std::string TakePrinted() {
    std::string text = front.printed.str();
    front.printed.str("");
    return text;
}

// A typed array of `T` holding a copy of `n` values: a view of the program's memory would change
// as the memory grows.
template <class T> val CopyOf(const T* values, size_t n) {
    static_assert(std::is_same<T, int32_t>::value || std::is_same<T, unsigned char>::value,
                  "a typed array of int32_t or of bytes");
    return val::global(std::is_same<T, int32_t>::value ? "Int32Array" : "Uint8Array")
        .new_(emscripten::typed_memory_view(n, values));
}

val Pair(int a, int b) {
    val pair = val::array();
    pair.set(0, a);
    pair.set(1, b);
    return pair;
}

val Box(int x, int y, int w, int h) {
    val box = val::array();
    box.set(0, x);
    box.set(1, y);
    box.set(2, w);
    box.set(3, h);
    return box;
}

// Where the program draws what, for a picture just opened: the window's size as the program asks
// for it, the picture's and the canvas's places and sizes in window pixels (row 0 at the
// bottom), and the diagram's square.
val Layout() {
    val layout = val::object();
    layout.set("window", Pair(WindowWidth(), WindowHeight()));
    layout.set("picture", Box(Image->posX, Image->posY, Image->SizeX(), Image->SizeY()));
    layout.set("canvas",
               Box(NovaImagem->posX, NovaImagem->posY, NovaImagem->SizeX(), NovaImagem->SizeY()));
    layout.set("square", kSquare);
    return layout;
}

// The page's name for each of the reader's refusals, by its value.
const char* const kBmpRefusalCodes[] = {
    "read",          "missing",       "folder",       "notRegular",  "unreadable", "notBmp",
    "badHeader",     "truncated",     "embeddedJpeg", "embeddedPng", "huffman",    "bits64",
    "unknownCoding", "tooManyPixels", "sparseRle",    "noMemory",
};
static_assert(sizeof kBmpRefusalCodes / sizeof *kBmpRefusalCodes == kBmpNoMemory + 1,
              "a name for every refusal of the reader");

// The page's name for each of the demo's refusals but the reader's, by its value.
const char* const kPictureRefusalCodes[] = {
    "shown",    "bmp",          "nameNotBmp",    "empty",   "text",           "notPicture",
    "plainPnm", "decoderLimit", "convertMemory", "damaged", "copyNotWritten",
};
static_assert(sizeof kPictureRefusalCodes / sizeof *kPictureRefusalCodes ==
                  kPictureCopyNotWritten + 1,
              "a name for every refusal of the demo");

// Why a picture cannot be shown, as the page words it: {code, ...its numbers}, the kind of
// picture by its name and a limit as a reason of its own.
val PictureRefused(const Prepared& p) {
    val refused = val::object();
    if (p.refusal != kPictureBmp) {
        refused.set("code", std::string(kPictureRefusalCodes[p.refusal]));
        if (p.refusal == kPictureDamaged || p.refusal == kPictureTooLarge)
            refused.set("kind", std::string(p.kind));
        if (p.refusal == kPictureTooLarge) {
            val limit = val::object();
            limit.set("code", std::string(p.limitInPixels ? "decoderPixels" : "decoderBytes"));
            limit.set("log2", p.limitLog2);
            limit.set("count", double(p.limitCount));
            refused.set("limit", limit);
        }
        return refused;
    }
    refused.set("code", std::string(kBmpRefusalCodes[p.bmpWhy]));
    if (p.bmpWhy == kBmpTooManyPixels) {
        refused.set("log2", kMaxBmpPixelsLog2);
        refused.set("count", double(kMaxBmpPixels));
    } else if (p.bmpWhy == kBmpSparseRle) {
        refused.set("perByte", double(kRlePixelsPerByte));
        refused.set("count", double(kRleFreePixels));
    }
    return refused;
}

// The reader's refusal of a picture, as the demo gives it.
Prepared BmpRefused(BmpRefusal why) {
    Prepared p;
    p.refusal = kPictureBmp;
    p.bmpWhy = why;
    return p;
}

// The reply to an open: {ok, refused (null when ok), layout}.
val Opened(bool ok) {
    front.trees = 0;
    val opened = val::object();
    opened.set("ok", ok);
    opened.set("refused", ok ? val::null() : PictureRefused(front.refused));
    opened.set("layout", ok ? Layout() : val::null());
    return opened;
}

// The rule a tree was made by, by its parameters' names; a choice by its value's name.
val RuleOf(const Rule& rule) {
    val r = val::object();
    for (const RuleParameter& p : kRuleParameters) {
        const int value = rule.*p.field;
        if (p.choices != nullptr)
            r.set(p.name, std::string(p.choices[value - p.least]));
        else
            r.set(p.name, value);
    }
    return r;
}

// What tells a tree from another: its rule, and the picture it was made of, as the number of
// trees whose frames the picture held.
val TreeId(const Rule& rule, int picture) {
    val id = val::object();
    id.set("rule", RuleOf(rule));
    id.set("picture", picture);
    return id;
}

// Its regions and its leaves of each status, in the order the rule tries the classes, then
// mixed and FLAT; how many regions.
int SetTally(val& out, const TreeTally& t) {
    out.set("regions", t.regions);
    val leaves = val::object();
    for (int status : kClassStatuses)
        leaves.set(StatusName(status), t.leaves[status]);
    leaves.set(StatusName(GRAY), t.leaves[GRAY]);
    leaves.set(StatusName(FLAT), t.leaves[FLAT]);
    out.set("leaves", leaves);
    return t.regions;
}

// What the tree `t`, tallied, describes and what it costs: {regions, leaves, depth, wrong (its
// leaves' pixels not of their class), pixels, bits (as a pre-order code), pictureBits}. Every
// figure is a whole number well within a double's 2^53.
val FiguresOf(const quadTree& t, const TreeTally& tally) {
    int leaves = 0;
    for (int count : tally.leaves)
        leaves += count;
    const double pixels = double(t.source->SizeX()) * double(t.source->SizeY());
    val figures = val::object();
    figures.set("regions", tally.regions);
    figures.set("leaves", leaves);
    figures.set("depth", tally.depth);
    figures.set("wrong", double(tally.wrong));
    figures.set("pixels", pixels);
    figures.set("bits", kBitsARegion * tally.regions + kBitsALeaf * leaves);
    figures.set("pictureBits", kBitsAPixel * pixels);
    return figures;
}

// The `regions` regions of `root` in the listing's order, kRegionFields numbers each into
// `nodes`, and the colour each is rebuilt in (RebuiltColour; -1 for a region split) into
// `colours`: one walk, as a slider makes trees one after another.
void Nodes(const nodoQuad* root, int regions, std::vector<int32_t>* nodes,
           std::vector<int32_t>* colours) {
    nodes->reserve(size_t(regions) * kRegionFields);
    colours->reserve(size_t(regions));
    auto walk = [&](const nodoQuad* n, int depth, auto& self) -> void {
        if (n == nullptr) return;
        int made = 0;
        for (const nodoQuad* child : n->filho)
            made += child != nullptr;
        nodes->insert(nodes->end(), {n->x1, n->y1, n->x2, n->y2, n->status, depth, made});
        colours->push_back(made > 0 ? -1 : RebuiltColour(n));
        for (const nodoQuad* child : n->filho)
            self(child, depth + 1, self);
    };
    walk(root, 0, walk);
}

// The name the page knows a decision by: the rule's line that decided.
const char* DecisionName(Decision d) {
    switch (d) {
    case kReachesShare:
        return "share";
    case kPassesTest:
        return "flat";
    case kUnderTwoPixelsWide:
        return "small";
    case kQuadrantsTooNarrow:
        return "narrow";
    case kSomeQuadrantsNotMade:
        return "some";
    default:
        return "split";
    }
}

// The chain of regions explained, {regions}: each region's numbers, which the page words.
val Regions(const std::vector<RegionExplained>& chain) {
    val regions = val::array();
    for (size_t i = 0; i < chain.size(); i++) {
        const RegionExplained& r = chain[i];
        const nodoQuad* n = r.node;
        val region = val::object();
        region.set("x1", n->x1);
        region.set("y1", n->y1);
        region.set("x2", n->x2);
        region.set("y2", n->y2);
        region.set("depth", r.depth);
        region.set("line", r.line);
        val shares = val::array();
        for (int k = 0; k < 5; k++)
            shares.set(k, r.shareTenths[k]);
        region.set("shareTenths", shares);
        region.set("square", r.drawn ? Pair(r.squareX, r.squareY) : val::null());
        region.set("status", n->status);
        region.set("area", double(r.area));
        region.set("classTenths", r.classTenths);
        region.set("decided", std::string(DecisionName(r.decided)));
        region.set("made", r.made);
        region.set("narrowest", r.narrowest);
        region.set("quadrantWidth", r.quadrantWidth);
        val luminance = val::null();
        if (r.luminous) {
            luminance = val::object();
            luminance.set("least", r.leastL);
            luminance.set("most", r.mostL);
            luminance.set("mean", r.meanL);
            luminance.set("deviation", r.deviationL);
        }
        region.set("luminance", luminance);
        regions.set(int(i), region);
    }
    val reply = val::object();
    reply.set("regions", regions);
    return reply;
}

// The program's tree or the lab's, by the page's name for it.
quadTree* TreeNamed(const std::string& tree) {
    return tree == "lab" ? front.lab.tree : QT;
}

// The lab's copy of the picture, every step-th pixel of every step-th row, at most kLabSide
// pixels a side: {width, height, pixels}, RGBA, top row first.
val LabCopy() {
    const int width = Image->SizeX(), height = Image->SizeY();
    const int side = width > height ? width : height;
    const int step = (side + kLabSide - 1) / kLabSide; // the picture's pixels a copy's stands for
    const int w = (width + step - 1) / step, h = (height + step - 1) / step;
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4, 255);
    unsigned char* out = rgba.data();
    for (int row = 0; row < h; row++) {
        const int y = height - 1 - row * step; // the picture's rows count from the bottom
        for (int column = 0; column < w; column++, out += 4) {
            const unsigned char* in = Image->PixelAt(column * step, y);
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    val copy = val::object();
    copy.set("width", w);
    copy.set("height", h);
    copy.set("pixels", CopyOf(rgba.data(), rgba.size()));
    return copy;
}

// ---- The requests ----

// What the page needs to know of the program before any picture: its character keys, the down
// arrow's window, the rule's parameters the lab offers with their ranges and the program's
// values, the statuses' names by value, the largest picture it reads here, and the side of the
// lab's copy of a picture.
val describe() {
    val keys = val::array();
    for (size_t i = 0; i < sizeof kPageKeys / sizeof kPageKeys[0]; i++) {
        val key = val::object();
        key.set("name", std::string(kPageKeys[i].name));
        key.set("code", kPageKeys[i].code);
        key.set("command", std::string(kPageKeys[i].command));
        keys.set(int(i), key);
    }
    val parameters = val::array();
    for (int i = 0; i < kRuleParameterCount; i++) {
        const RuleParameter& p = kRuleParameters[i];
        val parameter = val::object();
        parameter.set("name", std::string(p.name));
        parameter.set("least", p.least);
        parameter.set("most", p.most);
        parameter.set("step", p.step);
        parameter.set("value", Rule().*p.field);
        val choices = val::null();
        if (p.choices != nullptr) {
            choices = val::array();
            for (int c = p.least; c <= p.most; c++)
                choices.set(c - p.least, std::string(p.choices[c - p.least]));
            parameter.set("value", std::string(p.choices[Rule().*p.field - p.least]));
        }
        parameter.set("choices", choices);
        parameter.set("test",
                      p.test == kEveryTest ? val::null() : val(std::string(kTestNames[p.test])));
        parameters.set(i, parameter);
    }
    val statuses = val::array();
    for (int status = 0; status < kStatusCount; status++)
        statuses.set(status, StatusName(status));
    val d = val::object();
    d.set("keys", keys);
    d.set("smallWindow", Pair(kSmallWindowWidth, kSmallWindowHeight));
    d.set("parameters", parameters);
    d.set("statuses", statuses);
    d.set("largestFile", double(kLargestFile));
    d.set("pixelsLog2", kMaxBmpPixelsLog2);
    d.set("labSide", kLabSide);
    return d;
}

// Opens the picture at `path` in the page's file system, a picture of any format the demo
// shows: {ok, refused (the demo's reason, as the page words it), layout}.
val openFile(std::string path) {
    ClosePicture();
    Prepared p;
    if (!PreparePicture(path.c_str(), &p)) {
        front.refused = p;
        return Opened(false);
    }
    const bool opened = OpenPicture(p.bmp.c_str());
    RemoveCopy(p);
    if (!opened) {
        ClosePicture();
        front.refused = BmpRefused(kBmpNoMemory);
    }
    return Opened(opened);
}

// Memory for `n` bytes of a stream: a view of it, valid until the next call; null when the
// memory cannot be had.
val streamBuffer(int n) {
    const size_t size = n > 0 ? size_t(n) : 1;
    if (size > front.pieceSize) {
        free(front.piece);
        front.piece = static_cast<unsigned char*>(malloc(size));
        front.pieceSize = front.piece != nullptr ? size : 0;
        if (front.piece == nullptr) return val::null();
    }
    return val(emscripten::typed_memory_view(size_t(n > 0 ? n : 0), front.piece));
}

// Gives up the stream and its buffer: its bytes could not be read, or its picture is taken.
void streamDrop() {
    delete front.stream;
    front.stream = nullptr;
    free(front.piece);
    front.piece = nullptr;
    front.pieceSize = 0;
}

// Begins opening the picture at `path`, a file of `size` bytes whose first `n` are in the
// stream's buffer, as its bytes arrive: true when its rows are decoded as they come (the rest
// through streamFeed, then streamEnd); false when it is to be opened whole, with openFile, which
// says what it is. The picture shown before is given up either way, as openFile gives it up, so
// that its memory is there for this one.
bool streamBegin(std::string path, int n, double size) {
    ClosePicture();
    delete front.stream;
    front.stream = nullptr;
    if (!IsBmpName(path.c_str())) return false; // the name openFile refuses, saying so
    front.stream = new (std::nothrow) BmpStream;
    if (front.stream == nullptr ||
        front.stream->Begin(front.piece, size_t(n), uint64_t(size)) != kBmpRead) {
        delete front.stream;
        front.stream = nullptr;
        return false;
    }
    return true;
}

// The stream's next `n` bytes, in its buffer.
void streamFeed(int n) {
    if (front.stream != nullptr) front.stream->Feed(front.piece, size_t(n));
}

// The stream's picture shown: {ok, refused, layout}; not ok when its bytes stopped short of its
// size, or there is no memory for its canvas.
val streamEnd() {
    PixelRecord* rec = front.stream != nullptr ? front.stream->Finish() : nullptr;
    streamDrop();
    if (rec == nullptr) {
        front.refused = BmpRefused(kBmpUnreadable);
        return Opened(false);
    }
    ImageClass* picture = new (std::nothrow) ImageClass();
    if (picture == nullptr) {
        PixelRecordFree()(rec);
    } else {
        picture->pixels = rec;
        if (UsePicture(picture)) return Opened(true);
    }
    ClosePicture();
    front.refused = BmpRefused(kBmpNoMemory);
    return Opened(false);
}

// A character key: {effect: "nothing", "redisplay" or "quit", listing: what it printed, tree:
// the tree it made, or null}.
val key(int code) {
    const KeyEffect effect = RunKey(static_cast<unsigned char>(code));
    const bool segments = code == kKeySegment && effect == kKeyRedisplay && QT != nullptr;
    val reply = val::object();
    reply.set("effect", std::string(effect == kKeyRedisplay ? "redisplay"
                                    : effect == kKeyQuit    ? "quit"
                                                            : "nothing"));
    reply.set("listing", TakePrinted());
    reply.set("tree", segments ? TreeId(QT->rule, front.trees++) : val::null());
    return reply;
}

// The window at `width` x `height`: {width, height, pixels}, RGBA, top row first; a failure for
// a size no canvas holds, null when the memory for it cannot be had.
val render(int width, int height) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxWindowPixels)
        return Failure("a window of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels cannot be drawn");
    const size_t size = size_t(width) * size_t(height) * 4;
    if (size != front.rgbaSize) {
        free(front.rgba);
        front.rgba = static_cast<unsigned char*>(malloc(size));
        front.rgbaSize = front.rgba != nullptr ? size : 0;
        if (front.rgba == nullptr) return val::null();
    }
    DrawWindow(width, height, front.rgba);
    val frame = val::object();
    frame.set("width", width);
    frame.set("height", height);
    frame.set("pixels", CopyOf(front.rgba, size));
    return frame;
}

// The regions of the program's tree or the lab's (`tree`) that hold pixel (x, y) of the
// picture: {regions}, root first.
val explain(std::string tree, int x, int y) {
    return Regions(RegionsAt(TreeNamed(tree), x, y));
}

// The regions of the program's tree or the lab's from the root down to line `line` of its
// listing: {regions}.
val explainLine(std::string tree, int line) {
    return Regions(RegionsOfLine(TreeNamed(tree), line));
}

// Every region of the program's tree or the lab's: {text, rule}, as CSV, and the rule of the
// tree it is of.
val csv(std::string tree) {
    quadTree* t = TreeNamed(tree);
    val reply = val::object();
    reply.set("text", RegionsCsv(t));
    reply.set("rule", t != nullptr ? RuleOf(t->rule) : val::null());
    return reply;
}

// Makes the open picture's classes, gathers its counts for the rule lab, and samples its picture:
// {width, height, copy: {width, height, pixels}}, the copy RGBA top row first; a failure when
// no picture is open. Asked before any key, so that the lab sees the picture without the program's
// frames.
val labOpen() {
    if (Image == nullptr) return Failure("no picture is open");
    // From now on the picture keeps its pixels' classes, which its trees count, a byte a pixel:
    // the engine's SIMD shuffles three-byte pixels apart more slowly than the CPU's own. Made
    // here, once its window is drawn, so that the window does not wait for them. Without the
    // memory for them, the trees count the pixels.
    Image->KeepClasses();
    front.lab.Gather(Image);
    val reply = val::object();
    reply.set("width", Image->SizeX());
    reply.set("height", Image->SizeY());
    reply.set("copy", LabCopy());
    return reply;
}

// Why the lab refused `rule`, as the page words it: {code: "range", parameter, least, most, and
// for a choice its choices' names},
// {code: "noPicture"} or {code: "tooFine", width, divisor}.
val RuleRefused(const RuleRefusal& why, const Rule& rule) {
    val refused = val::object();
    switch (why.code) {
    case kRuleOutOfRange:
        refused.set("code", std::string("range"));
        refused.set("parameter", std::string(why.parameter->name));
        refused.set("least", why.parameter->least);
        refused.set("most", why.parameter->most);
        if (why.parameter->choices != nullptr) {
            val choices = val::array();
            for (int c = why.parameter->least; c <= why.parameter->most; c++)
                choices.set(c - why.parameter->least,
                            std::string(why.parameter->choices[c - why.parameter->least]));
            refused.set("choices", choices);
        }
        break;
    case kRuleTooFine:
        refused.set("code", std::string("tooFine"));
        refused.set("width", why.width);
        refused.set("divisor", rule.divisor);
        break;
    default:
        refused.set("code", std::string("noPicture"));
    }
    return refused;
}

// A parameter's value in a rule the page gives: a choice by its name, a number as itself. What
// is neither, or not a whole number within the parameter's range, is its least less one, which
// the lab refuses; a number is checked before it is made an int, which a value past an int's
// range cannot be.
int ValueOf(const RuleParameter& p, const val& v) {
    if (p.choices != nullptr) {
        const std::string name = v.isString() ? v.as<std::string>() : std::string();
        for (int c = p.least; c <= p.most; c++)
            if (name == p.choices[c - p.least]) return c;
        return p.least - 1;
    }
    const double d = v.isNumber() ? v.as<double>() : double(p.least) - 1;
    return d >= p.least && d <= p.most && d == double(int(d)) ? int(d) : p.least - 1;
}

// The lab's tree by `rule` ({predicate, share, range, deviation, divisor}, the parameters by
// name) beside the program's last tree: {tree: {rule, picture, regions, leaves, figures,
// narrowest, nodes, colours, listing, segments}, program: {regions, leaves} or null}; or
// {refused: why (RuleRefused)}.
val lab(val rule) {
    Rule r;
    for (const RuleParameter& p : kRuleParameters)
        r.*p.field = ValueOf(p, rule[p.name]);
    RuleRefusal why;
    quadTree* t = front.lab.Make(r, &why);
    val reply = val::object();
    if (t == nullptr) {
        reply.set("refused", RuleRefused(why, r));
        return reply;
    }
    val tree = TreeId(r, 0); // of the picture as it opened
    // One walk of the tree for its numbers and its figures: a slider makes trees one after
    // another.
    const TreeTally tally = Tally(t->root);
    const int regions = SetTally(tree, tally);
    tree.set("figures", FiguresOf(*t, tally));
    tree.set("narrowest", r.Narrowest(front.lab.picture->SizeX()));
    std::vector<int32_t> nodes, colours;
    Nodes(t->root, regions, &nodes, &colours);
    tree.set("nodes", CopyOf(nodes.data(), nodes.size()));
    tree.set("colours", CopyOf(colours.data(), colours.size()));
    std::ostringstream listing;
    t->Imprime(listing);
    tree.set("listing", listing.str());
    const Segmentation s = MergeLeaves(t->root, r);
    val segments = val::object();
    segments.set("count", s.count);
    segments.set("uniformLeaves", s.uniformLeaves);
    segments.set("mixedLeaves", s.mixedLeaves);
    segments.set("of", CopyOf(s.of.data(), s.of.size()));
    tree.set("segments", segments);
    reply.set("tree", tree);
    val program = val::null();
    if (QT != nullptr) {
        program = val::object();
        SetTally(program, Tally(QT->root));
    }
    reply.set("program", program);
    return reply;
}

// The quadrants the lab's rule makes of region x1..x2, y1..y2 of the lab's picture, were it
// mixed: {quadrants: [[x1, y1, x2, y2], ...], decided, quadrantWidth, narrowest, divisor}, with
// the rule's decision on such a region (as an explanation names it): none made where it is
// "small" or "narrow", its wider quadrants being `quadrantWidth` wide against the narrowest
// region the rule makes. A student building the lab's tree splits a region into these, as the
// rule would. A failure without a lab's tree, or for a region that is not within its picture.
val quadrants(int x1, int y1, int x2, int y2) {
    const quadTree* t = front.lab.tree;
    if (t == nullptr) return Failure("the lab has no tree");
    if (x1 < 0 || y1 < 0 || x1 >= x2 || y1 >= y2 || x2 > t->source->SizeX() ||
        y2 > t->source->SizeY())
        return Failure("no such region of the lab's picture");
    int32_t made[4][4];
    const int count = t->Quadrants(x1, y1, x2, y2, made);
    val list = val::array();
    for (int q = 0; q < count; q++)
        list.call<void>("push", CopyOf(made[q], 4));
    const nodoQuad mixed(x1, y1, x2, y2, GRAY);
    val reply = val::object();
    reply.set("quadrants", list);
    reply.set("decided", std::string(DecisionName(t->Decide(&mixed))));
    reply.set("quadrantWidth", t->QuadrantWidth(x1, x2));
    reply.set("narrowest", t->rule.Narrowest(t->source->SizeX()));
    reply.set("divisor", t->rule.divisor);
    return reply;
}

void warmUp() {
    std::vector<unsigned char> pixels(size_t(kWarmSide) * kWarmSide * 3);
    uint32_t noise = 1; // any mixture of classes will do: a tree of every level
    for (unsigned char& byte : pixels) {
        noise = noise * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(noise >> 24);
    }
    if (!WriteBmp24(kWarmPicture, pixels.data(), kWarmSide, kWarmSide, 3)) return;
    // The page's own requests, as it makes them for a picture: its lab, by each test at the
    // program's divisor and at the finest (on this picture, a tree of every region of six levels),
    // a step's explanation, q and the window.
    for (int round = 0; round < kWarmRounds && openFile(kWarmPicture)["ok"].as<bool>(); round++) {
        labOpen();
        for (int test : {kShareTest, kRangeTest, kDeviationTest}) {
            for (int divisor : {Rule().divisor, kLabDivisorMost}) {
                Rule rule;
                rule.test = test;
                rule.divisor = divisor;
                lab(RuleOf(rule));
            }
        }
        explainLine("lab", 1);
        key(kKeySegment);
        render(WindowWidth(), WindowHeight());
    }
    ClosePicture();
    remove(kWarmPicture);
    TakePrinted();
}

} // namespace

EMSCRIPTEN_BINDINGS(quadtree) {
    emscripten::function("describe", &describe);
    emscripten::function("openFile", &openFile);
    emscripten::function("streamBuffer", &streamBuffer);
    emscripten::function("streamBegin", &streamBegin);
    emscripten::function("streamFeed", &streamFeed);
    emscripten::function("streamEnd", &streamEnd);
    emscripten::function("streamDrop", &streamDrop);
    emscripten::function("key", &key);
    emscripten::function("render", &render);
    emscripten::function("explain", &explain);
    emscripten::function("explainLine", &explainLine);
    emscripten::function("csv", &csv);
    emscripten::function("labOpen", &labOpen);
    emscripten::function("lab", &lab);
    emscripten::function("quadrants", &quadrants);
    emscripten::function("warmUp", &warmUp);
}
