// quadtree-drive: runs the real program in a private Xvfb, presses keys in it, relays what it
// prints and saves a PNG screenshot of the window at the start and after each key. The demo uses
// it on machines without a display, and the README's pictures are taken with it.
// Usage: quadtree-drive [--out FOLDER] picture.bmp [key ...]
//   a key is one character (q, 2, Q, ...) or up, down or escape.
#include "BmpReader.h"
#include "Png.h"
#include "XHarness.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kTitle = "Quadtree - Pressione 'q' para testar...";
const double kPatience = 30; // seconds for the program to start or end
const double kSettle = 10;   // seconds for a key's effect to show

struct Key {
    std::string name;
    KeySym sym;
};

bool ParseKey(const std::string& s, Key* k) {
    k->name = s;
    if (s.size() == 1 && s[0] > ' ' && s[0] < 127)
        k->sym = KeySym(s[0]);
    else if (s == "up")
        k->sym = XK_Up;
    else if (s == "down")
        k->sym = XK_Down;
    else if (s == "escape")
        k->sym = XK_Escape;
    else
        return false;
    return true;
}

// The window once two grabs in a row agree, after it has changed from `before` (or after the
// time for a change has passed: some keys change nothing).
bool Settled(Display* x, Window w, const Picture* before, Picture* now) {
    Picture last;
    double changeBy = before != nullptr ? Now() + kSettle : 0;
    return WaitUntil(
        [&] {
            Picture p;
            if (!Grab(x, w, &p)) return false;
            bool stable = p == last && p.width > 0;
            last = p;
            if (!stable) return false;
            if (before != nullptr && p == *before && Now() < changeBy) return false;
            *now = p;
            return true;
        },
        kPatience, 100);
}

// Relays what the program printed since the last call.
void Relay(ProgramRun& run, size_t* shown) {
    std::string out = run.Stdout();
    if (out.size() > *shown) fwrite(out.data() + *shown, 1, out.size() - *shown, stdout);
    *shown = out.size();
    fflush(stdout);
}

bool Save(const std::string& path, const Picture& p) {
    if (!WritePng(path, p)) {
        fprintf(stderr, "quadtree-drive: cannot write %s\n", path.c_str());
        return false;
    }
    printf("screenshot: %s\n", path.c_str());
    return true;
}

int Drive(const std::string& out, const std::string& picture, const std::vector<Key>& keys) {
    // Room for the window at its full height, and a screen of common size for full screen.
    int height = 0;
    if (OwnedPixelRecord rec{auxDIBImageLoadA(picture.c_str())}) height = rec->sizeY;
    VirtualDisplay display;
    if (!display.Start(1280, std::max(1024, height + 430))) {
        fprintf(stderr, "quadtree-drive: %s\n", display.error.c_str());
        return 1;
    }
    ProgramRun run;
    if (!run.Start(QUADTREE_EXE, {picture}, display.name)) {
        fprintf(stderr, "quadtree-drive: %s\n", run.error.c_str());
        return 1;
    }
    Window w = 0;
    WaitUntil([&] { return (w = FindWindow(display.x, kTitle)) != 0 || !run.Running(); },
              kPatience);
    Picture shot;
    if (w == 0 || !Settled(display.x, w, nullptr, &shot)) {
        fprintf(stderr, "quadtree-drive: no window; the program %s\n%s", run.Describe().c_str(),
                run.Stderr().c_str());
        return 1;
    }
    size_t shown = 0;
    bool ok = Save(out + "/window.png", shot);
    for (const Key& k : keys) {
        if (!SendKey(display.x, w, k.sym)) return 1;
        if (k.sym == XK_Escape) break;
        Picture before = shot;
        ok = Settled(display.x, w, &before, &shot) && ok;
        Relay(run, &shown);
        ok = ok && Save(out + "/after-" + k.name + ".png", shot);
    }
    if (run.Running()) SendKey(display.x, w, XK_Escape);
    ok = run.WaitExit(kPatience) && run.ExitCode() == 0 && ok;
    Relay(run, &shown);
    if (!ok) fprintf(stderr, "quadtree-drive: the program %s\n", run.Describe().c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out;
    if (args.size() >= 2 && args[0] == "--out") {
        out = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    std::vector<Key> keys(args.empty() ? 0 : args.size() - 1);
    bool usable = !args.empty();
    for (size_t i = 1; i < args.size() && usable; i++)
        usable = ParseKey(args[i], &keys[i - 1]);
    if (!usable) {
        fprintf(stderr, "usage: %s [--out FOLDER] picture.bmp [q|2|up|down|escape|...]...\n",
                argv[0]);
        return 2;
    }
    char tmpl[] = "/tmp/quadtree-demo-XXXXXX";
    if (out.empty() ? mkdtemp(tmpl) == nullptr : mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
        perror("quadtree-drive");
        return 1;
    }
    if (out.empty()) out = tmpl;
    return Drive(out, args[0], keys);
}
