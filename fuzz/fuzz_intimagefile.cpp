// loadIntImageFile on arbitrary bytes under each extension it knows: the codecs are
// chosen by content, the raw format by name, and the metadata is read as well.

#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/intimage.h"

#include "fuzzscratchfile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzScratchFile files[] = {FuzzScratchFile("jpg"), FuzzScratchFile("png"), FuzzScratchFile("tif"),
                                            FuzzScratchFile("tli")};
    for (const FuzzScratchFile& file : files) {
        const std::string& path = file.path;
        if (!file.write(data, size))
            return 0;
        IntImage image;
        MediaInfo info;
        std::string message;
        loadIntImageFile(path, image, false, &info, &message);
        info.freeProperties();
    }
    return 0;
}
