// The program driven in a private Xvfb: starts Xvfb and the program, captures the program's output,
// and reads and drives its window through Xlib and XTest.
#include "XHarness.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

// Runs child processes and talks to an X server on behalf of a test. VirtualDisplay starts the
// server, learns its display number through a pipe and opens a connection; ProgramRun then starts
// a program under that display name with its output going to unlinked files. The window functions
// find a window, read its pixels and send it keys over the connection. Xlib errors go into one
// shared variable, so functions here end by calling TakeXError, which collects and clears it.
// Waits with a time limit mostly go through WaitUntil, which polls.
extern char** environ;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The time is checked before `done` is called, not after, so the last call starts at or past the
// deadline. With `seconds` 0, `done` is still called once.
bool WaitUntil(const std::function<bool()>& done, double seconds, int pollMs) {
    double deadline = Now() + seconds;
    for (;;) {
        bool late = Now() >= deadline;
        if (done()) return true;
        if (late) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

namespace {

// An empty TMPDIR counts as unset; otherwise the file names would start at the root folder.
std::string TempRoot() {
    const char* t = getenv("TMPDIR");
    return t != nullptr && *t != '\0' ? t : "/tmp";
}

// An unlinked temporary file: it disappears with its last descriptor, whatever happens to the
// test. Close-on-exec, so only the child it is handed to (through dup2) keeps it.
int AnonymousFile() {
    std::string name = TempRoot() + "/xharness-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs the string's own buffer, and
    // unlink then uses the changed name.
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// Reads from offset 0 up to the present end. The descriptor shares its file offset with the child
// that writes through a dup2 copy; pread leaves that offset alone, so reading never moves the
// place where the child writes next. A read error ends the result with what was read before it.
std::string ReadAll(int fd) {
    std::string s;
    if (fd < 0) return s;
    char buf[65536];
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, off_t(s.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return s;
        s.append(buf, size_t(n));
    }
}

// The last lines of a log, for failure messages.
std::string Tail(const std::string& s, size_t bytes = 2000) {
    return s.size() <= bytes ? s : "..." + s.substr(s.size() - bytes);
}

// argv or envp for exec, built before fork so the child only makes system calls.
class CStrings {
public:
    std::vector<std::string> strings;
    std::vector<char*> pointers;

    // The pointers lead into `strings`, so they hold only until `strings` is changed or the object
    // goes away. The null at the end is what exec takes as the end of the list.
    char** Get() {
        pointers.clear();
        for (std::string& s : strings)
            pointers.push_back(&s[0]);
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// The parent's environment with DISPLAY and the variables named in `extra` replaced.
CStrings Environment(const std::string& display, const std::vector<std::string>& extra) {
    CStrings env;
    env.strings = extra;
    env.strings.push_back("DISPLAY=" + display);
    for (char** e = environ; *e != nullptr; e++) {
        const char* equals = strchr(*e, '=');
        // The length includes the '=', so that "DISPLAY=" does not match a longer name such as
        // "DISPLAY2=". An entry without '=' is compared by its full length.
        size_t nameLength = equals != nullptr ? size_t(equals - *e) + 1 : strlen(*e);
        bool replaced = false;
        // The search also covers entries already copied from the parent, so of two with the same
        // name the first is kept.
        for (size_t i = 0; i < env.strings.size() && !replaced; i++)
            replaced = env.strings[i].compare(0, nameLength, *e, nameLength) == 0;
        if (!replaced) env.strings.push_back(*e);
    }
    return env;
}

// In a freshly forked child: die with the parent (the test process), and take standard input
// from /dev/null and standard output and error from the given descriptors.
void PrepareChild(pid_t parent, int deathSignal, int outFd, int errFd) {
    // The order matters: the death signal is requested first and the parent checked second. A
    // parent that dies after the check triggers the signal, and one that died before it no longer
    // matches getppid.
    prctl(PR_SET_PDEATHSIG, deathSignal);
    if (getppid() != parent) _exit(127); // the parent died before prctl took effect
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // Descriptors made by dup2 do not inherit close-on-exec, so 1 and 2 survive the exec while the
    // originals close.
    dup2(outFd, 1);
    dup2(errFd, 2);
}

// Waits up to `seconds` for the child to end; true once reaped.
bool Reap(pid_t pid, int* status, double seconds) {
    return WaitUntil(
        [&] {
            pid_t r = waitpid(pid, status, WNOHANG);
            // ECHILD means there is no such child left to wait for, which also counts as reaped;
            // `*status` is then left as it was.
            return r == pid || (r < 0 && errno == ECHILD);
        },
        seconds, 10);
}

// The code of the latest Xlib error, 0 for none. Xlib's handler takes no user data, so this is
// shared by all connections of the process.
int lastXError = 0;

// The top `rows` rows of `p`, row 0 the lowest of them.
Picture TopRows(const Picture& p, int rows) {
    Picture top(p.width, rows);
    // Rows are stored from the bottom up, so the top ones are at the end: of 5 rows, the top 2 are
    // rows 3 and 4, which become 0 and 1. `rows` must not exceed the height of `p`.
    std::copy(p.rgb.end() - ptrdiff_t(top.rgb.size()), p.rgb.end(), top.rgb.begin());
    return top;
}

int RecordXError(Display*, XErrorEvent* e) {
    lastXError = e->error_code;
    return 0;
}

// Scales a channel of `bits` bits to 8 bits.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    // __builtin_ctzl is undefined for 0, so an absent channel has to return first.
    if (mask == 0) return 0;
    int shift = __builtin_ctzl(mask);
    int bits = __builtin_popcountl(mask);
    unsigned long v = (pixel & mask) >> shift;
    if (bits >= 8) return (unsigned char)(v >> (bits - 8));
    unsigned long max = (1ul << bits) - 1;
    // Adding half of max rounds to nearest. Mask 0xF800 has shift 11 and 5 bits, so max is 31 and
    // a value of 16 gives (4080 + 15) / 31 = 132; 31 gives 255.
    return (unsigned char)((v * 255 + max / 2) / max);
}

bool HostIsLsbFirst() {
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

std::string TitleOf(Display* x, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(x, w, &name) != 0 && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
}

// Children of the root and their children: without a window manager the program's window is a
// child of the root; with one, a child of the manager's frame.
std::vector<Window> TopLevelWindows(Display* x) {
    std::vector<Window> out;
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, root, &root, &parent, &children, &count) == 0) return out;
    for (unsigned i = 0; i < count; i++) {
        out.push_back(children[i]);
        Window r = 0, p = 0, *inner = nullptr;
        unsigned n = 0;
        // A child may have vanished since the root was queried; it stays in the list, and the
        // error is left for the caller to take.
        if (XQueryTree(x, children[i], &r, &p, &inner, &n) == 0) continue;
        out.insert(out.end(), inner, inner + n);
        if (inner != nullptr) XFree(inner);
    }
    if (children != nullptr) XFree(children);
    return out;
}

} // namespace

bool VirtualDisplay::Start(int width, int height, int depth, double seconds) {
    // Ends an earlier server first, so the same object can be started again.
    Stop();
    error.clear();
    int logFd = AnonymousFile();
    int fds[2];
    if (logFd < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make the server's log or pipe: ") + strerror(errno);
        if (logFd >= 0) close(logFd);
        return false;
    }
    char screen[64];
    snprintf(screen, sizeof screen, "%dx%dx%d", width, height, depth);
    CStrings argv;
    argv.strings = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                    "-screen",   "0",          screen,
                    "-nolisten", "tcp",        "-noreset"};
    char** args = argv.Get();
    // Taken before the fork, so the child can compare it with getppid.
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        PrepareChild(parent, SIGTERM, logFd, logFd);
        fcntl(fds[1], F_SETFD, 0); // the server writes its display number here
        execvp(args[0], args);
        _exit(127);
    }
    // The parent must drop its copy of the write end; otherwise a server that died would not give
    // end of file, and the loop below would wait until the deadline.
    close(fds[1]);
    if (pid < 0) {
        error = std::string("fork: ") + strerror(errno);
        close(fds[0]);
        close(logFd);
        return false;
    }
    // The server writes "N\n" once it accepts connections; end of file means it died.
    std::string number;
    double deadline = Now() + seconds;
    bool done = false;
    while (!done && Now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The 1 added rounds up, so the last fraction of a millisecond does not turn into a busy
        // loop of zero-length polls.
        int remaining = int((deadline - Now()) * 1000) + 1;
        if (poll(&p, 1, remaining) <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n')
            done = true;
        else
            number += c;
    }
    close(fds[0]);
    if (!number.empty()) {
        name = ":" + number;
        // Opening right after the announcement works; retry anyway on a loaded machine.
        WaitUntil([&] { return (x = XOpenDisplay(name.c_str())) != nullptr; }, 5, 50);
    }
    std::string log = ReadAll(logFd);
    close(logFd);
    if (x == nullptr) {
        // The message is put together before Stop, which clears `name`; Stop leaves `error` alone.
        error = "Xvfb did not start" + (number.empty() ? std::string() : " on " + name) +
                "; its log:\n" + Tail(log);
        Stop();
        return false;
    }
    InstallXErrorHandler();
    return true;
}

void VirtualDisplay::Stop() {
    // The connection is closed while the server still runs, because Xlib's default reaction to a
    // lost connection is to exit the process.
    if (x != nullptr) XCloseDisplay(x);
    x = nullptr;
    if (pid > 0) {
        int status = 0;
        kill(pid, SIGTERM);
        // The server gets 10 seconds to end by itself after SIGTERM; SIGKILL cannot be ignored, so
        // the wait after it has no limit.
        if (!Reap(pid, &status, 10)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    pid = -1;
    name.clear();
}

VirtualDisplay* SharedDisplay(std::string* why) {
    // Destroyed at exit, which stops the server.
    static VirtualDisplay display;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed start is not repeated: later callers get the same
        // error at once instead of waiting again.
        tried = true;
        display.Start(2400, 2400);
    }
    if (display.x != nullptr) return &display;
    if (why != nullptr) *why = display.error;
    return nullptr;
}

ProgramRun::~ProgramRun() {
    Kill();
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
}

bool ProgramRun::Start(const std::string& exe, const std::vector<std::string>& args,
                       const std::string& display) {
    // Ends a previous run, so one object can serve several runs in turn.
    Kill();
    error.clear();
    reaped = false;
    status = 0;
    // Checked before the fork so that the usual mistake gives a clear message. Failures in the
    // child after the fork are not reported here: Start returns true and the run ends with status
    // 127.
    if (access(exe.c_str(), X_OK) != 0) {
        error = exe + " is not an executable: " + strerror(errno);
        return false;
    }
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    outFd = AnonymousFile();
    errFd = AnonymousFile();
    if (outFd < 0 || errFd < 0) {
        error = std::string("cannot make the output files: ") + strerror(errno);
        return false;
    }
    CStrings argv;
    argv.strings.push_back(exe);
    argv.strings.insert(argv.strings.end(), args.begin(), args.end());
    CStrings env = Environment(display, environment);
    char** a = argv.Get();
    char** e = env.Get();
    // The soft and hard limits are equal, so the program cannot simply raise its soft limit again.
    // It is applied in the child, which leaves the test process unlimited.
    const rlimit limit{rlim_t(addressSpaceLimit), rlim_t(addressSpaceLimit)};
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        PrepareChild(parent, SIGKILL, outFd, errFd);
        if (addressSpaceLimit != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        execve(a[0], a, e);
        _exit(127);
    }
    if (pid < 0) {
        error = std::string("fork: ") + strerror(errno);
        return false;
    }
    return true;
}

bool ProgramRun::Running() {
    // Once reaped, the pid may be given to another process, so it is not waited for or signalled
    // again. `pid` itself is kept, which lets Describe tell an ended run from one not started.
    if (pid <= 0 || reaped) return false;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) reaped = true;
    return !reaped;
}

bool ProgramRun::WaitExit(double seconds) {
    return WaitUntil([&] { return !Running(); }, seconds, 10);
}

int ProgramRun::ExitCode() const {
    // Does not poll by itself: the status is known only after Running, WaitExit or Kill has reaped
    // the program. One killed by a signal gives -1.
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ProgramRun::TermSignal() const {
    return reaped && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string ProgramRun::Describe() {
    if (pid <= 0) return "not started";
    // Running comes before the signal and exit status are read, because it is the call that fills
    // them in.
    if (Running()) return "running";
    if (TermSignal() != 0)
        return "killed by signal " + std::to_string(TermSignal()) + " (" + strsignal(TermSignal()) +
               ")";
    return "exited with status " + std::to_string(ExitCode());
}

void ProgramRun::Kill() {
    // Running also reaps a program that has just ended, so its own exit status is kept and not
    // replaced by a kill.
    if (!Running()) return;
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
}

std::string ProgramRun::Stdout() const {
    return ReadAll(outFd);
}

std::string ProgramRun::Stderr() const {
    return ReadAll(errFd);
}

bool ProgramRun::WaitStdout(const std::function<bool(const std::string&)>& done, double seconds) {
    // `done` gets the output from its beginning at each poll, not just the new part.
    return WaitUntil([&] { return done(Stdout()); }, seconds, 20);
}

void InstallXErrorHandler() {
    XSetErrorHandler(RecordXError);
}

int TakeXError(Display* x) {
    // Errors arrive asynchronously; the sync makes the server answer all earlier requests, so
    // their errors are recorded before the variable is read. False keeps queued events.
    XSync(x, False);
    int e = lastXError;
    lastXError = 0;
    return e;
}

std::vector<Window> WindowsTitled(Display* x, const std::string& title) {
    std::vector<Window> out;
    for (Window w : TopLevelWindows(x))
        if (TitleOf(x, w) == title) out.push_back(w);
    TakeXError(x); // windows may vanish between the query and the look at them
    return out;
}

std::vector<std::string> WindowTitles(Display* x) {
    std::vector<std::string> out;
    for (Window w : TopLevelWindows(x)) {
        std::string t = TitleOf(x, w);
        if (!t.empty()) out.push_back(t);
    }
    TakeXError(x);
    return out;
}

Window FindWindow(Display* x, const std::string& title) {
    for (Window w : WindowsTitled(x, title)) {
        WindowGeometry g;
        // Viewable means that the window and all its ancestors are mapped; a window that is
        // created but not yet shown is passed over.
        if (GetGeometry(x, w, &g) && g.viewable) return w;
    }
    return 0;
}

bool GetGeometry(Display* x, Window w, WindowGeometry* out) {
    XWindowAttributes a;
    Window child = 0;
    int rx = 0, ry = 0;
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's corner (0, 0) is translated to the root instead.
    bool ok = XGetWindowAttributes(x, w, &a) != 0 &&
              XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child) != 0;
    // TakeXError stands first so that it runs even when `ok` is false; the other way round, the
    // error would stay behind for the next caller. `*out` is written only on success.
    if (TakeXError(x) != 0 || !ok) return false;
    out->x = rx;
    out->y = ry;
    out->width = a.width;
    out->height = a.height;
    out->viewable = a.map_state == IsViewable;
    return true;
}

bool Grab(Display* x, Window w, Picture* out) {
    return GrabTop(x, w, -1, out);
}

int ScreenWidth(Display* x) {
    return DisplayWidth(x, DefaultScreen(x));
}

int ScreenHeight(Display* x) {
    return DisplayHeight(x, DefaultScreen(x));
}

bool GrabOnScreen(Display* x, Window w, Picture* out) {
    WindowGeometry g;
    if (!GetGeometry(x, w, &g)) return false;
    // The rows between the window's top and the screen's lower edge: a window 1500 high at y = 100
    // on a screen 1024 high gives 924.
    return GrabTop(x, w, std::min(g.height, ScreenHeight(x) - g.y), out);
}

bool GrabTop(Display* x, Window w, int rows, Picture* out) {
    WindowGeometry g;
    if (!GetGeometry(x, w, &g) || !g.viewable || g.width <= 0 || g.height <= 0) return false;
    if (rows < 0 || rows > g.height) rows = g.height;
    if (rows == 0) return false;
    XImage* image = XGetImage(x, w, 0, 0, unsigned(g.width), unsigned(rows), AllPlanes, ZPixmap);
    // The window can shrink, move or vanish after GetGeometry, and the server then refuses the
    // grab with an error instead of an image.
    if (TakeXError(x) != 0 || image == nullptr) {
        if (image != nullptr) XDestroyImage(image);
        return false;
    }
    Picture p(image->width, image->height);
    // With 32-bit pixels in the host's byte order, a pixel can be copied straight from the row;
    // other layouts go through the slower XGetPixel.
    bool direct =
        image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == HostIsLsbFirst();
    for (int row = 0; row < image->height; row++) {
        // X rows run top to bottom; the program's rows bottom to top.
        int y = image->height - 1 - row;
        const char* line = image->data + size_t(row) * size_t(image->bytes_per_line);
        for (int col = 0; col < image->width; col++) {
            unsigned long pixel;
            if (direct) {
                uint32_t v;
                memcpy(&v, line + size_t(col) * 4, 4);
                pixel = v;
            } else {
                pixel = XGetPixel(image, col, row);
            }
            p.Set(col, y,
                  Rgb{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                      Channel(pixel, image->blue_mask)});
        }
    }
    // Frees the pixel data together with the image, so `line` must not be used after this.
    XDestroyImage(image);
    *out = std::move(p);
    return true;
}

bool WaitForContents(Display* x, Window w, const Picture& expected, double seconds,
                     std::string* why) {
    std::string last = "the window could not be read";
    // XGetImage reads only what lies on the screen.
    const bool tall = expected.height > ScreenHeight(x);
    bool same = WaitUntil(
        [&] {
            WindowGeometry g;
            if (!GetGeometry(x, w, &g)) {
                last = "the window is gone";
                return false;
            }
            // Size is compared before contents, so a window still being resized is reported by its
            // size and not by a pixel.
            if (g.width != expected.width || g.height != expected.height) {
                last = "window is " + std::to_string(g.width) + "x" + std::to_string(g.height) +
                       ", expected " + std::to_string(expected.width) + "x" +
                       std::to_string(expected.height);
                return false;
            }
            Picture actual;
            // A failed grab leaves `last` as it was, and the next poll tries again.
            if (!(tall ? GrabOnScreen(x, w, &actual) : Grab(x, w, &actual))) return false;
            // The grab may hold fewer rows than expected, so `expected` is cut to the same top
            // rows. An empty text means that the pictures match.
            last = Difference(tall ? TopRows(expected, actual.height) : expected, actual);
            return last.empty();
        },
        seconds, 50);
    if (why != nullptr) *why = same ? std::string() : last;
    return same;
}

bool Focus(Display* x, Window w) {
    // The server refuses focus for a window that is not viewable, which shows up as an error and
    // makes this false.
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    return TakeXError(x) == 0;
}

bool PressKey(Display* x, KeySym sym) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) return false;
    KeyCode code = XKeysymToKeycode(x, sym);
    // No key of the server's keyboard carries this symbol.
    if (code == 0) return false;
    // Level 1 of a key is its shifted symbol: 'Q' is Shift + the key of 'q'.
    bool shift =
        XkbKeycodeToKeysym(x, code, 0, 0) != sym && XkbKeycodeToKeysym(x, code, 0, 1) == sym;
    KeyCode shiftCode = XKeysymToKeycode(x, XK_Shift_L);
    // Shift goes down before the key and up after it, so the program sees it held for both key
    // events and it is not left pressed for later keys.
    if (shift) XTestFakeKeyEvent(x, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(x, shiftCode, False, CurrentTime);
    return TakeXError(x) == 0;
}

bool SendKey(Display* x, Window w, KeySym sym) {
    // No key is sent if the focus fails, since it would go to whichever window has it. True means
    // that the server took the events, not that the program has reacted to them.
    return Focus(x, w) && PressKey(x, sym);
}
