// The raw RGBA8 reader on arbitrary bytes, into each kind of image.

#include "media/rawimagefile.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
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

std::string scratchFile()
{
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/fuzz-tli-XXXXXX.tli";
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        std::abort();
    close(fd);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile scratch{scratchFile()};
    const std::string& path = scratch.path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    IntImage image;
    readRawImageFile(path, image);
    FloatImage floats(1, 1, 3);
    readRawFloatImageFile(path, floats);
    ByteImage bytes(1, 1, 4);
    readRawByteImageFile(path, bytes);
    return 0;
}
