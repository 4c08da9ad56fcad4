/*
 * Cuts a text into tokens by moving one pointer forward and returning views into the caller's
 * memory. Nothing is copied, so the text must outlive both the scanner and its tokens.
 */
#include "utilities/tokenscanner.h"

#include "platform/numbertext.h"

#include <cstring>
#include <string>

namespace {

bool isTokenBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

// Null text gives an empty range, and strnlen never reads past size, so no terminator is needed.
TokenScanner::TokenScanner(const char* text, std::size_t size)
    : at(text)
    , end(text + (text ? strnlen(text, size) : 0))
{
}

TokenScanner::TokenScanner(const GrowString& text)
    : TokenScanner(text.c_str(), static_cast<std::size_t>(text.length()))
{
}

std::string_view TokenScanner::take()
{
    while (at < end && isTokenBlank(*at))
        ++at;
    const char* first = at;
    int quotes = 0;
    // A blank ends the token only after an even number of quotes: "b c" in quotes stays one token,
    // quotes included, and an unclosed quote runs to the end.
    while (at < end && !(isTokenBlank(*at) && quotes % 2 == 0)) {
        if (*at == '"')
            ++quotes;
        ++at;
    }
    const std::string_view token(first, static_cast<std::size_t>(at - first));
    if (at < end)
        ++at; // the one blank that ended the token
    return token;
}

bool TokenScanner::next(double& number)
{
    while (!atEnd()) {
        const std::string_view token = take();
        // Trailing blanks can leave atEnd false and still yield an empty token, which must not
        // count as a number.
        if (!token.empty()) {
            number = numberOf(token);
            return true;
        }
    }
    return false;
}

double TokenScanner::numberOf(std::string_view token)
{
    // The view has no terminator, so the parser gets a copy that does.
    return parseDoubleC(std::string(token).c_str());
}
