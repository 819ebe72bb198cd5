// A folder of the tests' own under the system's temporary folder, removed with its contents when
// it goes; names are UTF-8 on every system.
#ifndef TESTS_TEMPDIR_H
#define TESTS_TEMPDIR_H

#include <string>
#include <vector>

class TempDir {
public:
    std::string path; // empty until Create succeeds

    TempDir() = default;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() { Remove(); }

    bool Create();
    std::string File(const std::string& name) const { return path + "/" + name; }
    void Remove();
};

// Something with a name that is not a regular file.
struct NotAFile {
    std::string what;
    std::string path;
};

// Names that the reader must refuse without reading or blocking on them, each passing the
// program's name test (b third from the end): a folder made in `dir` and, on POSIX systems, a
// FIFO without a writer and links to endless and empty devices; on Windows, device names.
std::vector<NotAFile> NotFiles(const TempDir& dir);

#endif
