// quadtree-open-native: times the native program from its start to its picture shown in its
// window, in a private Xvfb, over several runs; prints the median, least and most.
// Usage: quadtree-open-native PROGRAM PICTURE.bmp [runs]
// A poll grabs only the picture's bottom and top rows, so polling every millisecond stays cheap.
#include "BmpReader.h"
#include "Picture.h"
#include "XHarness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kTitle = "Quadtree - Pressione 'q' para testar...";
const int kWindowWidth = 1000; // the program's window: this wide, the picture's height plus
const int kWindowExtra = 430;  // this tall, the picture at its lower-left corner
const int kScreenMargin = 64;  // screen beyond the window, each way
const int kDefaultRuns = 7;
const double kPatience = 60; // seconds for a run to show its picture
const double kGoneBy = 10;   // seconds for the server to drop a killed program's window
const int kPollMs = 1;

// A row of the window as the picture has it: window row `row` (from the bottom, as the program
// counts) over its first columns, RGB.
struct Row {
    int row;
    std::vector<unsigned char> rgb;
};

// One 8-bit channel of a 24-bit TrueColor pixel, the screen this tool asks Xvfb for.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    return (unsigned char)((pixel & mask) >> __builtin_ctzl(mask));
}

// Grabs window row `want.row` of a `height`-tall window and compares it with `want`; "" when
// they are equal, else what differs.
std::string Compare(Display* x, Window w, int height, const Row& want) {
    const int cols = int(want.rgb.size() / 3);
    XImage* image =
        XGetImage(x, w, 0, height - 1 - want.row, unsigned(cols), 1, AllPlanes, ZPixmap);
    if (TakeXError(x) != 0 || image == nullptr) {
        if (image != nullptr) XDestroyImage(image);
        return "window row " + std::to_string(want.row) + " could not be read";
    }
    std::string diff;
    for (int c = 0; c < cols && diff.empty(); c++) {
        unsigned long p = XGetPixel(image, c, 0);
        Rgb seen{Channel(p, image->red_mask), Channel(p, image->green_mask),
                 Channel(p, image->blue_mask)};
        const unsigned char* e = &want.rgb[size_t(c) * 3];
        if (seen != Rgb{e[0], e[1], e[2]})
            diff = "window row " + std::to_string(want.row) + " column " + std::to_string(c) +
                   " is " + ToString(seen) + ", the picture's " + ToString(Rgb{e[0], e[1], e[2]});
    }
    XDestroyImage(image);
    return diff;
}

// True when window `w` shows both rows; else `*saw` says what it shows.
bool Shows(Display* x, Window w, const std::vector<Row>& rows, std::string* saw) {
    WindowGeometry g;
    if (!GetGeometry(x, w, &g) || !g.viewable) {
        *saw = "the window, not viewable or gone";
        return false;
    }
    *saw = "a window of " + std::to_string(g.width) + " x " + std::to_string(g.height);
    // Smaller while the program still reads the picture.
    if (g.width < int(rows[0].rgb.size() / 3) || g.height <= rows.back().row) return false;
    for (const Row& r : rows) {
        std::string diff = Compare(x, w, g.height, r);
        if (!diff.empty()) {
            *saw += ", " + diff;
            return false;
        }
    }
    return true;
}

// One run: milliseconds from just before the program starts to the first poll that sees its
// picture in its window. The program is killed on return, and after a good run its window is
// gone too.
bool TimeOpen(const VirtualDisplay& d, const std::string& program, const std::string& picture,
              const std::vector<Row>& rows, double* ms, std::string* why) {
    ProgramRun run;
    Window w = 0;
    std::string saw = "no window titled \"" + std::string(kTitle) + "\"";
    bool shown = false;
    const double t0 = Now();
    if (!run.Start(program, {picture}, d.name)) {
        *why = run.error;
        return false;
    }
    WaitUntil(
        [&] {
            if (w == 0) w = FindWindow(d.x, kTitle);
            shown = w != 0 && Shows(d.x, w, rows, &saw);
            return shown || !run.Running();
        },
        kPatience, kPollMs);
    *ms = (Now() - t0) * 1000;
    if (!shown) {
        std::string said = run.Stderr();
        said = said.substr(0, said.find('\n'));
        *why = (run.Running() ? "no picture after " + std::to_string(int(kPatience)) + " s"
                              : "the program " + run.Describe()) +
               (said.empty() ? "" : " (" + said + ")") + "; last seen: " + saw;
        return false;
    }
    run.Kill();
    // The next run must not find this run's window.
    if (!WaitUntil([&] { return WindowsTitled(d.x, kTitle).empty(); }, kGoneBy, kPollMs)) {
        *why = "the killed program's window stays on the screen";
        return false;
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Fail(const std::string& why) {
    fprintf(stderr, "quadtree-open-native: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int runs = kDefaultRuns;
    if (argc == 4) {
        char* end = nullptr;
        errno = 0;
        long n = strtol(argv[3], &end, 10);
        runs = *end == '\0' && errno == 0 && n >= 1 && n <= INT_MAX ? int(n) : 0;
    }
    if ((argc != 3 && argc != 4) || runs == 0) {
        fprintf(stderr, "usage: %s PROGRAM PICTURE.bmp [runs]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1], picture = argv[2];
    BmpRefusal refusal = kBmpRead;
    OwnedPixelRecord rec{auxDIBImageLoadA(picture.c_str(), &refusal)};
    if (!rec) return Fail(picture + ": " + DescribeBmpRefusal(refusal));
    const int width = rec->sizeX, height = rec->sizeY;
    const size_t rowBytes = size_t(width) * 3;
    const size_t shownBytes = size_t(std::min(kWindowWidth, width)) * 3;
    const unsigned char* bottom = rec->data;
    const unsigned char* top = rec->data + size_t(height - 1) * rowBytes;
    const std::vector<Row> rows = {{0, {bottom, bottom + shownBytes}},
                                   {height - 1, {top, top + shownBytes}}};
    rec.reset(); // only those two rows are compared

    VirtualDisplay display;
    if (!display.Start(kWindowWidth + kScreenMargin, height + kWindowExtra + kScreenMargin))
        return Fail(display.error);
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        double ms = 0;
        std::string why;
        if (!TimeOpen(display, program, picture, rows, &ms, &why))
            return Fail("run " + std::to_string(i + 1) + ": " + why);
        fprintf(stderr, "run %d: %.2f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    printf("open_ms=%.2f min_ms=%.2f max_ms=%.2f runs=%d width=%d height=%d\n", Median(times),
           *std::min_element(times.begin(), times.end()),
           *std::max_element(times.begin(), times.end()), runs, width, height);
    return 0;
}
