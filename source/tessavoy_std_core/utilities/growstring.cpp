/*
 * Implements a byte string on one heap block, where storedLength counts the closing NUL: "abc" has
 * storedLength 4 and length 3. Code that builds a string fills data and storedLength directly and
 * finishes with terminate, which restores the closing NUL; copyFrom, reset and insertAt leave that
 * step to their caller. A string may also hold no block, which reads as empty text. Joining,
 * cutting, replacing and the path methods return new strings, while takeToken also shortens the
 * string it is called on.
 */
#include "utilities/growstring.h"

#include "platform/numbertext.h"
#include "utilities/tsstring.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// What c_str answers for a string that holds nothing.
const char emptyText[1] = "";

// Lengths and capacities are ints; a text that cannot be held fails as an allocation
// does, which the readers of outside input catch.
constexpr int kMaxGrowStringCapacity = INT_MAX;

// Stopping two below INT_MAX lets n + 2, the block size that assignment from text asks for, still
// fit in an int.
int checkedLength(std::size_t n)
{
    if (n > static_cast<std::size_t>(kMaxGrowStringCapacity) - 2)
        throw std::bad_alloc();
    return static_cast<int>(n);
}

// A carriage return is not a separator, so it stays in the token.
bool isTokenSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// A terminated string of the n bytes at p.
GrowString fromBytes(const char* p, int n)
{
    GrowString s;
    if (n <= 0)
        return s;
    // The extra byte lets terminate add the NUL without growing the block.
    s.reset(n + 1);
    std::memcpy(s.data, p, static_cast<size_t>(n));
    s.storedLength = n;
    s.terminate();
    return s;
}

