// Base64 text reaches decodeBase64 from documents and embedded data. Besides staying
// inside its buffers, the decoder must append exactly the bytes of the valid prefix
// (up to "=" or the first foreign character): its whole groups of four must encode back
// to the same characters, and a partial group gives one byte less than its characters.

#include "filters/utility/tscolormanager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeWholeGroups(const uint8_t* bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i + 3 <= count; i += 3) {
        const unsigned group = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(group >> shift) & 63];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> out = {0xAB}; // decoding appends
    const bool valid = decodeBase64(text, out);
    if (out.empty() || out[0] != 0xAB)
        std::abort();

    size_t prefix = 0;
    while (prefix < size && text[prefix] != '=' && kAlphabet.find(text[prefix]) != std::string::npos)
        ++prefix;
    const bool expectValid = prefix == size || text[prefix] == '=';
    const size_t whole = prefix / 4;
    const size_t expectBytes = whole * 3 + (prefix % 4 > 1 ? prefix % 4 - 1 : 0);
    if (valid != expectValid || out.size() != 1 + expectBytes)
        std::abort();
    if (encodeWholeGroups(out.data() + 1, whole * 3) != text.substr(0, whole * 4))
        std::abort();
    return 0;
}
