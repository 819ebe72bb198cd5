// Valgrind's memcheck log read back: reports, faults, summary and whose code a fault is in.
#include "ValgrindLog.h"

#include <sstream>

// Turns memcheck's text log into reports and decides which are faults and whose they are.
// ReadVgLog walks the log once; its reports suit IsFault and InProgram, which asks OwnerOf about
// the frames from the innermost outwards, while Summarise searches the texts left in `lines`. The
// matching rests on memcheck's fixed English phrases and on the place in brackets that ends a
// frame.
std::vector<VgReport> ReadVgLog(const std::string& log, std::vector<std::string>* lines) {
    std::vector<VgReport> reports;
    std::istringstream in(log);
    bool open = false, stackDone = false;
    for (std::string line; std::getline(in, line);) {
        // In "==42== at" the search from 2 finds the closing mark at 4, so the text starts at 6,
        // with its space.
        size_t end = line.compare(0, 2, "==") == 0 ? line.find("==", 2) : std::string::npos;
        std::string text = end == std::string::npos ? line : line.substr(end + 2);
        lines->push_back(text);
        size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos) {
            open = false;
            continue;
        }
        text = text.substr(start);
        bool frame = text.compare(0, 5, "at 0x") == 0 || text.compare(0, 5, "by 0x") == 0;
        if (!open) {
            reports.push_back(VgReport{text, {}});
            open = true;
            stackDone = false;
        } else if (frame && !stackDone) {
            reports.back().frames.push_back(text);
        } else if (!reports.back().frames.empty()) {
            // A line such as "Address 0x..." after the frames closes the stack; before the first
            // frame, such lines are just skipped.
            stackDone = true;
        }
    }
    return reports;
}

bool IsFault(const VgReport& r) {
    for (const char* f : {"Invalid read", "Invalid write", "Invalid free", "Mismatched free",
                          "uninitialised", "definitely lost in loss record"})
        if (r.what.find(f) != std::string::npos) return true;
    return false;
}

VgSummary Summarise(const std::vector<std::string>& lines) {
    VgSummary s{"", "definitely lost: none"};
    for (const std::string& l : lines) {
        size_t at;
        if ((at = l.find("ERROR SUMMARY:")) != std::string::npos) s.errors = l.substr(at);
        // The colon keeps out a leak report's "definitely lost in loss record"; a later match
        // replaces an earlier one.
        if ((at = l.find("definitely lost:")) != std::string::npos) s.lost = l.substr(at);
    }
    return s;
}

Owner OwnerOf(const std::string& frame, const VgProgram& program) {
    const std::string source = program.sources + "/";
    // The last " (" counts, since a name such as "(anonymous namespace)::f" brings an earlier one.
    size_t open = frame.rfind(" (");
    std::string where = open == std::string::npos ? "" : frame.substr(open + 2);
    if (where.compare(0, source.size(), source) == 0 || where == "in " + program.executable + ")")
        return Owner::kProgram;
    if (where.compare(0, 3, "in ") == 0) {
        for (const char* o :
             {"/vgpreload_", "/libc.so", "/libstdc++.so", "/libm.so", "/ld-linux", "/libgcc_s.so"})
            if (where.find(o) != std::string::npos) return Owner::kRuntime;
        return Owner::kOther;
    }
    if (!where.empty() && where[0] != '/') return Owner::kRuntime;          // glibc's
    if (where.compare(0, 13, "/usr/include/") == 0) return Owner::kRuntime; // inlined templates
    return Owner::kOther;
}

bool InProgram(const VgReport& r, const VgProgram& program) {
    for (const std::string& f : r.frames) {
        Owner o = OwnerOf(f, program);
        // The first frame outside the runtimes decides; those further out are not looked at.
        if (o != Owner::kRuntime) return o == Owner::kProgram;
    }
    return false;
}
