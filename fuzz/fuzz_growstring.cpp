// Arbitrary bytes as a text: the plug-in request reader splits standard input with
// takeToken, and file names and key=value lines go through the path and key operations.

#include "utilities/growstring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Takes every token in one mode; each call must shorten the text or empty it.
void walkTokens(const GrowString& input, bool stripQuotes)
{
    GrowString rest(input);
    for (;;) {
        const int before = rest.length();
        const GrowString token = rest.takeToken(stripQuotes);
        if (rest.length() >= before && before > 0)
            __builtin_trap();
        if (token.length() == 0 && rest.length() == 0)
            break;
        token.fileExtension();
        token.keyBeforeEquals();
        token.valueAfterEquals();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The operations are quadratic by design; real texts are names, paths and lines.
    if (size > 4096)
        return 0;
    // The bytes as stored content, embedded NULs included, as a reader leaves them.
    GrowString text;
    text.reset(static_cast<int>(size));
    if (size > 0)
        std::memcpy(text.data, bytes, size);
    text.storedLength = static_cast<int>(size);
    text.terminate();

    walkTokens(text, false);
    walkTokens(text, true);

    text.fileExtension();
    text.withoutExtension();
    text.fileName();
    text.directory();
    text.keyBeforeEquals();
    text.valueAfterEquals();
    text.replaceAll("_", " ");
    text.replaceAll("ab", "x");
    const GrowString half = text.substring(0, text.length() / 2);
    text.replaceAll(half, "<>");
    text.find(half);
    (text + half).length();
    text.removeAt(text.length() / 2);
    text.insertAt(text.length() / 2, '"');
    return 0;
}
