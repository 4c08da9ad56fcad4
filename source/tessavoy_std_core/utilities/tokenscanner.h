#pragma once

// TokenScanner: the tokens of a text exactly as successive GrowString::takeToken(false)
// calls cut them (blank separated, double quotes group), in one pass. takeToken copies
// the rest of the text for every token, which makes a long list in a hostile file
// quadratic; every reader of token lists goes through this instead.

#include "utilities/growstring.h"

#include <cstddef>
#include <string_view>

class TokenScanner
{
public:
    // The text up to its first NUL, as a GrowString holds it.
    TokenScanner(const char* text, std::size_t size);
    explicit TokenScanner(const GrowString& text);

    // Whether the rest of the text is empty, as takeToken leaves the string.
    bool atEnd() const { return at == end; }

    // The next token, as takeToken(false) returns it: the empty token when only blanks
    // are left (the rest is then empty) or at the end.
    std::string_view take();

    // The next token that is not empty, read with strtod (anything else reads as 0);
    // false when none is left.
    bool next(double& number);

    // A token read as a number.
    static double numberOf(std::string_view token);

private:
    const char* at;
    const char* end;
};
