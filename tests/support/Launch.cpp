// The program under test and its launch command, from QUADTREE_PROGRAM and QUADTREE_EMULATOR.
#include "Launch.h"

#include "Patience.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

std::string Variable(const char* name) {
    const char* v = getenv(name);
    return v != nullptr ? v : "";
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Runs `exe` with `args` on `display` until it ends; false, with the reason in `*why`, if it
// does not start or is still running after `seconds` (it is killed then).
bool RunToEnd(const std::string& exe, const std::vector<std::string>& args,
              const std::string& display, double seconds, std::string* out, std::string* why) {
    ProgramRun run;
    if (!run.Start(exe, args, display)) {
        *why = run.error;
        return false;
    }
    if (!run.WaitExit(seconds)) {
        *why = exe + " was still running after " + std::to_string(int(seconds)) + " s";
        return false;
    }
    if (out != nullptr) *out = run.Stdout();
    return true;
}

// The wineserver of `wine`, found as Wine finds it: WINESERVER, else the one beside it.
std::string WineServerOf(const std::string& wine) {
    std::string named = Variable("WINESERVER");
    if (!named.empty()) return named;
    std::string beside = DirectoryOf(wine) + "wineserver";
    char real[PATH_MAX];
    if (access(beside.c_str(), X_OK) != 0 && realpath(wine.c_str(), real) != nullptr)
        beside = DirectoryOf(real) + "wineserver";
    return beside;
}

// The screen size that Windows programs see, as wmic reports it; false, with what it printed in
// `*said`, when it reports no one size.
bool WineScreenSize(const std::string& wine, const std::string& display, int* width, int* height,
                    std::string* said) {
    std::string out;
    if (!RunToEnd(wine,
                  {"wmic", "path", "Win32_VideoController", "get",
                   "CurrentHorizontalResolution,CurrentVerticalResolution"},
                  display, kWinePatience, &out, said))
        return false;
    // Into a file wmic writes UTF-16: each ASCII character with a zero byte.
    std::string text;
    std::vector<long> numbers;
    bool inNumber = false;
    for (char c : out) {
        if (c == '\0' || c == '\r' || (unsigned char)c >= 0x80) continue;
        text += c;
        if (isdigit((unsigned char)c)) {
            if (!inNumber) numbers.push_back(0);
            numbers.back() = numbers.back() * 10 + (c - '0');
        }
        inNumber = isdigit((unsigned char)c) != 0;
    }
    *said = "wmic printed \"" + text + "\"";
    if (numbers.size() != 2) return false;
    *width = int(numbers[0]);
    *height = int(numbers[1]);
    return true;
}

// The wineserver that the Windows programs of this test executable join, stopped at exit.
class WineSession {
public:
    std::string server; // once started
    bool tried = false;
    std::string error; // why Wine never showed the display's screen

    ~WineSession() {
        std::string ignored;
        if (!server.empty()) RunToEnd(server, {"-k"}, "", kExitPatience, nullptr, &ignored);
    }
};

// Wine's programs see the screen that their wineserver recorded when a program first asked for
// it, and keep it for as long as that server runs: one started by a program without this display
// (the unit tests, which run under Wine with no DISPLAY) shows later programs Wine's default
// 1024 x 768 screen, even those on this display. So whatever server runs is ended, one of this
// executable's own is started, persistent so that the screen it records stays through pauses
// between programs, and wmic, its first program, run on this display, is asked for the screen
// until it reports this display's.
bool ReadyWine(const Launcher& program, VirtualDisplay& display, std::string* why) {
    static WineSession session;
    if (session.tried) {
        *why = session.error;
        return session.error.empty();
    }
    session.tried = true;
    const std::string server = WineServerOf(program.command[0]);
    const int width = ScreenWidth(display.x), height = ScreenHeight(display.x);
    std::string last = "Wine was not asked";
    bool ready = WaitUntil(
        [&] {
            RunToEnd(server, {"-k"}, "", kExitPatience, nullptr, &last);
            if (!RunToEnd(server, {"-p"}, "", kExitPatience, nullptr, &last)) return false;
            session.server = server;
            int w = 0, h = 0;
            if (!WineScreenSize(program.command[0], display.name, &w, &h, &last)) return false;
            last += ", expected " + std::to_string(width) + " " + std::to_string(height);
            return w == width && h == height;
        },
        kWinePatience, 1000);
    if (!ready)
        session.error = "Wine never showed Windows programs the " + std::to_string(width) + " x " +
                        std::to_string(height) + " screen of " + display.name + ": " + last;
    *why = session.error;
    return ready;
}

} // namespace

std::string Launcher::Describe() const {
    switch (platform) {
    case Platform::kWine:
        return "the Windows build under Wine";
    case Platform::kQemu:
        return "the build under " + BaseName(command[0]);
    default:
        return "the native build";
    }
}

std::string Launcher::Native(const std::string& printed) const {
    if (platform != Platform::kWine) return printed;
    std::string out;
    for (size_t i = 0; i < printed.size(); i++)
        if (printed.compare(i, 2, "\r\n") != 0) out += printed[i];
    return out;
}

const Launcher& ProgramUnderTest(const std::string& fallback) {
    static Launcher launcher;
    static bool read = false;
    if (read) return launcher;
    read = true;
    std::string program = Variable("QUADTREE_PROGRAM"), emulator = Variable("QUADTREE_EMULATOR");
    if (!emulator.empty()) {
        launcher.command.push_back(emulator);
        std::string name = BaseName(emulator);
        launcher.platform = name.compare(0, 4, "wine") == 0   ? Platform::kWine
                            : name.compare(0, 4, "qemu") == 0 ? Platform::kQemu
                                                              : Platform::kNative;
    }
    launcher.command.push_back(program.empty() ? fallback : program);
    if (launcher.Emulated()) {
        printf("Testing %s:", launcher.Describe().c_str());
        for (const std::string& word : launcher.command)
            printf(" %s", word.c_str());
        printf("\n");
    }
    return launcher;
}

bool StartProgram(ProgramRun& run, const Launcher& program, const std::vector<std::string>& args,
                  VirtualDisplay& display) {
    if (program.platform == Platform::kWine && !ReadyWine(program, display, &run.error))
        return false;
    std::vector<std::string> rest(program.command.begin() + 1, program.command.end());
    rest.insert(rest.end(), args.begin(), args.end());
    return run.Start(program.command[0], rest, display.name);
}

void NotePlatformLimit(const std::string& note) {
    static std::set<std::string> said;
    if (said.insert(note).second) printf("Note: %s\n", note.c_str());
}
