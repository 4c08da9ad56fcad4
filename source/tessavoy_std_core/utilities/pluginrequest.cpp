/*
 * Recognises a plugin request line, extracts its options and renders lines printable. Parsing
 * checks the raw bytes first, then splits them into tokens, demands the keyword in front and looks
 * up each option by name. The escaping works on its own and accepts lines that fail to parse.
 */
#include "utilities/pluginrequest.h"

#include "utilities/tokenscanner.h"

#include <cstdio>
#include <vector>

namespace {

// Strips one pair of quotes and returns a view into the same text. A bare pair of quotes has size
// 2 and stays as it is.
std::string_view withoutGroupingQuotes(std::string_view token)
{
    if (token.size() > 2 && token.front() == '"' && token.back() == '"')
        return token.substr(1, token.size() - 2);
    return token;
}

// A view has no terminating zero, so a std::string supplies one; the parser has ruled out embedded
// zeros by then.
GrowString toGrowString(std::string_view text)
{
    return GrowString(std::string(text).c_str());
}

bool holdsControlCharacter(std::string_view text)
{
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

} // namespace

// Empty text is valid. The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, which is not below the two-byte
// minimum 0x80.
bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int follow = 0;
        unsigned int lowest = 0;
        unsigned int code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1, lowest = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2, lowest = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3, lowest = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its follow bytes must all lie before end, so p[i] below stays inside
        // the text.
        if (end - p <= follow)
            return false;
        for (int i = 1; i <= follow; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range
        // and surrogates.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += follow + 1;
    }
    return true;
}

// True means only that the keyword matched; callers consult the has flags for each option. On
// false the request is left in its default state.
bool parsePluginRequest(std::string_view line, PluginRequest& request)
{
    request = PluginRequest();
    if (line.find('\0') != std::string_view::npos || !isValidUtf8(line))
        return false;
    TokenScanner scanner(line.data(), line.size());
    if (withoutGroupingQuotes(scanner.take()) != "pluginrequestedit")
        return false;
    std::vector<std::string_view> tokens;
    while (!scanner.atEnd())
        tokens.push_back(withoutGroupingQuotes(scanner.take()));
    // The value of the option's first occurrence, when a token follows it.
    const auto valueOf = [&tokens](std::string_view option, GrowString& value) {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            // The first occurrence wins and whatever follows is its value: "-filter -image a"
            // gives the filter "-image" and the image "a".
            if (tokens[i] != option)
                continue;
            if (i + 1 == tokens.size())
                return false;
            value = toGrowString(tokens[i + 1]);
            return true;
        }
        return false;
    };
    request.hasFilter = valueOf("-filter", request.filter);
    request.hasImage = valueOf("-image", request.image);
    GrowString id;
    // An id that is too long or holds control characters counts as absent, without failing the
    // request.
    if (valueOf("-id", id) && static_cast<std::size_t>(id.length()) <= kMaxPluginRequestId
        && !holdsControlCharacter(id.c_str())) {
        request.hasId = true;
        request.id = id;
    }
    return true;
}

// Doubling backslashes keeps the output unambiguous: a newline becomes \x0A, while a typed \x0A
// becomes \\x0A. Bytes from 0x80 up pass unchanged, so UTF-8 survives.
std::string escapedForEcho(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            // Room for the backslash, the x, two hex digits and the terminating zero.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", u);
            out += code;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}
