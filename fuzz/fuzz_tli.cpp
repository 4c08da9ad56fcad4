// The raw RGBA8 reader on arbitrary bytes, into each kind of image.

#include "media/rawimagefile.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "fuzzscratchfile.h"

#include <cstdint>
#include <string>

// Writes the input once and lets three readers open it by path, so each sees identical bytes. The
// scratch file is static and rewritten for every input; an input that cannot be written is
// skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzScratchFile scratch("tli");
    const std::string& path = scratch.path;
    if (!scratch.write(data, size))
        return 0;
    IntImage image;
    readRawImageFile(path, image);
    FloatImage floats(1, 1, 3);
    readRawFloatImageFile(path, floats);
    ByteImage bytes(1, 1, 4);
    readRawByteImageFile(path, bytes);
    return 0;
}
