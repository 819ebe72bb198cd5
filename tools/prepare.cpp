// quadtree-prepare, the demo's front door. Given any picture, it prints the path of a BMP file
// the program shows: the picture itself when the program reads it, or the path of a BMP copy of
// a picture of another format, which it says on standard error. A picture that cannot be shown
// gets one line on standard error naming the file and saying why, and the exit status 1.
// Usage: quadtree-prepare PICTURE
#include "Prepare.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    // Past a file-size limit, writing then fails with a reason, and the copy is removed, where
    // by default the signal would end the program with the copy half-written.
    signal(SIGXFSZ, SIG_IGN);
    Prepared p;
    bool shown = PreparePicture(argv[1], &p);
    if (!p.line.empty()) fprintf(stderr, "%s\n", p.line.c_str());
    if (!shown) return 1;
    printf("%s\n", p.bmp.c_str());
    return 0;
}
