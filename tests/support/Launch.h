// The program the end-to-end tests run: this build's own by default, or another build named by
// QUADTREE_PROGRAM, started through QUADTREE_EMULATOR when that is set (Wine for the Windows
// build, qemu for the ARM64 one). One x86-64 harness thus tests every build, and each test asks
// here what the platform it runs cannot show.
#ifndef TESTS_LAUNCH_H
#define TESTS_LAUNCH_H

#include "XHarness.h"

#include <string>
#include <vector>

enum class Platform { kNative, kWine, kQemu };

struct Launcher {
    std::vector<std::string> command; // the emulator if any, then the program
    Platform platform = Platform::kNative;

    bool Emulated() const { return platform != Platform::kNative; }
    // "the native build", "the Windows build under Wine", ...
    std::string Describe() const;
    // What the program printed, with its lines ending as the native build ends them: Windows'
    // C runtime writes CR LF on standard output. The lines are compared, whatever their ends.
    std::string Native(const std::string& printed) const;
};

// Read from the environment on first use; `fallback` is this build's program.
const Launcher& ProgramUnderTest(const std::string& fallback);

// Starts the program under test with `args` on `display`. Under Wine, the first start in a test
// executable first waits until Wine shows Windows programs that display's screen, and fails if it
// never does, with the reason in `run.error`.
bool StartProgram(ProgramRun& run, const Launcher& program, const std::vector<std::string>& args,
                  VirtualDisplay& display);

// Prints a note on what a platform cannot show, once per test executable and note, so that the
// test log says what was checked instead.
void NotePlatformLimit(const std::string& note);

#endif
