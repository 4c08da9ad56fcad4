// The codec layer's HEIF and camera-raw decoders on arbitrary bytes: the same bytes
// as a ".heic" file (chosen by content) and as a ".dng" file (LibRaw first, by name),
// decoded whole with their metadata and colour contexts.

#include "platform/imagecodecs.h"

#include "fuzzscratchfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Pictures are small in a fuzz run; larger claims are decoded only up to the header.
constexpr std::size_t kMaxDecodedPixels = std::size_t(1) << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzScratchFile files[] = {FuzzScratchFile("heic"), FuzzScratchFile("dng")};
    for (const FuzzScratchFile& file : files) {
        if (!file.write(data, size))
            return 0;
        const std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(file.path);
        if (!decoder)
            continue;
        const std::size_t pixels = static_cast<std::size_t>(decoder->width()) * decoder->height();
        if (pixels <= kMaxDecodedPixels) {
            std::vector<std::uint16_t> buffer(pixels * 4);
            decoder->copyPixels(buffer.data(), static_cast<std::size_t>(decoder->width()) * 8);
        }
        decoder->colorContexts();
        if (const MetadataQueryReader* reader = decoder->metadataQueryReader()) {
            PropValue value;
            reader->getMetadataByName("System.Photo.Orientation", value);
        }
    }
    return 0;
}
