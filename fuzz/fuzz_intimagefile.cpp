// loadIntImageFile on arbitrary bytes under each extension it knows: the codecs are
// chosen by content, the raw format by name, and the metadata is read as well.

#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/intimage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
    std::string path = std::string(base && *base ? base : "/tmp") + "/fuzz-still-XXXXXX" + suffix;
    const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        std::abort();
    close(fd);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile files[] = {{scratchFile("jpg")}, {scratchFile("png")}, {scratchFile("tif")}, {scratchFile("tli")}};
    for (const ScratchFile& file : files) {
        const std::string& path = file.path;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        IntImage image;
        MediaInfo info;
        std::string message;
        loadIntImageFile(path, image, false, &info, &message);
        info.freeProperties();
    }
    return 0;
}
