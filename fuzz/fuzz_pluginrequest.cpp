// Request lines come from the plug-in host over standard input. Any bytes must parse
// without fault; what is taken must be valid UTF-8 without NUL, an id must be short
// and printable, and the echo must hold no control character.

#include "utilities/pluginrequest.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void checkText(const GrowString& text)
{
    const std::string_view view(text.c_str(), static_cast<std::size_t>(text.length()));
    if (!isValidUtf8(view))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(bytes), size);
    PluginRequest request;
    if (parsePluginRequest(line, request)) {
        if (line.find('\0') != std::string_view::npos)
            __builtin_trap();
        checkText(request.filter);
        checkText(request.image);
        if (request.hasId) {
            if (static_cast<std::size_t>(request.id.length()) > kMaxPluginRequestId)
                __builtin_trap();
            for (const char* c = request.id.c_str(); *c; ++c)
                if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
                    __builtin_trap();
        }
    } else if (request.hasFilter || request.hasImage || request.hasId) {
        __builtin_trap();
    }
    for (const char c : escapedForEcho(line))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            __builtin_trap();
    return 0;
}
