// Preloaded into the program by an end-to-end test: once the program gets SIGUSR1, every
// operator new finds no memory, as when the machine's memory runs out, and does what the
// language says then: calls the new handler, or throws std::bad_alloc when there is none. It
// writes "new fails\n" on standard error when it starts failing, so the test knows when to act.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <new>

namespace {

volatile sig_atomic_t failing = 0;

void StartFailing(int) {
    failing = 1;
    const char said[] = "new fails\n";
    ssize_t ignored = write(STDERR_FILENO, said, sizeof said - 1);
    (void)ignored;
}

struct Installed {
    Installed() { signal(SIGUSR1, StartFailing); }
} installed;

} // namespace

void* operator new(size_t n) {
    for (;;) {
        void* p = failing ? nullptr : malloc(n > 0 ? n : 1);
        if (p != nullptr) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* operator new[](size_t n) {
    return operator new(n);
}

void operator delete(void* p) noexcept {
    free(p);
}

void operator delete[](void* p) noexcept {
    free(p);
}

void operator delete(void* p, size_t) noexcept {
    free(p);
}

void operator delete[](void* p, size_t) noexcept {
    free(p);
}
