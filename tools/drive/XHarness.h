// The program driven in a private Xvfb: the server, the real program run under it with its output
// captured, and Xlib/XTest access to its window (find by title, geometry, exact pixels, keys).
// quadtree-drive shows the demo with it where there is no display; the end-to-end tests test
// the program with it.
#ifndef DRIVE_XHARNESS_H
#define DRIVE_XHARNESS_H

#include "Picture.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Xlib's own header stays out of the tests: its macros (None, Bool, Status) break GoogleTest's
// headers. These are its typedefs, word for word, so the two agree where both are seen.
typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long KeySym;

// Seconds on a monotonic clock.
double Now();

// Calls `done` every `pollMs` milliseconds until it returns true or `seconds` pass; true if it
// did. The last call happens after the deadline, so a slow machine still gets a final look.
bool WaitUntil(const std::function<bool()>& done, double seconds, int pollMs = 20);

// An Xvfb on a display number it picks itself (-displayfd), with the harness's own connection.
// The server is told to die with the test process, so a crashed test leaves none behind.
class VirtualDisplay {
public:
    pid_t pid = -1;
    std::string name;     // ":N", the value for DISPLAY
    Display* x = nullptr; // the harness's connection; errors on it are recorded, not fatal
    std::string error;    // why Start failed, with the end of the server's log

    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }

    // A width x height x depth screen; XGetImage needs the whole window on it, so make it larger
    // than the tallest window a test opens.
    bool Start(int width, int height, int depth = 24, double seconds = 30);
    void Stop(); // closes the connection, stops and reaps the server
};

// The test executable's one Xvfb (2400 x 2400 x 24), started on first use and stopped at exit;
// null, with the reason in `*why`, when it cannot start.
VirtualDisplay* SharedDisplay(std::string* why = nullptr);

// One run of a program with DISPLAY set, standard input from /dev/null and standard output and
// error each captured in an unlinked temporary file, so the program never blocks on a full pipe
// and the test reads whatever has been written so far. The program is killed with the test
// process, and on Kill or destruction.
class ProgramRun {
public:
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;    // the wait status, once reaped
    std::string error; // why Start failed

    // Read by Start. The program's address space in bytes (RLIMIT_AS, 0 for no limit), so that
    // its allocations fail; and "NAME=value" entries for its environment, each replacing the
    // test's own variable of that name.
    unsigned long long addressSpaceLimit = 0;
    std::vector<std::string> environment;

    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun();

    // Runs `exe` with `args` (argv[0] is `exe`) under `display`.
    bool Start(const std::string& exe, const std::vector<std::string>& args,
               const std::string& display);

    bool Running();                // reaps the program if it has ended
    bool WaitExit(double seconds); // true once the program has ended
    int ExitCode() const;          // the exit status, or -1 if not ended normally
    int TermSignal() const;        // the signal that ended it, or 0
    std::string Describe();        // "running", "exited with status N", "killed by signal N"
    void Kill();                   // SIGKILL and reap, if still there

    std::string Stdout() const; // everything written so far
    std::string Stderr() const;
    // Polls until standard output satisfies `done` (e.g. holds some text).
    bool WaitStdout(const std::function<bool(const std::string&)>& done, double seconds);

private:
    int outFd = -1;
    int errFd = -1;
};

// Xlib errors (BadMatch when a grab races a resize, BadWindow when a window goes away) are
// recorded instead of ending the process. Installed by VirtualDisplay::Start.
void InstallXErrorHandler();
// Syncs with the server and returns the code of the last error since the previous call, or 0.
int TakeXError(Display* x);

// Top-level windows (children of the root, and their children in case a window manager
// reparented them) whose WM_NAME is exactly `title`.
std::vector<Window> WindowsTitled(Display* x, const std::string& title);
// The WM_NAMEs of all top-level windows, for failure messages.
std::vector<std::string> WindowTitles(Display* x);
// The first viewable window titled `title`, or 0.
Window FindWindow(Display* x, const std::string& title);

struct WindowGeometry {
    int x = 0, y = 0; // of the upper-left corner, relative to the root
    int width = 0, height = 0;
    bool viewable = false;
};
bool GetGeometry(Display* x, Window w, WindowGeometry* out);

// The whole window's pixels, exact, row 0 the bottom row as in the program's coordinates; false
// when the window is not viewable, not fully on the screen, or changed under the grab.
bool Grab(Display* x, Window w, Picture* out);
// The top `rows` rows of the window (all of them when negative), row 0 the lowest of those.
bool GrabTop(Display* x, Window w, int rows, Picture* out);
// The screen's width and height in pixels.
int ScreenWidth(Display* x);
int ScreenHeight(Display* x);
// The part of the window that lies on the screen, for windows taller than the screen.
bool GrabOnScreen(Display* x, Window w, Picture* out);
// Polls until the window has `expected`'s size and shows exactly `expected`, all of it, or for a
// window taller than the screen, its rows on the screen; on timeout `*why` tells the last size or
// the first differing pixel.
bool WaitForContents(Display* x, Window w, const Picture& expected, double seconds,
                     std::string* why);

// Gives `w` the input focus (there is no window manager to do it) and presses and releases the
// key of `sym` through XTest, holding Shift if the keysym needs it. Printable ASCII characters
// are their own keysyms: SendKey(x, w, 'q'); special keys by name: XK_Escape, XK_Up.
bool Focus(Display* x, Window w);
bool PressKey(Display* x, KeySym sym);
bool SendKey(Display* x, Window w, KeySym sym);

#endif
