// The sentences the demo says about pictures, in the language the user asks for: translated
// through GNU gettext's catalogs (po/) where the build has gettext (QUADTREE_GETTEXT), and said as
// written, in English, elsewhere: in the cross build for Windows, in the page's build (whose
// words the page says itself, from the codes the program gives it), and in any process that has
// not taken up the user's language, the program's own among them (only quadtree-prepare does, at
// its start).
#ifndef WORDS_H
#define WORDS_H

#include <cstdint>
#include <string>

// `english` in the language the process speaks, or as it is.
const char* Tr(const char* english);

// printf's `format` in the language the process speaks, with its values. Numbers come as text
// from Grouped, so that they are written as the language writes them.
std::string Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A number with its thousands set apart as the language does: "1,073,741,824" in English,
// "1.073.741.824" in Portuguese.
std::string Grouped(uint64_t n);

#endif
