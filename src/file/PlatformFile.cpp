// The reader's file access: a POSIX branch (open, fstat, pread, madvise) and a Windows branch
// (CreateFileW in binary, positioned ReadFile, names and arguments converted from UTF-8).
#define _FILE_OFFSET_BITS 64 // 64-bit offsets on 32-bit POSIX systems too

#include "PlatformFile.h"

#ifdef _WIN32

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

const DWORD kLargestRead = DWORD(1) << 30;

HANDLE AsHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Names come in UTF-8; a name that is not valid UTF-8 is taken in the ANSI code page, as
// Windows' own narrow calls take it.
std::wstring WideName(const char* name) {
    for (UINT page : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(page, flags, name, -1, nullptr, 0);
        if (n <= 0) continue;
        std::wstring wide(size_t(n), L'\0');
        if (MultiByteToWideChar(page, flags, name, -1, &wide[0], n) != n) continue;
        wide.resize(size_t(n - 1));
        return wide;
    }
    return std::wstring();
}

bool Missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
           error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE;
}

} // namespace

FileOpening PlatformFile::Open(const char* name) {
    Close();
    std::wstring wide = WideName(name);
    if (wide.empty()) return kFileMissing;
    // A directory cannot be opened as a file at all; tell it apart from a file without access.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return kFileFolder;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Missing(GetLastError()) ? kFileMissing : kFileUnreadable;
    // Devices (NUL, CON, COM1, ...) and pipes are not disk files: refused before any read.
    LARGE_INTEGER bytes;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &bytes) || bytes.QuadPart < 0) {
        CloseHandle(h);
        return kFileNotRegular;
    }
    handle = reinterpret_cast<intptr_t>(h);
    size = uint64_t(bytes.QuadPart);
    return kFileOpen;
}

size_t PlatformFile::ReadAt(void* buffer, size_t count, uint64_t offset) {
    size_t got = 0;
    while (got < count) {
        OVERLAPPED at = {};
        at.Offset = DWORD(offset + got);
        at.OffsetHigh = DWORD((offset + got) >> 32);
        DWORD want = count - got < kLargestRead ? DWORD(count - got) : kLargestRead;
        DWORD n = 0;
        if (!ReadFile(AsHandle(handle), static_cast<char*>(buffer) + got, want, &n, &at) || n == 0)
            break;
        got += n;
    }
    return got;
}

void PlatformFile::Close() {
    if (handle != -1) CloseHandle(AsHandle(handle));
    handle = -1;
    size = 0;
}

void AdviseHugePages(void*, size_t) {}

void PlatformArguments(int* argc, char*** argv) {
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) return;
    // Kept for the life of the process, as main's own arguments are.
    char** utf8 = new char*[size_t(n) + 1];
    for (int i = 0; i < n; i++) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        utf8[i] = new char[size_t(bytes > 0 ? bytes : 1)]();
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8[i], bytes, nullptr, nullptr);
    }
    utf8[n] = nullptr;
    LocalFree(wide);
    *argc = n;
    *argv = utf8;
}

#else // POSIX

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileOpening PlatformFile::Open(const char* name) {
    Close();
    // Non-blocking, so that a FIFO cannot stall the open; no terminal becomes the controlling one.
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kFileMissing : kFileUnreadable;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        FileOpening kind = fstat(fd, &st) != 0   ? kFileUnreadable
                           : S_ISDIR(st.st_mode) ? kFileFolder
                                                 : kFileNotRegular;
        close(fd);
        return kind;
    }
    handle = fd;
    size = uint64_t(st.st_size);
    return kFileOpen;
}

size_t PlatformFile::ReadAt(void* buffer, size_t count, uint64_t offset) {
    size_t got = 0;
    while (got < count) {
        ssize_t n =
            pread(int(handle), static_cast<char*>(buffer) + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

void PlatformFile::Close() {
    if (handle != -1) close(int(handle));
    handle = -1;
    size = 0;
}

// Touching fresh memory a 4 KiB page at a time can cost more than reading the whole file.
void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const size_t kPage = 4096;
    const size_t kHugePage = size_t(2) << 20;
    if (block == nullptr || bytes < kHugePage) return;
    uintptr_t from = (uintptr_t(block) + kPage - 1) & ~uintptr_t(kPage - 1);
    uintptr_t to = (uintptr_t(block) + bytes) & ~uintptr_t(kPage - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void PlatformArguments(int*, char***) {}

#endif
