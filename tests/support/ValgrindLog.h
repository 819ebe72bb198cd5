// Valgrind's memcheck log read back: its reports, each with its first line and its stack, which
// of them are faults, and whose code a report's fault lies in, so that a test fails on the
// program's own faults and only counts those made in the libraries it calls.
#ifndef TESTS_VALGRINDLOG_H
#define TESTS_VALGRINDLOG_H

#include <string>
#include <vector>

// One report of valgrind's log: its first line and its stack, innermost frame first.
struct VgReport {
    std::string what;
    std::vector<std::string> frames;
};

// The log's reports. The log's lines are "==PID== text"; an empty text ends a report. Lines
// after the first stack (where a block was allocated or freed) are left out. Every line's text,
// without its "==PID==", goes into `lines`.
std::vector<VgReport> ReadVgLog(const std::string& log, std::vector<std::string>* lines);

// Whether the report is of a fault: a bad read, write or free, a use of uninitialised memory,
// or a leak.
bool IsFault(const VgReport& r);

// The summary lines among the log's texts: "ERROR SUMMARY: ..." ("" when there is none), and
// "definitely lost: ..." ("definitely lost: none" when nothing was).
struct VgSummary {
    std::string errors;
    std::string lost;
};
VgSummary Summarise(const std::vector<std::string>& lines);

// The program valgrind ran: the folder of its sources, as its frames name them under
// --fullpath-after=, and its executable, named by frames without debug information.
struct VgProgram {
    std::string sources;
    std::string executable;
};

enum class Owner { kProgram, kRuntime, kOther };

// Whose code a frame is in. Frames end in "(file:line)", with the full path where the code was
// built under one (the program's, with --fullpath-after=), the path within its source tree for
// glibc's debug information, or in "(in object)" without debug information.
Owner OwnerOf(const std::string& frame, const VgProgram& program);

// Whether the innermost frame outside the C and C++ runtimes (memcpy, malloc, inlined library
// templates) is the program's: a fault or a leak made there is the program's, one made deeper,
// in Mesa or Xlib, is not, even when the program called them.
bool InProgram(const VgReport& r, const VgProgram& program);

#endif
