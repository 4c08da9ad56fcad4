/*
 * Implements path and text operations as byte scans over UTF-8. Two helpers carry the Unicode
 * work: nextCodePoint decodes for toUtf32, toWide and isValidUtf8, and appendUtf8 encodes for
 * utf32ToUtf8 and toUtf8. Conversions replace malformed input with U+FFFD and go on, while
 * isValidUtf8 stops at the first fault. The path operations look only at the spelling; fileExists
 * and openFile are the ones that reach the disk.
 */
#include "utilities/tsstring.h"

#include "platform/filesystem.h"

#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isTokenBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Decodes the code point at i and moves i past it. A malformed sequence (overlong,
// surrogate, above U+10FFFF, cut short) gives U+FFFD and moves past its first byte.
bool nextCodePoint(const std::string& s, std::size_t& i, char32_t& out)
{
    // The caller must ensure i is below the size. Each outcome moves i by at least one byte, so
    // the decoding loops end.
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t value = 0;
    // Narrowing the second byte is enough to reject bad forms: after E0 a byte below A0 would be
    // overlong, after ED one above 9F a surrogate, after F0 one below 90 overlong, and after F4
    // one above 8F beyond U+10FFFF.
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        out = kReplacement;
        ++i;
        return false;
    }
    // The last byte needed is at i + extra. For E2 82 at the end of the text that is index 2 with
    // size 2, so the sequence is cut short.
    if (i + extra >= s.size()) {
        out = kReplacement;
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) {
            out = kReplacement;
            // Skips the lead byte only, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            return false;
        }
        // Each following byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is U+20AC.
        value = (value << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    out = value;
    return true;
}

