/*
 * Tests the video saver from its formulas up to whole files. The small tests check bit rate,
 * key-frame spacing and the conversion of float pixels to YUY2 and 4:2:0; the others write a clip
 * through open, writeVideoFrame, writeAudio and finish, then read it back with the loader or a
 * probe. Clip pictures are mostly flat greys that depend on the frame number, and sound is a tone
 * that depends on the sample number, so content can be checked after lossy encoding. Each test
 * that writes files has its own folder, whose entries also show whether anything was left beside
 * the target.
 */
#include "media/videosaverwindows.h"

#include "media/videoloaderwindows.h"
#include "platform/failurereason.h"
#include "tessavoy_std_core/testsupport.h"
#include "mediaprobe.h"
#include "utilities/floatimage.h"
#include "videotestfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frame k of the test clips is a flat grey of this level.
float frameGrey(int k)
{
    // Steps of 15 that wrap at 220 keep the level within 20..235: frame 12 gives 200, frame 15
    // gives 20 + 225 % 220 = 25. The levels repeat after 44 frames.
    return static_cast<float>(20 + (k * 15) % 220);
}

void fillGrey(FloatImage& image, float grey)
{
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = grey;
}

// A 440 Hz tone at half scale, as 16-bit stereo bit patterns.
void appendTone(GrowArray<int>& samples, std::int64_t first, int count, int rate)
{
    for (int i = 0; i < count; ++i) {
        // The phase comes from the absolute sample number first + i, so chunks written one after
        // another join into one unbroken wave.
        const double t = static_cast<double>(first + i) / rate;
        const auto s = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * t)));
        samples.append(static_cast<std::uint16_t>(s));
        samples.append(static_cast<std::uint16_t>(s));
    }
}

// Writes frames at {k * 1001, 30000} and, with a rate, the tone in chunks with their
// own times, as the render loop does.
bool writeClip(VideoSaverWindows& saver, const std::string& path, int width, int height, int frames, int codec,
    int audioRate, int chunk = 1024)
{
    // The frame rate is passed as value over timescale, 30000 / 1001, the other way up from the
    // frame times. An audio rate of 0 opens the file without sound.
    if (!saver.open(path.c_str(), width, height, VideoLoaderSaverTime(30000, 1001), 0, audioRate > 0, audioRate, 1.0f,
            codec, nullptr))
        return false;
    FloatImage image(width, height, 3);
    // 64-bit arithmetic, because 1800 frames at 48000 already give a product of about 86 billion.
    // 12 frames give 19219 samples, the fraction dropped.
    const std::int64_t totalSamples = audioRate > 0 ? std::int64_t(frames) * 1001 * audioRate / 30000 : 0;
    std::int64_t written = 0;
    for (int k = 0; k < frames; ++k) {
        fillGrey(image, frameGrey(k));
        if (!saver.writeVideoFrame(image, VideoLoaderSaverTime(std::int64_t(k) * 1001, 30000)))
            return false;
        // Audio up to the end of this frame.
        const std::int64_t until = std::min(totalSamples, std::int64_t(k + 1) * 1001 * audioRate / 30000);
        // Whole chunks go out only while they fit before the end of the frame; the last frame also
        // takes the remainder. At 48000 frame 0 ends at sample 1601, room for one chunk of 1024,
        // and frame 1 ends at 3203, room for two more. Without sound until stays 0 and the loop
        // does not run.
        while (written + chunk <= until || (k == frames - 1 && written < until)) {
            GrowArray<int> samples;
            const int n = static_cast<int>(std::min<std::int64_t>(chunk, until - written));
            appendTone(samples, written, n, audioRate);
            if (!saver.writeAudio(samples, VideoLoaderSaverTime(written, audioRate)))
                return false;
            written += n;
        }
    }
    return saver.finish();
}

