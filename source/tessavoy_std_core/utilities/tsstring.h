#pragma once

// TSString: the standard string with the path and text operations the interface and
// the file services use. It adds no fields, so it converts freely to and from
// std::string. Text is UTF-8; positions are byte indices and a missing position is
// npos. Case folding is ASCII only, whatever the process locale.
//
// The path operations take the backslash and the slash as separators and search the
// whole text, so a dot in a folder name counts like one in the last component.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TSString : public std::string
{
public:
    using std::string::string;
    TSString() = default;
    TSString(const std::string& text) : std::string(text) {}
    TSString(std::string&& text) : std::string(std::move(text)) {}

    // A GrowString of the text up to its first NUL.
    operator GrowString() const { return GrowString(c_str()); }

    // New values; this one is unchanged.
    TSString replaceAll(const std::string& pattern, const std::string& replacement) const;
    TSString fileExtension() const; // after the last "."; empty when none or it is the last byte
    TSString fileName() const;      // after the last separator; the whole text when none or it ends the text
    TSString directory() const;     // slashes only, ending in a slash; empty for the empty text
    TSString toLower() const;
    size_type lastIndexOf(char c) const;
    bool equalsIgnoreCase(const std::string& other) const;
    std::u32string toUtf32() const; // malformed sequences become U+FFFD
    char16_t* toWide() const;        // NUL-terminated, allocated with new[]; the caller deletes it

    // These change the string.
    void toForwardSlashes();
    void stripTrailingZeros(); // "1.500000" -> "1.5", "2.000000" -> "2"
    void ensureExtension(const std::string& extension); // extension without its dot
    // Removes the first token (blank-separated, double quotes group) and returns it with
    // its quotes; the blank that ended it stays at the front of the rest.
    TSString takeToken();

    // Files at this path.
    // True for an existing entry that is not a folder; then stores its modification
    // time in seconds since 1970 when asked. Text that is not UTF-8 gives false.
    bool fileExists(std::int64_t* modificationTime = nullptr) const;
    // Null when it cannot be opened; a mode that reads opens regular files only
    // (openRegularFileStream), with the failure reason set.
    std::FILE* openFile(const char* mode) const;
};

TSString replaceAllIn(const std::string& text, const std::string& pattern, const std::string& replacement);

TSString utf32ToUtf8(const std::u32string& text); // surrogates and values above U+10FFFF become U+FFFD
TSString toUtf8(const char16_t* text);            // unpaired surrogates become U+FFFD; null gives ""

// True when the text is well-formed UTF-8.
bool isValidUtf8(const std::string& text);

GrowArray<GrowString> toGrowStringArray(const std::vector<TSString>& texts);
std::vector<TSString> toStringVector(const GrowArray<GrowString>& texts);
