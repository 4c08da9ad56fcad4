// loadIntImageFile on arbitrary bytes under the names that choose its roads: the codecs
// are chosen by content (one of their names stands for all), the raw format by name;
// the metadata is read as well.
//
// A picture the loaders accept may have 2^28 pixels, whose decode takes seconds; what
// one input may cost here is bounded by passing over any input that declares more than
// kFuzzMaxPixels, so that a run tries many inputs. The declared size is read by the
// codecs' own header parsing, which is fuzzed with everything else.

#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "platform/imagecodecs.h"
#include "utilities/intimage.h"

#include "fuzzscratchfile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t(1) << 16;

// The raw format's header: a 12-byte signature, then width and height, little-endian.
bool rawSizeFits(const std::uint8_t* data, std::size_t size)
{
    if (size < 20)
        return true;
    const auto word = [&](std::size_t at) {
        return std::uint64_t(data[at]) | std::uint64_t(data[at + 1]) << 8 | std::uint64_t(data[at + 2]) << 16 |
               std::uint64_t(data[at + 3]) << 24;
    };
    return word(12) * word(16) <= kFuzzMaxPixels;
}

bool codecSizeFits(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<ImageDecoder> decoder = createDecoderFromMemory(std::vector<std::uint8_t>(data, data + size));
    return !decoder || std::uint64_t(decoder->width()) * std::uint64_t(decoder->height()) <= kFuzzMaxPixels;
}

void load(const FuzzScratchFile& file, const std::uint8_t* data, std::size_t size)
{
    if (!file.write(data, size))
        return;
    IntImage image;
    MediaInfo info;
    std::string message;
    loadIntImageFile(file.path, image, false, &info, &message);
    info.freeProperties();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzScratchFile codecs("jpg");
    static const FuzzScratchFile raw("tli");
    if (codecSizeFits(data, size))
        load(codecs, data, size);
    if (rawSizeFits(data, size))
        load(raw, data, size);
    return 0;
}
