/*
 * Formats and parses numbers under one shared C locale object: both formatC forms switch the
 * calling thread to it until they return, while parseDoubleC hands it to strtod_l and leaves the
 * thread's locale alone.
 */
#include "platform/numbertext.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the C locale for one call.
class CLocaleScope
{
public:
    CLocaleScope() : previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous;
};

} // namespace

int formatC(char* buffer, std::size_t size, const char* format, ...)
{
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

std::string formatC(const char* format, ...)
{
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the pass that writes the text needs a copy taken before
    // it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n));
        // The size includes the closing NUL, which lands on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

double parseDoubleC(const char* text, char** end)
{
    return strtod_l(text, end, cLocale());
}