// Directory order is unspecified, so the callers compare with at most one expected name.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(VideoSaverFormulas, BitRateAndGroupOfPictures)
{
    struct Case
    {
        int width, height;
        float fps, quality;
        std::uint32_t bitRate;
        int gop;
    };
    // Quality 1 gives ten times the pixel count, 1920 * 1080 * 10 = 20736000, and a group of 7 at
    // both frame rates. Quality 0.5 gives about 3.73 times the pixels, well under the midpoint of
    // 5.15, so the curve between the ends is not a straight line.
    const Case cases[] = {
        {1920, 1080, 30.0f, 1.0f, 20736000u, 7},
        {1920, 1080, 30.0f, 0.5f, 7733424u, 41},
        {1920, 1080, 30.0f, 0.0f, 622080u, 60}, // 0.3 x the pixels, twice the frame rate
        {1920, 1080, 29.0f, 1.0f, 20736000u, 7},
        {1920, 1080, 29.0f, 0.5f, 7733424u, 39},
        {1920, 1080, 29.0f, 0.0f, 622080u, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, quality " << c.quality);
        EXPECT_EQ(videoMeanBitRate(c.width, c.height, c.quality), c.bitRate);
        EXPECT_EQ(videoGopSize(c.fps, c.quality), c.gop);
    }
}

TEST(VideoSaverFormulas, BufferOfFullHdFrame)
{
    EXPECT_EQ(yuy2RowBytes(1920), 3840u);
    EXPECT_EQ(yuy2FrameBytes(1920, 1080), 4147200u);
    EXPECT_EQ(yuy2RowBytes(641), 1280u); // the odd column has no pair
}

TEST(VideoSaverFormulas, FramesPerSecondIsTheIntegerQuotient)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    VideoSaverWindows saver;
    ASSERT_TRUE(saver.open(folder.path("rate.mp4").c_str(), 64, 48, VideoLoaderSaverTime(30000, 1001), 0, false,
        44100, 0.5f, 1, nullptr));
    // 30000 / 1001 is 29.97, but the integer quotient 29 is kept, and the group size follows from
    // it: 39 is the table's value for 29 frames per second at quality 0.5.
    EXPECT_EQ(saver.framesPerSecond(), 29.0f);
    EXPECT_EQ(saver.gopSize(), 39);
    EXPECT_EQ(saver.meanBitRate(), videoMeanBitRate(64, 48, 0.5f));
}

