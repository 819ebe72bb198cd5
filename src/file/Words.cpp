// The sentences the demo says about pictures, in the language the process speaks: GNU gettext's
// lookup in the catalogs of the text domain QUADTREE_TEXT_DOMAIN where the build has gettext,
// the English as written where it has not.
#include "Words.h"

#include <cstdarg>
#include <cstdio>

#ifdef QUADTREE_GETTEXT
#include <libintl.h>
#endif

namespace {

// `english` as said in `context`, as gettext's pgettext looks it up (glibc has no pgettext): for
// a word too short to be translated alone.
const char* TrIn(const char* context, const char* english) {
#ifdef QUADTREE_GETTEXT
    const std::string key = std::string(context) + '\004' + english;
    const char* said = dgettext(QUADTREE_TEXT_DOMAIN, key.c_str());
    return said == key.c_str() ? english : said;
#else
    (void)context;
    return english;
#endif
}

} // namespace

const char* Tr(const char* english) {
#ifdef QUADTREE_GETTEXT
    return dgettext(QUADTREE_TEXT_DOMAIN, english);
#else
    return english;
#endif
}

std::string Say(const char* format, ...) {
    const char* said = Tr(format);
    va_list values, again;
    va_start(values, format);
    va_copy(again, values);
    const int n = vsnprintf(nullptr, 0, said, values);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) vsnprintf(&out[0], out.size() + 1, said, again);
    va_end(again);
    va_end(values);
    return out;
}

std::string Grouped(uint64_t n) {
    // TRANSLATORS: what sets thousands apart in a number, as the comma does in 1,073,741,824.
    const std::string separator = TrIn("thousands separator", ",");
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, separator);
    return digits;
}
