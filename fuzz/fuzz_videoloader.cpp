// Container demuxing and decoding of outside files: the bytes become a temporary file
// that the FFmpeg loader opens, reads, seeks in and reads again.

#include "media/videoloaderwindows.h"
#include "platform/filesystem.h"
#include "utilities/floatimage.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = userTempFolder();
    const std::string path = createUniqueFile(folder + "/tl-fuzz-video-", ".bin");
    if (path.empty())
        return 0;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        static VideoLoaderWindows* loader = new VideoLoaderWindows(); // kept: one open per input
        if (loader->open(path.c_str())) {
            FloatImage image(4, 4, 3);
            GrowArray<int> audio;
            VideoLoaderSaverTime time;
            for (int i = 0; i < 6 && loader->readFrame(image, &audio, &time) <= kVideoReadVideo; ++i) {
            }
            loader->seekToFraction(0.5f, true, true);
            for (int i = 0; i < 2 && loader->readVideoFrame(image, &time) == kVideoReadVideo; ++i) {
            }
            loader->readAudio(audio, &time);
        }
    }
    std::remove(path.c_str());
    return 0;
}