TEST(VideoSaverConversion, PairsOfPixelsBecomeYuy2)
{
    struct Case
    {
        const char* what;
        float left[3], right[3];
        // Byte order is luma of the left pixel, U, luma of the right pixel, V. U and V come from
        // the left pixel alone, which is why the red and blue pair has the chroma of red.
        std::uint8_t expected[4];
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, {0, 0, 0}, {16, 128, 16, 128}},
        {"white", {255, 255, 255}, {255, 255, 255}, {235, 128, 235, 128}},
        {"red then blue: chroma of the first", {255, 0, 0}, {0, 0, 255}, {81, 90, 40, 239}},
        {"mid grey", {128, 128, 128}, {128, 128, 128}, {125, 128, 125, 128}},
        {"below 0 stores 0", {-300, -300, -300}, {-1000, 0, 0}, {0, 128, 0, 128}},
        {"above 255 stores 255", {400, 400, 400}, {0, 1000, 0}, {255, 128, 255, 128}},
        {"not a number stores 0", {NAN, NAN, NAN}, {0, 0, 0}, {0, 0, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloatImage image(2, 1, 3);
        for (int k = 0; k < 3; ++k) {
            image.buffer[k] = c.left[k];
            image.buffer[3 + k] = c.right[k];
        }
        // Filled with 1, a value absent from the expected bytes, so a byte that is not written
        // fails the comparison.
        std::uint8_t out[4] = {1, 1, 1, 1};
        floatImageToYuy2(image, 2, 1, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out[k], c.expected[k]) << "byte " << k;
    }
}

TEST(VideoSaverConversion, ImageSmallerThanOutputLeavesBlack)
{
    // A four-channel 3 x 1 white image in a 6 x 2 output: one whole pair, one pair with
    // only its left pixel, the rest black.
    FloatImage image(3, 1, 4);
    fillGrey(image, 255.0f);
    // 6 x 2 pixels take 24 bytes. The filler 7 would show any of them the conversion leaves
    // unwritten; black must be stored as 16, 128 and not assumed.
    std::vector<std::uint8_t> out(yuy2FrameBytes(6, 2), 7);
    floatImageToYuy2(image, 6, 2, out.data());
    const std::vector<std::uint8_t> expected = {235, 128, 235, 128, 235, 128, 16, 128, 16, 128, 16, 128, //
        16, 128, 16, 128, 16, 128, 16, 128, 16, 128, 16, 128};
    EXPECT_EQ(out, expected);
}

// The 4:2:0 picture made straight from the image holds exactly what the YUY2 frame
// averaged over row pairs holds, for fractional samples (some of whose values single
// precision alone would truncate the other way), whole ones, grey and four-channel
// images, images smaller than the frame and samples far outside 0..255.
TEST(VideoSaverConversion, FourTwoZeroPictureHoldsTheYuy2Values)
{
    struct Case
    {
        const char* what;
        int width, height, channels; // of the image
        int frameWidth, frameHeight;
        int kind; // 0 fractional, 1 whole levels, 2 extreme values
    };
    const Case cases[] = {
        {"fractional photo", 600, 400, 3, 600, 400, 0},
        {"whole levels, four channels", 64, 48, 4, 64, 48, 1},
        {"grey, odd image in a larger frame", 37, 21, 1, 42, 26, 0},
        {"odd frame", 41, 23, 3, 41, 23, 0},
        {"extremes", 32, 8, 3, 32, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloatImage image(c.width, c.height, c.channels);
        std::uint32_t state = 99;
        const float extremes[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3000.0f, -2000.0f, 255.0f, 0.0f, -0.0f};
        for (std::size_t i = 0; i < image.sampleCount(); ++i) {
            // The unsigned arithmetic wraps at 32 bits. The picks below use the high bits, since
            // the low bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            if (c.kind == 0)
                image.buffer[i] = static_cast<float>(state >> 8) / static_cast<float>(1 << 24) * 255.0f;
            else if (c.kind == 1)
                image.buffer[i] = static_cast<float>(state >> 24);
            else
                image.buffer[i] = extremes[(state >> 16) % 10];
        }
        if (c.kind == 0 && c.channels == 3) {
            // Pixels whose Y, U or V single precision alone truncates one level off.
            const float close[][3] = {{14.549921f, 164.34874f, 188.050018f}, {214.904297f, 141.964005f, 53.2625771f},
                                      {185.087372f, 40.5756989f, 40.6366158f}, {135.254898f, 64.78228f, 200.15799f},
                                      {136.028976f, 20.2136688f, 248.324493f}, {179.865372f, 78.4981766f, 244.790512f},
                                      {60.7476006f, 53.0047226f, 44.5417862f}, {247.44606f, 156.584732f, 197.26268f},
                                      {187.781311f, 10.7124462f, 77.3778f}};
            // Six floats are two pixels, so each of these colours lands on the left pixel of a
            // pair, the one whose chroma is used. j % 2 spreads them over both rows that are
            // averaged.
            for (int j = 0; j < 9; ++j)
                std::copy(close[j], close[j] + 3, image.row(j % 2) + 6 * j);
        }
        std::vector<std::uint8_t> yuy2(yuy2FrameBytes(c.frameWidth, c.frameHeight));
        floatImageToYuy2(image, c.frameWidth, c.frameHeight, yuy2.data());

        // Clearing the lowest bit rounds down to even sizes: the 41 x 23 frame is compared over 40
        // x 22.
        const int w = c.frameWidth & ~1, h = c.frameHeight & ~1;
        std::vector<std::uint8_t> y(w * h + 7), u(w / 2 * (h / 2) + 5), v(w / 2 * (h / 2) + 3);
        MediaSinkPicture picture;
        picture.y = y.data();
        picture.u = u.data();
        picture.v = v.data();
        picture.yStride = w;
        picture.uStride = w / 2;
        picture.vStride = w / 2;
        picture.width = w;
        picture.height = h;
        floatImageToYuv420(image, picture);

        const std::size_t rowBytes = yuy2RowBytes(c.frameWidth);
        // Mismatches are counted and asserted once, because the largest case alone has 240000 luma
        // values.
        int wrong = 0;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                wrong += y[r * w + x] != yuy2[rowBytes * r + 2 * x];
        for (int r = 0; r < h / 2; ++r)
            for (int i = 0; i < w / 2; ++i) {
                // Four bytes hold one pair, so a points at pair i of the upper row and b at the
                // same pair one row down. Offsets 1 and 3 are U and V. The added 1 rounds halves
                // up: 100 and 101 average to 101.
                const std::uint8_t* a = yuy2.data() + rowBytes * (2 * r) + 4 * i;
                const std::uint8_t* b = a + rowBytes;
                wrong += u[r * (w / 2) + i] != ((a[1] + b[1] + 1) >> 1);
                wrong += v[r * (w / 2) + i] != ((a[3] + b[3] + 1) >> 1);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A flat grey through every stage of a saved clip read back: the saver's studio-range
// luma (truncated, so up to one luma step, 1.16 levels, is lost there and only there),
// the encoder (flat pictures come back exactly), the loader (the luma step back to
// levels without loss of its own).
TEST(VideoSaverGreyLevels, EachStageKeepsWhatTheStageBeforeGave)
{
    struct Level
    {
        float grey;
        int luma; // 0.859 grey + 16, truncated
    };
    const Level levels[] = {{16, 29}, {50, 58}, {100, 101}, {128, 125}, {200, 187}, {235, 217}, {255, 235}};
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const int codec : {5, 1}) {
        for (const Level& level : levels) {
            SCOPED_TRACE(testing::Message() << "codec " << codec << ", grey " << level.grey);
            constexpr int kWidth = 64;
            constexpr int kHeight = 48;
            FloatImage image(kWidth, kHeight, 3);
            fillGrey(image, level.grey);

            // Each chroma plane takes a quarter of the luma size: 3072 + 768 + 768 = 4608 bytes.
            // The planes lie one after another, so the ranges y..u and u..end used below cover
            // luma and both chroma planes.
            std::vector<std::uint8_t> planes(kWidth * kHeight * 3 / 2);
            MediaSinkPicture picture;
            picture.y = planes.data();
            picture.u = picture.y + kWidth * kHeight;
            picture.v = picture.u + kWidth * kHeight / 4;
            picture.yStride = kWidth;
            picture.uStride = picture.vStride = kWidth / 2;
            picture.width = kWidth;
            picture.height = kHeight;
            floatImageToYuv420(image, picture);
            EXPECT_EQ(*std::min_element(picture.y, picture.u), level.luma);
            EXPECT_EQ(*std::max_element(picture.y, picture.u), level.luma);
            EXPECT_EQ(*std::min_element(picture.u, planes.data() + planes.size()), 128);
            EXPECT_EQ(*std::max_element(picture.u, planes.data() + planes.size()), 128);

            const std::string path = folder.path(codec == 5 ? "grey.wmv" : "grey.mp4");
            VideoSaverWindows saver;
            ASSERT_TRUE(saver.open(path.c_str(), kWidth, kHeight, VideoLoaderSaverTime(30000, 1001), 0, false, 44100,
                1.0f, codec, nullptr));
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(saver.writeVideoFrame(image, VideoLoaderSaverTime(std::int64_t(k) * 1001, 30000)));
            ASSERT_TRUE(saver.finish());
            const LumaRange decoded = decodedLuma(path);
            EXPECT_EQ(decoded.frames, 3);
            EXPECT_EQ(decoded.lowest, level.luma);
            EXPECT_EQ(decoded.highest, level.luma);

            // Inverse of the studio-range scale: luma 125 gives 109 * 255 / 219 = 126.92, so grey
            // 128 comes back 1.08 lower.
            const float back = static_cast<float>(level.luma - 16) * 255.0f / 219.0f;
            VideoLoaderWindows loader;
            ASSERT_TRUE(loader.open(path.c_str()));
            FloatImage frame(1, 1, 3);
            int frames = 0;
            while (loader.readVideoFrame(frame, nullptr) == kVideoReadVideo) {
                ++frames;
                const auto [lowest, highest] = std::minmax_element(frame.buffer, frame.buffer + frame.sampleCount());
                EXPECT_NEAR(*lowest, back, 0.01f);
                EXPECT_NEAR(*highest, back, 0.01f);
                // Truncation only darkens: the loss is at most one luma step, 255 / 219 = 1.164,
                // and the result may be brighter only by rounding noise.
                EXPECT_LE(level.grey - *lowest, 1.17f);
                EXPECT_GE(level.grey - *highest, -0.01f);
            }
            EXPECT_EQ(frames, 3);
        }
    }
}

constexpr double kAacFrame = 1024.0 / 44100.0;

// One container to write and what reading it back must show. The instances below fill the fields
// by position, so their order matters. Apart from name and codec, which go to the saver, the
// fields are expectations and tolerances.
struct RoundTripCase
{
    const char* name;
    int codec;
    const char* demuxer;
    const char* brand;
    AVCodecID videoCodec;
    double timeTolerance; // asf counts milliseconds
    // asf has no edit list: the whole file starts late by the AAC encoder's delay, and
    // its audio keeps that delay and the padding of the last AAC frame.
    double startTolerance;
    double audioTolerance;
    float pictureTolerance; // the saver truncates luma: less than one step of 255 / 219 levels
};

// gtest finds this by argument-dependent lookup and prints the clip name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoSaverRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(VideoSaverRoundTrip, FramesTimesAndStreamsReadBack)
{
    const RoundTripCase& c = GetParam();
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path(c.name);
    constexpr int kFrames = 12;
    VideoSaverWindows saver;
    // 48 kHz in, resampled to the saver's 44.1 kHz AAC.
    ASSERT_TRUE(writeClip(saver, path, 64, 48, kFrames, c.codec, 48000));
    EXPECT_EQ(folderEntries(folder.path("")), std::vector<std::string>{c.name}); // nothing left beside it

    const MediaProbe probe = probeMedia(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.demuxer, c.demuxer);
    EXPECT_EQ(probe.brand, c.brand);
    EXPECT_EQ(probe.video.codec, c.videoCodec);
    if (c.videoCodec == AV_CODEC_ID_H264) {
        EXPECT_EQ(probe.video.profile, FF_PROFILE_H264_MAIN);
    }
    EXPECT_EQ(probe.video.format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(probe.video.width, 64);
    EXPECT_EQ(probe.video.height, 48);
    EXPECT_EQ(probe.audio.codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(probe.audio.sampleRate, 44100);
    EXPECT_EQ(probe.audio.channels, 2);
    if (c.videoCodec == AV_CODEC_ID_H264) {
        EXPECT_EQ(probe.video.colorSpace, AVCOL_SPC_SMPTE170M);
        EXPECT_EQ(probe.video.colorRange, AVCOL_RANGE_MPEG);
        EXPECT_EQ(probe.video.primaries, AVCOL_PRI_BT709);
    }

    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(path.c_str()));
    FloatImage frame(1, 1, 3);
    VideoLoaderSaverTime time;
    int k = 0;
    double start = 0.0;
    while (loader.readVideoFrame(frame, &time) == kVideoReadVideo) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        ASSERT_LT(k, kFrames);
        // The first time sets the origin, so a late start is judged once against startTolerance
        // and the spacing of the frames separately against timeTolerance.
        if (k == 0) {
            start = time.seconds();
            EXPECT_GE(start, 0.0);
            EXPECT_LE(start, c.startTolerance);
        }
        EXPECT_NEAR(time.seconds() - start, k * 1001.0 / 30000.0, c.timeTolerance);
        // The largest error over all samples of the frame. A swap with a neighbouring frame, 15
        // levels away, is far beyond the tolerance.
        float worst = 0.0f;
        for (std::size_t i = 0; i < frame.sampleCount(); ++i)
            worst = std::max(worst, std::fabs(frame.buffer[i] - frameGrey(k)));
        EXPECT_LE(worst, c.pictureTolerance);
        ++k;
    }
    EXPECT_EQ(k, kFrames); // the last frame included

    GrowArray<int> audio;
    // Reading the video went past the sound, so the clip is opened again to start from its
    // beginning.
    ASSERT_TRUE(loader.open(path.c_str()));
    std::int64_t loud = 0;
    while (loader.readAudio(audio, nullptr) == kVideoReadAudio) {
    }
    // Casting back to a signed 16-bit value restores the sign. 8000 is just under half of the
    // 16384 peak, which a sine exceeds about two thirds of the time; requiring a quarter leaves
    // room for encoder delay and padding.
    for (int i = 0; i < audio.count; ++i)
        loud += std::abs(static_cast<std::int16_t>(audio[i])) > 8000;
    const double seconds = audio.count / 2 / 44100.0;
    EXPECT_NEAR(seconds, kFrames * 1001.0 / 30000.0, c.audioTolerance);
    EXPECT_GT(loud, audio.count / 4); // the tone, not silence
}

// The mov family must give exact times and start at 0. The wmv case allows one AAC frame plus 1 ms
// at the start, about 24 ms, and two AAC frames, about 46 ms, in the audio length.
INSTANTIATE_TEST_SUITE_P(Containers, VideoSaverRoundTrip,
    testing::Values(
        RoundTripCase{"clip.mp4", 1, "mov,mp4,m4a,3gp,3g2,mj2", "isom", AV_CODEC_ID_H264, 1e-9, 0.0, kAacFrame, 1.17f},
        RoundTripCase{"clip.mov", 1, "mov,mp4,m4a,3gp,3g2,mj2", "qt  ", AV_CODEC_ID_H264, 1e-9, 0.0, kAacFrame, 1.17f},
        RoundTripCase{"clip.m4v", 1, "mov,mp4,m4a,3gp,3g2,mj2", "M4V ", AV_CODEC_ID_H264, 1e-9, 0.0, kAacFrame, 1.17f},
        RoundTripCase{"clip.wmv", 5, "asf", "", AV_CODEC_ID_WMV2, 0.0006, kAacFrame + 0.001, 2 * kAacFrame, 1.17f}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
        // Test names may hold only letters, digits and underscores, so only the extension is used:
        // clip.mp4 becomes mp4. It must differ between cases.
        std::string name = info.param.name;
        return name.substr(name.find('.') + 1);
    });

TEST(VideoSaverTiming, AudioAndVideoAgreeAfterAMinute)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("minute.mp4");
    constexpr int kFrames = 1800; // 60.06 s at 29.97 frames per second
    VideoSaverWindows saver;
    // Chunks of 1152 samples, as an mp3 source gives them.
    ASSERT_TRUE(writeClip(saver, path, 16, 16, kFrames, 1, 48000, 1152));
    const MediaProbe probe = probeMedia(path);
    ASSERT_TRUE(probe.opened);
    const double frame = 1001.0 / 30000.0;
    EXPECT_NEAR(probe.video.seconds, kFrames * frame, 1e-9);
    // A minute at 48000 samples a second in chunks of 1152 makes about 2500 chunks. Losing one
    // sample in each would add up to more than 50 ms, beyond the 33 ms of one frame allowed here.
    EXPECT_NEAR(probe.audio.seconds, probe.video.seconds, frame);

    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(path.c_str()));
    FloatImage image(1, 1, 3);
    VideoLoaderSaverTime time;
    VideoLoaderSaverTime last;
    int frames = 0;
    while (loader.readVideoFrame(image, &time) == kVideoReadVideo) {
        last = time;
        ++frames;
    }
    EXPECT_EQ(frames, kFrames);
    EXPECT_NEAR(last.seconds(), (kFrames - 1) * frame, 1e-9);
}

TEST(VideoSaverStreams, FramesAfterEndVideoAreDropped)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("ended.mp4");
    VideoSaverWindows saver;
    ASSERT_TRUE(saver.open(path.c_str(), 32, 32, VideoLoaderSaverTime(25, 1), 0, false, 44100, 1.0f, 1, nullptr));
    FloatImage image(32, 32, 3);
    for (int k = 0; k < 10; ++k) {
        // Called before the sixth frame, so frames 0 to 4 are in the file. The later writes still
        // return true: a dropped frame is no error for the caller.
        if (k == 5)
            saver.endVideo();
        EXPECT_TRUE(saver.writeVideoFrame(image, VideoLoaderSaverTime(k, 25)));
    }
    ASSERT_TRUE(saver.finish());
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(path.c_str()));
    int frames = 0;
    while (loader.readVideoFrame(image, nullptr) == kVideoReadVideo)
        ++frames;
    EXPECT_EQ(frames, 5);
    EXPECT_FALSE(probeMedia(path).audio.present);
}

