// quadtree-prepare, the demo's front door. Given any picture, it prints the path of a BMP file
// the program shows: the picture itself when the program reads it, or the path of a BMP copy of
// a picture of another format, which it says on standard error. A picture that cannot be shown
// gets one line on standard error naming the file and saying why, and the exit status 1. With
// --say it says one of scripts/demo's own sentences on standard error instead, so that the
// demo's every line is in the one language this tool chooses. It speaks the language the
// environment asks for when the build has its words (po/), English otherwise.
// Usage: quadtree-prepare PICTURE
//        quadtree-prepare --say SENTENCE
#include "Prepare.h"
#include "Words.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef QUADTREE_GETTEXT
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string>
#endif

namespace {

#ifdef QUADTREE_GETTEXT
// The one locale with UTF-8 characters that is there whatever locales were generated: Debian's
// libc-bin ships it compiled, as every glibc since 2.35 can.
const char* const kUtf8Locale = "C.UTF-8";

// The language the environment asks for: the first of LANGUAGE (its first entry, of a list
// separated by colons), LC_ALL, LC_MESSAGES and LANG that is set and not empty. GNU's LANGUAGE
// comes first, then POSIX's order.
std::string AskedLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value != nullptr && *value != '\0') {
            const std::string entries = value;
            return entries.substr(0, entries.find(':'));
        }
    }
    return "";
}

bool IsPlainLocale(const std::string& name) {
    return name == "C" || name == "POSIX" || name.compare(0, 2, "C.") == 0;
}

// Takes up the language the environment asks for, when the catalogs have its words. glibc's
// gettext looks at LANGUAGE only when the messages' locale is not C, and a locale that was never
// generated (pt_BR.UTF-8 on a fresh Debian) leaves every category C. So the language goes to
// gettext through LANGUAGE, set to the one asked for, and where the messages' locale or the
// characters' came out C they become C.UTF-8, which glibc always has: in C.UTF-8 gettext honours
// LANGUAGE, and it converts the UTF-8 catalogs to UTF-8 rather than to ASCII's question marks.
// For a language without words here the process goes back to the C locale, so that English is
// said exactly as without a language, down to the system's own reasons.
void SpeakAskedLanguage() {
    setlocale(LC_ALL, "");
    const std::string asked = AskedLanguage();
    if (asked.empty() || IsPlainLocale(asked)) return;
    setenv("LANGUAGE", asked.c_str(), 1);
    if (IsPlainLocale(setlocale(LC_MESSAGES, nullptr))) setlocale(LC_MESSAGES, kUtf8Locale);
    if (IsPlainLocale(setlocale(LC_CTYPE, nullptr))) setlocale(LC_CTYPE, kUtf8Locale);
    bindtextdomain(QUADTREE_TEXT_DOMAIN, QUADTREE_LOCALE_DIR);
    // A catalog found answers the empty sentence with its header.
    if (*dgettext(QUADTREE_TEXT_DOMAIN, "") == '\0') setlocale(LC_ALL, "C");
}
#else
void SpeakAskedLanguage() {}
#endif

} // namespace

int main(int argc, char** argv) {
    SpeakAskedLanguage();
    if (argc == 3 && strcmp(argv[1], "--say") == 0) {
        fprintf(stderr, "%s\n", Tr(argv[2]));
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: %s PICTURE\n       %s --say SENTENCE\n", argv[0], argv[0]);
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
