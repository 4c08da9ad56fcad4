// The sequential media reader on outside files: the bytes become a temporary file that
// the reader opens and reads through, video and audio in turn, then audio alone.

#include "media/tsmedialoaderwindows.h"
#include "platform/filesystem.h"
#include "utilities/intimage.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    std::freopen("/dev/null", "w", stdout); // the reader's diagnostics
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = userTempFolder();
    const std::string path = createUniqueFile(folder + "/tl-fuzz-media-", ".bin");
    if (path.empty())
        return 0;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        static TSMediaLoaderWindows* loader = new TSMediaLoaderWindows(); // kept: one open per input
        loader->setSkipVideo(false);
        if (loader->open(path)) {
            IntImage image;
            VideoLoaderSaverTime time;
            std::vector<int> scratch;
            for (int i = 0; i < 4 && loader->readVideoFrameSkippingAudio(image, time, scratch) == kMediaDelivered; ++i) {
            }
            loader->setSkipVideo(true);
            for (int i = 0; i < 8 && loader->readAudio(scratch, time) == kMediaDelivered; ++i) {
            }
            loader->close();
        }
    }
    std::remove(path.c_str());
    return 0;
}