TEST(VideoSaverStreams, OddSizesAreEncodedWithoutTheLastColumnAndRow)
{
    // 4:2:0 needs even sizes: the encoder would refuse 65 x 49.
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("odd.mov");
    VideoSaverWindows saver;
    ASSERT_TRUE(writeClip(saver, path, 65, 49, 3, 1, 0));
    const MediaProbe probe = probeMedia(path);
    EXPECT_EQ(probe.video.width, 64);
    EXPECT_EQ(probe.video.height, 48);
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(path.c_str()));
    FloatImage image(1, 1, 3);
    int frames = 0;
    while (loader.readVideoFrame(image, nullptr) == kVideoReadVideo) {
        // The last pixel of the 64 x 48 picture; column 64 and row 48 of the source are gone.
        EXPECT_NEAR(image.row(47)[3 * 63], frameGrey(frames), 3.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 3);
}

TEST(VideoSaverStreams, AFrameAtThePreviousTimeIsRefusedAndTheFileGoesOn)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    VideoSaverWindows saver;
    ASSERT_TRUE(saver.open(folder.path("same.mp4").c_str(), 32, 32, VideoLoaderSaverTime(25, 1), 0, false, 44100,
        1.0f, 1, nullptr));
    FloatImage image(32, 32, 3);
    EXPECT_TRUE(saver.writeVideoFrame(image, VideoLoaderSaverTime(0, 25)));
    // Times must rise. The refusal is not a lasting failure: the next later frame is taken and the
    // file can be finished, unlike after a write error.
    EXPECT_FALSE(saver.writeVideoFrame(image, VideoLoaderSaverTime(0, 25)));
    EXPECT_TRUE(saver.writeVideoFrame(image, VideoLoaderSaverTime(1, 25)));
    EXPECT_TRUE(saver.finish());
}

