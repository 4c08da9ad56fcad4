// The codec layer's HEIF and camera-raw decoders on arbitrary bytes: the same bytes
// as a ".heic" file (chosen by content) and as a ".dng" file (LibRaw first, by name),
// decoded whole with their metadata and colour contexts.

#include "platform/imagecodecs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Removed at exit, so runs leave nothing behind.
struct ScratchFile
{
    std::string path;
    ~ScratchFile() { unlink(path.c_str()); }
};

std::string scratchFile(const char* extension)
{
    const char* base = std::getenv("TMPDIR");
    const std::string suffix = std::string(".") + extension;
    std::string path = std::string(base && *base ? base : "/tmp") + "/fuzz-heifraw-XXXXXX" + suffix;
    const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        std::abort();
    close(fd);
    return path;
}

// Pictures are small in a fuzz run; larger claims are decoded only up to the header.
constexpr std::size_t kMaxDecodedPixels = std::size_t(1) << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile files[] = { { scratchFile("heic") }, { scratchFile("dng") } };
    for (const ScratchFile& file : files) {
        std::FILE* f = std::fopen(file.path.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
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
