// The program under test and its launch command, from QUADTREE_PROGRAM and QUADTREE_EMULATOR.
#include "Launch.h"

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
                  const std::string& display) {
    std::vector<std::string> rest(program.command.begin() + 1, program.command.end());
    rest.insert(rest.end(), args.begin(), args.end());
    return run.Start(program.command[0], rest, display);
}

void NotePlatformLimit(const std::string& note) {
    static std::set<std::string> said;
    if (said.insert(note).second) printf("Note: %s\n", note.c_str());
}