TEST(VideoSaverFailures, UnwritablePlacesFailAtOnce)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    std::ofstream(folder.path("afile")) << "x";
    const std::string paths[] = {
        folder.path("missing/clip.mp4"),
        folder.path("afile/clip.mp4"), // a file where the folder should be
        folder.path("clip.unknown"),   // no container for this extension
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        VideoSaverWindows saver;
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(saver.open(path.c_str(), 64, 48, VideoLoaderSaverTime(25, 1), 0, true, 44100, 1.0f, 1, nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not initialize sink writer...\n");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        FloatImage image(64, 48, 3);
        // After a failed open the saver refuses frames, sound and finish by returning false.
        EXPECT_FALSE(saver.writeVideoFrame(image, VideoLoaderSaverTime(0, 25)));
        GrowArray<int> samples;
        appendTone(samples, 0, 100, 44100);
        EXPECT_FALSE(saver.writeAudio(samples, VideoLoaderSaverTime(0, 44100)));
        EXPECT_FALSE(saver.finish());
    }
    // Neither the missing folder nor a temporary file may have been created.
    EXPECT_EQ(folderEntries(folder.path("")), std::vector<std::string>{"afile"});
}

TEST(VideoSaverFailures, AnAbandonedFileLeavesTheTargetAsItWas)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("keep.mp4");
    std::ofstream(path) << "the old file";
    {
        // The inner scope destroys the saver with its second, unfinished file before the target is
        // read.
        VideoSaverWindows saver;
        ASSERT_TRUE(saver.open(path.c_str(), 32, 32, VideoLoaderSaverTime(25, 1), 0, false, 44100, 1.0f, 1, nullptr));
        FloatImage image(32, 32, 3);
        EXPECT_TRUE(saver.writeVideoFrame(image, VideoLoaderSaverTime(0, 25)));
        // Opening again drops the file in progress without ending it.
        ASSERT_TRUE(saver.open(path.c_str(), 32, 32, VideoLoaderSaverTime(25, 1), 0, false, 44100, 1.0f, 1, nullptr));
    } // destroyed unfinished
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the old file");
    EXPECT_EQ(folderEntries(folder.path("")), std::vector<std::string>{"keep.mp4"});
}

