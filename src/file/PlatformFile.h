// The reader's access to the system, the one place where POSIX systems and Windows differ:
// opening a regular file for reading (anything else is refused without blocking), 64-bit sizes
// and positioned reads in binary, huge pages for large buffers, and file names in UTF-8.
#ifndef PLATFORMFILE_H
#define PLATFORMFILE_H

#include <cstddef>
#include <cstdint>

// How opening a file went.
enum FileOpening {
    kFileOpen,       // a regular file, open for reading
    kFileMissing,    // no such file or folder
    kFileFolder,     // a folder
    kFileNotRegular, // a device, FIFO, socket or the like
    kFileUnreadable, // there, but it cannot be opened for reading
};

// A regular file open for reading. Names are UTF-8 on every system, as the program's arguments
// are once PlatformArguments has run.
class PlatformFile {
public:
    PlatformFile() = default;
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;
    ~PlatformFile() { Close(); }

    FileOpening Open(const char* name);
    uint64_t Size() const { return size; }
    // Reads up to `count` bytes at `offset` into `buffer`; fewer only at the end of the file or
    // on a read error.
    size_t ReadAt(void* buffer, size_t count, uint64_t offset);
    void Close();

private:
    intptr_t handle = -1; // a descriptor, or a Windows HANDLE
    uint64_t size = 0;
};

// Asks for huge pages behind a large block of fresh memory, where the system offers them.
void AdviseHugePages(void* block, size_t bytes);

// On Windows, replaces main's arguments (in the ANSI code page, which cannot hold every name)
// with the command line's own, in UTF-8; elsewhere they already are the bytes of the names.
void PlatformArguments(int* argc, char*** argv);

#endif