// Index of the last c in the text, or -1.
int lastIndexOf(const GrowString& s, char c)
{
    const char* text = s.c_str();
    for (int i = s.length() - 1; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

int firstIndexOf(const GrowString& s, char c)
{
    const char* hit = static_cast<const char*>(std::memchr(s.c_str(), c, static_cast<size_t>(s.length())));
    return hit ? static_cast<int>(hit - s.c_str()) : -1;
}

} // namespace

// An empty string is one stored NUL: storedLength 1, length 0.
GrowString::GrowString() : data(new char[2]), storedLength(1), capacity(2)
{
    data[0] = 0;
    data[1] = 0;
}

// A null text allocates nothing; openCopy and replaceAll start from such a string.
GrowString::GrowString(const char* text)
{
    if (text)
        *this = text;
}

GrowString::GrowString(float value)
{
    // "%f" writes six decimals, so 0.5 becomes "0.500000". The largest float has 39 digits before
    // the point, which still fits.
    char buffer[64];
    formatC(buffer, sizeof buffer, "%f", static_cast<double>(value));
    *this = buffer;
}

GrowString::GrowString(int value)
{
    char buffer[16];
    formatC(buffer, sizeof buffer, "%i", value);
    *this = buffer;
}

GrowString::GrowString(const GrowString& other)
{
    copyFrom(other);
    terminate();
}

GrowString::~GrowString()
{
    delete[] data;
    data = nullptr;
    storedLength = 0;
    capacity = 0;
}

GrowString& GrowString::operator=(const char* text)
{
    if (!text) {
        delete[] data;
        data = nullptr;
        storedLength = capacity = 0;
        return *this;
    }
    // The text may point into this string's own buffer, so copy before freeing.
    const int n = checkedLength(std::strlen(text));
    char* block = new char[static_cast<size_t>(n) + 2];
    std::memcpy(block, text, static_cast<size_t>(n));
    delete[] data;
    data = block;
    capacity = n + 2;
    storedLength = n;
    terminate();
    return *this;
}

// The argument is a copy of its own, so assigning a string to itself cannot free the bytes being
// read.
GrowString& GrowString::operator=(GrowString other)
{
    copyFrom(other);
    terminate();
    return *this;
}

// Takes the stored bytes, NUL included, into a block of exactly that size. An empty source leaves
// no block behind, so a caller that needs closed text runs terminate next.
void GrowString::copyFrom(const GrowString& other)
{
    if (&other == this)
        return;
    delete[] data;
    data = nullptr;
    storedLength = capacity = 0;
    if (other.storedLength <= 0)
        return;
    data = new char[static_cast<size_t>(other.storedLength)];
    std::memcpy(data, other.data, static_cast<size_t>(other.storedLength));
    storedLength = capacity = other.storedLength;
}

// Ends the text at its first NUL, adding one if there is none: the bytes "ab", NUL, "cd" become
// "ab" and NUL, storedLength 3. Text whose first NUL is already the last stored byte is left
// alone.
void GrowString::terminate()
{
    if (storedLength <= 0) {
        // Reached by a string with no block and by one reset to 0 bytes.
        if (capacity < 1)
            grow();
        data[0] = 0;
        storedLength = 1;
        return;
    }
    const char* nul = static_cast<const char*>(std::memchr(data, 0, static_cast<size_t>(storedLength)));
    if (nul) {
        const int k = static_cast<int>(nul - data);
        if (k == storedLength - 1)
            return;
        if (k > 0)
            storedLength = k;
    }
    // A string that starts with NUL keeps its bytes and gains a further NUL.
    while (storedLength > capacity - 1)
        grow();
    data[storedLength] = 0;
    ++storedLength;
}

// Gives a string without a block its first two bytes, otherwise doubles the block and keeps the
// contents and storedLength.
void GrowString::grow()
{
    if (!data || capacity <= 0) {
        delete[] data;
        data = new char[2];
        capacity = 2;
        storedLength = 0;
        return;
    }
    // Doubling a larger capacity would overflow the int.
    if (capacity > kMaxGrowStringCapacity / 2)
        throw std::bad_alloc();
    char* block = new char[static_cast<size_t>(capacity) * 2];
    std::memcpy(block, data, static_cast<size_t>(capacity));
    delete[] data;
    data = block;
    capacity *= 2;
}

// Discards the text and leaves n uninitialised bytes. The caller writes them, sets storedLength
// and calls terminate.
void GrowString::reset(int n)
{
    if (n < 0)
        n = 0;
    delete[] data;
    data = new char[static_cast<size_t>(n)];
    capacity = n;
    storedLength = 0;
}

// Shifts the tail up by one, closing NUL included. It does not call terminate, so replaceAll can
// insert many bytes and close the string once.
void GrowString::insertAt(int pos, char c)
{
    if (pos < 0)
        return;
    while (capacity <= pos)
        grow();
    while (storedLength >= capacity - 1)
        grow();
    if (pos < storedLength)
        std::memmove(data + pos + 1, data + pos, static_cast<size_t>(storedLength - pos));
    data[pos] = c;
    ++storedLength;
}

// Removing the closing NUL itself changes nothing visible, since terminate puts it back.
void GrowString::removeAt(int i)
{
    if (i < 0 || i >= storedLength)
        return;
    std::memmove(data + i, data + i + 1, static_cast<size_t>(storedLength - i - 1));
    --storedLength;
    terminate();
}

const char* GrowString::c_str() const
{
    return storedLength > 0 ? data : emptyText;
}

// Scans for the first NUL on each call, so loops here take the length once beforehand. Bytes with
// no NUL yet count in full.
int GrowString::length() const
{
    if (storedLength <= 0)
        return 0;
    const char* nul = static_cast<const char*>(std::memchr(data, 0, static_cast<size_t>(storedLength)));
    return nul ? static_cast<int>(nul - data) : storedLength;
}

double GrowString::toDouble() const
{
    return parseDoubleC(c_str());
}

char16_t* GrowString::toWide() const
{
    return TSString(c_str()).toWide();
}

// A string without a block equals one that starts with NUL. Otherwise the stored bytes must match
// with their NUL, so both sides need to be terminated.
bool GrowString::operator==(const GrowString& other) const
{
    const bool thisEmpty = storedLength <= 0 || data[0] == 0;
    const bool otherEmpty = other.storedLength <= 0 || other.data[0] == 0;
    if (thisEmpty && otherEmpty)
        return true;
    return storedLength == other.storedLength
        && std::memcmp(data, other.data, static_cast<size_t>(storedLength)) == 0;
}

// An empty pattern is not found, rather than matching at 0.
int GrowString::find(const GrowString& pattern) const
{
    const int n = length();
    const int m = pattern.length();
    if (n == 0 || m == 0 || m > n)
        return -1;
    const char* text = c_str();
    const char* p = pattern.c_str();
    for (int i = 0; i + m <= n; ++i)
        if (std::memcmp(text + i, p, static_cast<size_t>(m)) == 0)
            return i;
    return -1;
}

namespace {

// A copy of s without its terminating NUL, ready for characters to be appended.
GrowString openCopy(const GrowString& s)
{
    GrowString r(nullptr);
    r.copyFrom(s);
    if (r.storedLength > 0 && r.data[r.storedLength - 1] == 0)
        --r.storedLength;
    return r;
}

// Works on a copy, so text may point into s. For "abc" + "de" the copy has 4 bytes: 'd' takes the
// place of the NUL, 'e' doubles the block to 8, and terminate ends at storedLength 6.
GrowString appended(const GrowString& s, const char* text, int n)
{
    GrowString r = openCopy(s);
    for (int i = 0; i < n; ++i) {
        while (r.storedLength >= r.capacity)
            r.grow();
        r.data[r.storedLength++] = text[i];
    }
    r.terminate();
    return r;
}

} // namespace

GrowString GrowString::operator+(const char* text) const
{
    return appended(*this, text, text ? checkedLength(std::strlen(text)) : 0);
}

GrowString GrowString::operator+(int value) const
{
    char buffer[16];
    const int n = formatC(buffer, sizeof buffer, "%i", value);
    return appended(*this, buffer, n);
}

GrowString GrowString::operator+(const GrowString& other) const
{
    return appended(*this, other.c_str(), other.length());
}

// The joined string is complete before this one is replaced, so text may be this string's own.
// Each call copies the whole text again.
GrowString& GrowString::operator+=(const char* text)
{
    return *this = *this + text;
}

GrowString& GrowString::operator+=(const GrowString& other)
{
    return *this = *this + other;
}

// Both ends are included and may come in either order: (1, 3) and (3, 1) of "abcde" give "bcd". An
// end outside the stored bytes gives an empty string, not a shorter piece.
GrowString GrowString::substring(int a, int b) const
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    if (lo < 0 || hi >= storedLength)
        return GrowString();
    return fromBytes(data + lo, hi - lo + 1);
}

