// Temporary folders for the tests, through std::filesystem so that they work on every system.
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

// Makes a folder with a random name under the system's temporary folder, deletes it with its
// contents, and puts into it things that are not regular files. Create sets `path`, which NotFiles
// needs for the names it builds, and Remove empties it again. File system errors go into an
// error_code, so they show as false or as a shorter list.
bool TempDir::Create() {
    Remove();
    std::error_code e;
    fs::path root = fs::temp_directory_path(e);
    if (e) return false;
    std::random_device seed;
    std::mt19937_64 rng((uint64_t(seed()) << 32) ^ seed());
    // create_directory gives false without an error for a folder that is already there, so a taken
    // number leads to another draw.
    for (int attempt = 0; attempt < 100; attempt++) {
        fs::path p = root / ("quadtree-test-" + std::to_string(rng() % 1000000000000ull));
        if (fs::create_directory(p, e)) {
            path = p.generic_u8string();
            return true;
        }
    }
    return false;
}

void TempDir::Remove() {
    if (path.empty()) return;
    std::error_code e;
    fs::remove_all(fs::u8path(path), e);
    path.clear();
}

std::vector<NotAFile> NotFiles(const TempDir& dir) {
    std::vector<NotAFile> out;
    std::error_code e;
    if (fs::create_directory(fs::u8path(dir.File("folder.bmp")), e))
        out.push_back({"a folder", dir.File("folder.bmp")});
#ifdef _WIN32
    // Reserved names are the devices whatever their extension and folder.
    out.push_back({"the NUL device", "NUL.bmp"});
    out.push_back({"the console", "CON.bmp"});
    out.push_back({"a serial port", dir.File("COM1.bmp")});
#else
    if (mkfifo(dir.File("fifo.bmp").c_str(), 0644) == 0)
        out.push_back({"a FIFO without a writer", dir.File("fifo.bmp")});
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        // Skips the five characters of "/dev/": /dev/zero is linked as zero.bmp.
        std::string link = dir.File(std::string(device + 5) + ".bmp");
        if (symlink(device, link.c_str()) == 0)
            out.push_back({std::string("a link to ") + device, link});
    }
#endif
    return out;
}