TEST(VideoSaverFailures, AFullDiskEndsTheJobWithAnError)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("full.mp4");
    // Files of this process may not grow past 64 KiB: the write fails as on a full disk.
    auto limit = std::make_unique<testsupport::ScopedFileSizeLimit>(64 * 1024);
    // Without a limit in force the loop would write all 400 frames and prove nothing.
    ASSERT_TRUE(limit->active);

    VideoSaverWindows saver;
    // Results are kept in variables until the limit is lifted, because it applies to the whole
    // process and so also to test output going to a file.
    bool opened = saver.open(path.c_str(), 256, 256, VideoLoaderSaverTime(25, 1), 0, false, 44100, 1.0f, 1, nullptr);
    FloatImage image(256, 256, 3);
    int written = 0;
    bool refused = false;
    // Noise compresses badly, so the file soon reaches 64 KiB; flat pictures might not in 400
    // frames. The loop ends at the first refused frame.
    std::uint32_t noise = 1;
    for (int k = 0; opened && k < 400 && !refused; ++k) {
        for (std::size_t i = 0; i < image.sampleCount(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            image.buffer[i] = static_cast<float>(noise >> 24);
        }
        if (saver.writeVideoFrame(image, VideoLoaderSaverTime(k, 25)))
            ++written;
        else
            refused = true;
    }
    // Read before finish, and compared again after it below, so finish and its clean-up must not
    // replace the first cause with another.
    const std::string reason = failureReason();
    const bool finished = opened && saver.finish();
    limit.reset();

    ASSERT_TRUE(opened);
    EXPECT_TRUE(refused);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(failureReason(), "File too large");
    EXPECT_GT(written, 0);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(folderEntries(folder.path("")).empty()); // no target, no temporary
    // Once failed, the writer refuses at once.
    EXPECT_FALSE(saver.writeVideoFrame(image, VideoLoaderSaverTime(1000, 25)));
}