GrowString GrowString::replaceAll(GrowString pattern, GrowString replacement) const
{
    GrowString r(nullptr);
    r.copyFrom(*this);
    const int m = pattern.length();
    const int k = replacement.length();
    // An empty pattern would match everywhere; it leaves the text as it is.
    if (m > 0) {
        const char* p = pattern.c_str();
        const char* rep = replacement.c_str();
        int i = 0;
        while (i < r.storedLength) {
            if (i + m <= r.storedLength && std::memcmp(r.data + i, p, static_cast<size_t>(m)) == 0) {
                // Replacing "--" by "+" in "x--y" matches at 1, moves 'y' and the NUL down by 2,
                // then inserts '+', giving "x+y".
                std::memmove(r.data + i, r.data + i + m, static_cast<size_t>(r.storedLength - i - m));
                r.storedLength -= m;
                for (int j = 0; j < k; ++j)
                    r.insertAt(i + j, rep[j]);
                // Stepping over the replacement keeps it from being searched again; otherwise "a"
                // replaced by "aa" would never end.
                i += k;
            } else {
                ++i;
            }
        }
    }
    r.terminate();
    return r;
}

// Cuts the first token off the front and keeps what follows as the new text. Text of separators
// alone becomes empty and gives an empty token.
GrowString GrowString::takeToken(bool stripQuotes)
{
    const char* text = c_str();
    const int n = length();
    int start = 0;
    while (start < n && isTokenSpace(text[start]))
        ++start;
    if (start == n) {
        *this = GrowString();
        return GrowString();
    }
    int end = start;
    int quotes = 0;
    // A separator ends the token only after an even number of quotes, so "a b" in quotes stays
    // whole and an unclosed quote runs to the end of the text.
    while (end < n && !(isTokenSpace(text[end]) && quotes % 2 == 0)) {
        if (text[end] == '"')
            ++quotes;
        ++end;
    }
    const char* first = text + start;
    int tokenLength = end - start;
    // A bare pair of quotes is only 2 long and keeps them, so it differs from the empty result
    // that means no token was left.
    if (stripQuotes && tokenLength > 2 && first[0] == '"' && first[tokenLength - 1] == '"') {
        ++first;
        tokenLength -= 2;
    }
    // Both pieces are copied out before the assignment below, which frees the buffer that text and
    // first point into. One separator is dropped; further ones are skipped by the next call.
    GrowString token = fromBytes(first, tokenLength);
    GrowString rest = end < n ? fromBytes(text + end + 1, n - end - 1) : GrowString();
    *this = rest;
    return token;
}

// The last dot counts, so "a.tar.gz" gives "gz"; no dot, or a dot at the end, gives an empty
// string.
GrowString GrowString::fileExtension() const
{
    const int p = lastIndexOf(*this, '.');
    if (p < 0)
        return GrowString();
    return fromBytes(c_str() + p + 1, length() - p - 1);
}

// A dot in first place does not start an extension, so ".cfg" stays whole. For "a.txt" the dot is
// at 1 and substring(0, 0) gives "a".
GrowString GrowString::withoutExtension() const
{
    const int p = lastIndexOf(*this, '.');
    if (p <= 0)
        return *this;
    return substring(0, p - 1);
}

// Backslashes count as folder separators too, and a path ending in one gives an empty name.
GrowString GrowString::fileName() const
{
    const GrowString path = replaceAll("\\", "/");
    const int q = lastIndexOf(path, '/');
    if (q < 0)
        return path;
    return fromBytes(path.c_str() + q + 1, path.length() - q - 1);
}

GrowString GrowString::directory() const
{
    const GrowString path = replaceAll("\\", "/");
    const int q = lastIndexOf(path, '/');
    // A dot after the last slash marks a file name, which is cut off: "presets/a.tsb" gives
    // "presets/". In "v1.2/cinema" the dot comes earlier, so the whole path is a folder and gains
    // a slash.
    if (q >= 0 && lastIndexOf(path, '.') > q)
        return fromBytes(path.c_str(), q + 1);
    const int n = path.length();
    if (n > 0 && path.c_str()[n - 1] == '/')
        return path;
    return path + "/";
}

// Splits at the first '=', as valueAfterEquals does: "a=b=c" gives key "a" and value "b=c".
// Without one the whole text is the key and the value is empty.
GrowString GrowString::keyBeforeEquals() const
{
    const int e = firstIndexOf(*this, '=');
    if (e < 0)
        return *this;
    return fromBytes(c_str(), e);
}

GrowString GrowString::valueAfterEquals() const
{
    const int e = firstIndexOf(*this, '=');
    if (e < 0)
        return GrowString();
    return fromBytes(c_str() + e + 1, length() - e - 1);
}
