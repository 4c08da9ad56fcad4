#pragma once

// The edit requests a host video editor writes, one a line, on the standard input of a
// program started in plug-in mode:
//
//     pluginrequestedit -filter "/clips/a b.tlf" -image /clips/frame.jpg -id 7
//
// The first token must be "pluginrequestedit"; "-filter", "-image" and "-id" each take
// the next token as their value, the first occurrence counting, in any order. Tokens
// are blank separated with double quotes grouping, and a token of more than two
// characters that begins and ends with a quote loses those quotes.
//
// The line is outside input. A line holding a NUL byte or text that is not UTF-8 is no
// request at all (its paths could not be handed on faithfully), and an id that could
// not be echoed back on one answer line (too long, or holding a control character) is
// not taken.

#include "utilities/growstring.h"

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kMaxPluginRequestId = 256;

struct PluginRequest
{
    bool hasFilter = false; // "-filter" followed by a value
    GrowString filter;
    bool hasImage = false;
    GrowString image;
    bool hasId = false;
    GrowString id;
};

// True when the line is a request; the request then holds its parts.
bool parsePluginRequest(std::string_view line, PluginRequest& request);

// The line as it may be echoed on one output line: control characters and DEL as
// "\xNN" and the backslash as "\\", everything else as it is.
std::string escapedForEcho(std::string_view line);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);