void appendUtf8(std::string& out, char32_t c)
{
    // Replaced before encoding, so the output stays well-formed whatever the input value.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

TSString TSString::replaceAll(const std::string& pattern, const std::string& replacement) const
{
    // Matches are searched one byte after the start of the previous one, so they may
    // overlap; replacing from the last keeps the earlier positions valid.
    std::vector<size_type> matches;
    // In "aaa" the pattern "aa" matches at 0 and 1; replacing with "X" gives "aX" and then "X". An
    // empty pattern matches before each byte and at the end, where the size test stops the search.
    for (size_type at = find(pattern); at != npos; at = at < size() ? find(pattern, at + 1) : npos)
        matches.push_back(at);
    TSString result = *this;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        result.replace(*it, pattern.size(), replacement);
    return result;
}

TSString TSString::fileExtension() const
{
    const size_type dot = rfind('.');
    return dot == npos ? TSString() : TSString(substr(dot + 1));
}

TSString TSString::fileName() const
{
    const size_type separator = find_last_of("/\\");
    if (separator == npos || separator + 1 == size())
        return *this;
    return substr(separator + 1);
}

TSString TSString::directory() const
{
    TSString path = *this;
    path.toForwardSlashes();
    const size_type dot = path.rfind('.');
    const size_type slash = path.rfind('/');
    // A dot after the last slash marks the last component as a file to drop: "/clips/a.jpg" gives
    // "/clips/", while "/clips/raw" is taken as a folder and gives "/clips/raw/".
    if (dot != npos && slash != npos && dot > slash)
        return path.substr(0, slash + 1);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

TSString TSString::toLower() const
{
    TSString result = *this;
    // Bytes of multi-byte characters lie outside A to Z, so they pass unchanged.
    for (char& c : result)
        c = lowerAscii(c);
    return result;
}

TSString::size_type TSString::lastIndexOf(char c) const
{
    return rfind(c);
}

bool TSString::equalsIgnoreCase(const std::string& other) const
{
    // Equal sizes also keep other[i] in range below.
    if (size() != other.size())
        return false;
    for (size_type i = 0; i < size(); ++i)
        if (lowerAscii((*this)[i]) != lowerAscii(other[i]))
            return false;
    return true;
}

std::u32string TSString::toUtf32() const
{
    std::u32string result;
    for (std::size_t i = 0; i < size();) {
        char32_t c;
        nextCodePoint(*this, i, c);
        result += c;
    }
    return result;
}

char16_t* TSString::toWide() const
{
    std::u16string units;
    for (std::size_t i = 0; i < size();) {
        char32_t c;
        nextCodePoint(*this, i, c);
        // Code points above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    char16_t* wide = new char16_t[units.size() + 1];
    units.copy(wide, units.size());
    wide[units.size()] = 0;
    return wide;
}

void TSString::toForwardSlashes()
{
    *this = replaceAll("\\", "/");
}

void TSString::stripTrailingZeros()
{
    // Without a point the zeros are significant: "100" would otherwise become "1".
    if (find('.') == npos)
        return;
    while (!empty() && back() == '0')
        pop_back();
    // Runs after the zeros are gone, so "2.000000" passes through "2." to "2".
    while (!empty() && back() == '.')
        pop_back();
}

void TSString::ensureExtension(const std::string& extension)
{
    // Case is ignored, so "a.JPG" satisfies "jpg"; a different extension is kept and added to,
    // "a.png" becoming "a.png.jpg".
    if (!fileExtension().equalsIgnoreCase(extension))
        *this += "." + extension;
}

TSString TSString::takeToken()
{
    size_type start = 0;
    while (start < size() && isTokenBlank((*this)[start]))
        ++start;
    // Clearing a text of blanks alone lets a caller loop until the string is empty.
    if (start == size()) {
        clear();
        return TSString();
    }
    size_type end = start;
    int quotes = 0;
    for (; end < size(); ++end) {
        if ((*this)[end] == '"')
            ++quotes;
        else if (isTokenBlank((*this)[end]) && quotes % 2 == 0)
            break;
    }
    TSString token = substr(start, end - start);
    // Leading blanks go together with the token, as the erase starts at 0 rather than at start.
    erase(0, end);
    return token;
}

bool TSString::fileExists(std::int64_t* modificationTime) const
{
    return isValidUtf8(*this) && pathIsFile(*this, modificationTime);
}

std::FILE* TSString::openFile(const char* mode) const
{
    // Plain read modes such as "r" and "rb" take this way; "r+" and the writing modes go to fopen.
    if (mode && mode[0] == 'r' && !std::strchr(mode, '+'))
        return openRegularFileStream(*this);
    return std::fopen(c_str(), mode);
}

TSString replaceAllIn(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    return TSString(text).replaceAll(pattern, replacement);
}

TSString utf32ToUtf8(const std::u32string& text)
{
    TSString result;
    for (char32_t c : text)
        appendUtf8(result, c);
    return result;
}

TSString toUtf8(const char16_t* text)
{
    TSString result;
    if (!text)
        return result;
    for (std::size_t i = 0; text[i]; ++i) {
        char32_t c = text[i];
        // Reading text[i + 1] stays within the text, since text[i] is not the terminator and the
        // next unit is at worst that.
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Undoes the split made in toWide: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(result, c); // a lone surrogate becomes U+FFFD here
    }
    return result;
}

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        // Tests the return value, not the decoded character, so a properly encoded U+FFFD in the
        // text is accepted.
        if (!nextCodePoint(text, i, c))
            return false;
    }
    return true;
}

GrowArray<GrowString> toGrowStringArray(const std::vector<TSString>& texts)
{
    GrowArray<GrowString> result;
    // Goes through the GrowString conversion, so each text is cut at its first NUL.
    for (const TSString& text : texts)
        result.append(text);
    return result;
}

std::vector<TSString> toStringVector(const GrowArray<GrowString>& texts)
{
    std::vector<TSString> result;
    // A negative count would turn into a huge size in the cast, so it reserves nothing.
    result.reserve(static_cast<std::size_t>(texts.count > 0 ? texts.count : 0));
    for (const GrowString& text : texts)
        result.emplace_back(text.c_str());
    return result;
}
