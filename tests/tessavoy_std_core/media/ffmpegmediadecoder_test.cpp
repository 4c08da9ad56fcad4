#include "media/ffmpegmediadecoder.h"

#include "media/tsmedialoaderwindows.h"
#include "media/videoloaderwindows.h"
#include "media/videosaverwindows.h"
#include "platform/failurereason.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "tessavoy_std_core/testsupport.h"
#include "videotestfolder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Side by side, each a band of kBand columns over the whole height.
struct Patch
{
    const char* name;
    float rgb[3];
};
const Patch kPatches[] = {
    {"red", {255.0f, 0.0f, 0.0f}},
    {"green", {0.0f, 255.0f, 0.0f}},
    {"blue", {0.0f, 0.0f, 255.0f}},
    {"ochre", {200.0f, 140.0f, 40.0f}},
};
constexpr int kBand = 32;
constexpr int kPatchCount = sizeof(kPatches) / sizeof(kPatches[0]);
constexpr int kWidth = kBand * kPatchCount;
constexpr int kHeight = 64;
// The saver truncates its YUV samples, which costs up to about 4 levels; a wrong
// matrix costs 13 to 41 on these patches.
constexpr float kTolerance = 6.0f;

FloatImage patchFrame()
{
    FloatImage image(kWidth, kHeight, 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                image.row(y)[x * 3 + c] = kPatches[x / kBand].rgb[c];
    return image;
}

// Every channel near the patch's colour over the middle of each band (its edges blur
// in the encoder and in chroma subsampling). read(x, y, c) gives a decoded sample on
// the 0..255 scale.
template <class Read>
void expectPatches(Read read)
{
    for (int p = 0; p < kPatchCount; ++p) {
        SCOPED_TRACE(kPatches[p].name);
        float worst = 0.0f;
        for (int y = 8; y < kHeight - 8; ++y)
            for (int x = p * kBand + 8; x < (p + 1) * kBand - 8; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(read(x, y, c) - kPatches[p].rgb[c]));
        EXPECT_LE(worst, kTolerance);
    }
}

} // namespace

// The savers write BT.601 studio-range YUV; the loaders must read it back with the same
// matrix (tagged in H.264, untagged standard definition in WMV), or colours shift.
TEST(FFmpegMediaDecoderColour, SavedColoursReadBackThroughBothLoaders)
{
    struct Case
    {
        const char* name;
        int codec;
    };
    const Case cases[] = {{"colour.mp4", 1}, {"colour.wmv", 5}};
    av_log_set_level(AV_LOG_ERROR);
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const FloatImage frame = patchFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        VideoSaverWindows saver;
        ASSERT_TRUE(saver.open(path.c_str(), kWidth, kHeight, VideoLoaderSaverTime(25, 1), 0, false, 44100, 1.0f,
            c.codec, nullptr));
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(saver.writeVideoFrame(frame, VideoLoaderSaverTime(k, 25)));
        ASSERT_TRUE(saver.finish());

        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(path.c_str()));
        FloatImage decoded(1, 1, 3);
        ASSERT_EQ(loader.readVideoFrame(decoded, nullptr), kVideoReadVideo);
        ASSERT_EQ(decoded.width, kWidth);
        ASSERT_EQ(decoded.height, kHeight);
        expectPatches([&](int x, int y, int k) { return decoded.row(y)[x * 3 + k]; });

        TSMediaLoaderWindows media;
        ASSERT_TRUE(media.open(path));
        IntImage picture;
        VideoLoaderSaverTime time;
        ASSERT_EQ(media.readVideoFrame(picture, time), kMediaDelivered);
        ASSERT_EQ(picture.width, kWidth);
        expectPatches([&](int x, int y, int k) {
            std::uint16_t pixel[4];
            picture.pixel16(x, y, pixel);
            return pixel[k] / 257.0f;
        });
    }
}

// The demuxer opens by name: a FIFO would hold it until a writer came, a folder would
// be read as a stream. Both loaders refuse them at once and say why.
TEST(FFmpegMediaDecoderInput, OnlyRegularFilesAreOpened)
{
    const VideoTestFolder folder;
    const testsupport::Fifo fifo(folder.path("pipe.mp4"));
    ASSERT_TRUE(fifo.made);
    std::filesystem::create_directory(folder.path("folder.mov"));
    for (const std::string& path : {fifo.path, folder.path("folder.mov")}) {
        SCOPED_TRACE(path);
        clearFailureReason();
        VideoLoaderWindows loader;
        EXPECT_FALSE(loader.open(path.c_str()));
        EXPECT_EQ(failureReason(), "not a regular file");
        clearFailureReason();
        TSMediaLoaderWindows media;
        EXPECT_FALSE(media.open(path));
        EXPECT_EQ(failureReason(), "not a regular file");
    }
}
