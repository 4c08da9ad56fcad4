/*
 * Drives the media saver with generated pictures and sound, then checks the result in two ways:
 * probeMedia inspects the streams of the finished file, and the media loader reads the pictures
 * back. The saver keeps separate video and audio clocks that advance with what is written, and
 * callers compare them to decide which stream to feed next. A file can be examined once finish has
 * been called or the saver destroyed. The conversion tests call the YUY2 routine directly, without
 * a file.
 */
#include "media/tsmediasaverwindows.h"

#include "media/tsmedialoader.h"
#include "media/videosaverwindows.h"
#include "mediaprobe.h"
#include "utilities/intimage.h"
#include "videotestfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both channels of sample frame i: a ramp that never repeats within a chunk.
int stereoSample(std::int64_t i)
{
    // The sample is passed as an unsigned 16-bit pattern in an int, so -10000 at i = 0 becomes
    // 55536.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
}

// The start is an absolute position, so consecutive chunks continue one ramp. The result has two
// ints per sample frame.
std::vector<int> stereoChunk(std::int64_t first, int frames)
{
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(stereoSample(first + i));
        samples.push_back(stereoSample(first + i));
    }
    return samples;
}

void fillImage(IntImage& image, std::uint16_t value)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The fourth sample is full alpha for layouts that have one. Values are given in 16
            // bits whatever the image's depth.
            const std::uint16_t pixel[4] = {value, value, value, 65535};
            image.setPixel16(x, y, pixel);
        }
}

} // namespace

TEST(TSMediaSaverFormats, ListsTheThreeH264Containers)
{
    std::vector<TSString> extensions;
    std::vector<TSString> names;
    std::vector<FileFormatOption> options;
    TSMediaSaver::getFormats(extensions, &names, &options);
    EXPECT_EQ(extensions, (std::vector<TSString>{"mov", "m4v", "mp4"}));
    EXPECT_EQ(names, (std::vector<TSString>{"h.264 (mov)", "h.264 (m4v)", "h.264 (mp4)"}));
    ASSERT_EQ(options.size(), 3u);
    for (const FileFormatOption& o : options) {
        EXPECT_EQ(o.flag, 1);
        EXPECT_EQ(o.sampleBits, 8);
        EXPECT_EQ(o.outputCode, 1);
    }
    std::vector<TSString> only;
    // Both of the other outputs are optional.
    TSMediaSaver::getFormats(only, nullptr, nullptr);
    EXPECT_EQ(only.size(), 3u);
}

TEST(TSMediaSaverConversion, SmallerImageLandsTopLeftOnBlack)
{
    struct Case
    {
        const char* what;
        int layout, depth;
        std::uint16_t value; // written through setPixel16
        std::uint8_t y;      // the luma inside the image
    };
    const Case cases[] = {
        {"16-bit grey: its high byte", IntImage::Grey, IntImage::Depth16, 0x80ff, 125},
        {"8-bit RGB", IntImage::RGB, IntImage::Depth8, 0x8080, 125},
        {"8-bit RGBA: alpha unused", IntImage::RGBA, IntImage::Depth8, 0xffff, 235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntImage image(300, 200, c.layout, c.depth);
        fillImage(image, c.value);
        // Filled with 7, a value that is not expected anywhere in the result, so bytes the
        // conversion leaves unwritten are noticed.
        std::vector<std::uint8_t> frame(yuy2FrameBytes(640, 480), 7);
        intImageToYuy2(image, 640, 480, frame.data());
        // YUY2 packs two pixels into four bytes, Y0 U Y1 V, so a 640-pixel row takes 1280 bytes.
        // Pixel 298 is in pair 149, at byte 596 of its row.
        const auto at = [&](int x, int y) { return frame.data() + y * 1280 + x / 2 * 4; };
        // The pair at (298, 199) is the last one inside the 300 x 200 image; (300, 0) and (0, 200)
        // in the next loop are the first beyond its right and bottom edges. Together they pin down
        // the placement without scaling.
        for (const auto& [x, y] : {std::pair{0, 0}, {298, 199}, {150, 100}}) {
            const std::uint8_t* p = at(x, y);
            EXPECT_EQ(p[0], c.y);
            EXPECT_EQ(p[1], 128);
            EXPECT_EQ(p[2], c.y);
            EXPECT_EQ(p[3], 128);
        }
        for (const auto& [x, y] : {std::pair{300, 0}, {0, 200}, {638, 479}, {400, 100}}) {
            const std::uint8_t* p = at(x, y);
            // Limited-range black is luma 16 with neutral chroma 128; white is 235, as in the RGBA
            // case.
            EXPECT_EQ(p[0], 16);
            EXPECT_EQ(p[1], 128);
            EXPECT_EQ(p[2], 16);
            EXPECT_EQ(p[3], 128);
        }
    }
}

TEST(TSMediaSaverConversion, ColourPixelTakesTheFirstThreeSamples)
{
    IntImage image(2, 1, IntImage::RGBA, IntImage::Depth8);
    // Alpha is 0 here and opaque in the other tests, so a conversion that applied it would give
    // black.
    const std::uint16_t red[4] = {65535, 0, 0, 0};
    const std::uint16_t blue[4] = {0, 0, 65535, 0};
    image.setPixel16(0, 0, red);
    image.setPixel16(1, 0, blue);
    std::uint8_t out[4] = {};
    intImageToYuy2(image, 2, 1, out);
    // The two lumas belong to red and blue, but the shared chroma is that of the first pixel: 90
    // and 239 are red's values, while averaging with blue would pull U far higher.
    EXPECT_EQ(out[0], 81);
    EXPECT_EQ(out[1], 90);
    EXPECT_EQ(out[2], 40);
    EXPECT_EQ(out[3], 239);
}

TEST(TSMediaSaverTimes, CountersGiveVideoAndAudioTimes)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("counted.mp4");
    std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
    // The odd width of 641 is rounded down to 640, as the checks on the saver and on the finished
    // file confirm.
    ASSERT_TRUE(saver->open(path, 641, 480, VideoLoaderSaverTime(1, 30), 1, 44100, 0.5f, 1));
    // The accessors used below are called on the concrete type, so this relies on create returning
    // a TSMediaSaverWindows.
    auto* windows = static_cast<TSMediaSaverWindows*>(saver.get());
    EXPECT_EQ(windows->width(), 640);
    EXPECT_EQ(windows->framesPerSecond(), 30.0f);
    IntImage image(300, 200, IntImage::Grey, IntImage::Depth16);
    fillImage(image, 0x8000);
    for (int k = 0; k < 31; ++k)
        ASSERT_TRUE(saver->writeVideoFrame(image));
    // 31 frames of 1/30 s put the video clock at about 1.033 s. The audio that follows reaches 1 s
    // and is behind; another 4410 sample frames bring it to 1.1 s and reverse both answers.
    EXPECT_EQ(saver->videoTime(), VideoLoaderSaverTime(31, 30));
    std::int64_t written = 0;
    for (int chunk : {1024, 1024, 40000, 2052}) { // 44100 sample frames
        EXPECT_TRUE(saver->writeAudio(stereoChunk(written, chunk)));
        written += chunk;
    }
    EXPECT_EQ(saver->audioTime(), VideoLoaderSaverTime(44100, 44100));
    EXPECT_TRUE(saver->isAudioBehindVideo());
    EXPECT_FALSE(saver->isAudioNotBehindVideo());
    EXPECT_TRUE(saver->writeAudio(stereoChunk(written, 4410)));
    EXPECT_FALSE(saver->isAudioBehindVideo());
    EXPECT_TRUE(saver->isAudioNotBehindVideo());
    // The file must be completed before it is probed and loaded below.
    ASSERT_TRUE(saver->finish());

    const MediaProbe probe = probeMedia(path);
    EXPECT_EQ(probe.video.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(probe.video.profile, FF_PROFILE_H264_MAIN);
    EXPECT_EQ(probe.video.width, 640);
    EXPECT_EQ(probe.video.height, 480);
    EXPECT_EQ(probe.video.colorSpace, AVCOL_SPC_SMPTE170M);
    EXPECT_EQ(probe.video.colorRange, AVCOL_RANGE_MPEG);
    EXPECT_EQ(probe.video.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(probe.audio.sampleRate, 44100);
    EXPECT_EQ(probe.audio.channels, 2);

    // Frames at k / 30, the picture at the top left.
    std::unique_ptr<TSMediaLoader> loader(TSMediaLoader::create());
    ASSERT_TRUE(loader->open(path));
    IntImage frame;
    VideoLoaderSaverTime time;
    std::vector<int> scratch;
    int k = 0;
    while (loader->readVideoFrameSkippingAudio(frame, time, scratch) == kMediaDelivered) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        EXPECT_NEAR(time.seconds(), k / 30.0, 1e-9);
        std::uint16_t inside[4];
        std::uint16_t outside[4];
        // The source picture is 300 x 200, so (100, 100) lies in it and (500, 400) in the black
        // surround. Grey 0x8000 has the high byte 128.
        frame.pixel16(100, 100, inside);
        frame.pixel16(500, 400, outside);
        EXPECT_NEAR(inside[0] / 257.0, 128.0, 3.0);
        EXPECT_NEAR(outside[0] / 257.0, 0.0, 3.0);
        ++k;
    }
    EXPECT_EQ(k, 31);
}

TEST(TSMediaSaverSettings, FrameRateAndCodecFollowTheArguments)
{
    struct Case
    {
        const char* name;
        VideoLoaderSaverTime frameDuration;
        int codec;
        float quality;
        float fps;
        int gop;
        AVRational rate;
        AVCodecID videoCodec;
    };
    // The rows vary one aspect at a time: fractional rates, an unreduced duration of 10000/300000
    // that must come out as 30 fps, and the codec number. Higher quality shortens the distance
    // between key frames: at 25 fps it is 50 frames for quality 0 and 6 for quality 1.
    const Case cases[] = {
        {"ntsc.mov", {1001, 30000}, 1, 0.5f, 30000.0f / 1001.0f, 40, {30000, 1001}, AV_CODEC_ID_H264},
        {"ntsc.m4v", {1001, 30000}, 1, 1.0f, 30000.0f / 1001.0f, 7, {30000, 1001}, AV_CODEC_ID_H264},
        {"five.mp4", {1, 25}, 5, 0.0f, 25.0f, 50, {25, 1}, AV_CODEC_ID_H264}, // 5 is no WMV here
        {"slides.mp4", {10000, 300000}, 1, 1.0f, 30.0f, 7, {30, 1}, AV_CODEC_ID_H264},
        {"three.wmv", {1, 25}, 3, 1.0f, 25.0f, 6, {25, 1}, AV_CODEC_ID_WMV2},
    };
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSMediaSaverWindows saver;
        ASSERT_TRUE(saver.open(folder.path(c.name), 64, 48, c.frameDuration, 0, 44100, c.quality, c.codec));
        EXPECT_EQ(saver.framesPerSecond(), c.fps);
        // Read before writing starts, so this is the value chosen by open, not one measured from
        // the file.
        EXPECT_EQ(saver.gopSize(), c.gop);
        IntImage image(64, 48, IntImage::RGB, IntImage::Depth8);
        fillImage(image, 0x4040);
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(saver.writeVideoFrame(image));
        EXPECT_TRUE(saver.writeAudio(stereoChunk(0, 100))); // no audio stream: accepted, not written
        ASSERT_TRUE(saver.finish());
        const MediaProbe probe = probeMedia(folder.path(c.name));
        EXPECT_EQ(probe.video.codec, c.videoCodec);
        // The stored frame rate is compared as a fraction, and just for the H.264 files.
        if (c.videoCodec == AV_CODEC_ID_H264) {
            EXPECT_EQ(av_cmp_q(probe.video.frameRate, c.rate), 0)
                << probe.video.frameRate.num << "/" << probe.video.frameRate.den;
        }
        EXPECT_FALSE(probe.audio.present);
    }
}

TEST(TSMediaSaverFailures, RatesWithoutAacOutputFailTheOpen)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    // Rates close to supported ones are refused, not rounded, and zero and negative values take
    // the same path.
    for (int rate : {44000, 50000, 0, -44100}) {
        SCOPED_TRACE(rate);
        TSMediaSaverWindows saver;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(saver.open(folder.path("rate.mp4"), 64, 48, VideoLoaderSaverTime(1, 30), 1, rate, 1.0f, 1));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not initialize sink writer...\n");
        IntImage image(64, 48, IntImage::RGB, IntImage::Depth8);
        // After a failed open the saver stays unusable: writing and finishing both report failure.
        EXPECT_FALSE(saver.writeVideoFrame(image));
        EXPECT_FALSE(saver.finish());
    }
    // The same rate is fine without audio, and 48 kHz with it.
    TSMediaSaverWindows silent;
    EXPECT_TRUE(silent.open(folder.path("silent.mp4"), 64, 48, VideoLoaderSaverTime(1, 30), 0, 44000, 1.0f, 1));
    TSMediaSaverWindows high;
    EXPECT_TRUE(high.open(folder.path("high.mp4"), 64, 48, VideoLoaderSaverTime(1, 30), 1, 48000, 1.0f, 1));
}

TEST(TSMediaSaverFailures, UnwritableFolderFailsAndAudioFailureIsReported)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    TSMediaSaverWindows saver;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saver.open(folder.path("no/such/folder.mp4"), 64, 48, VideoLoaderSaverTime(1, 30), 1, 44100, 1.0f, 1));
    // Empty audio succeeds even though the saver never opened, and prints nothing; the non-empty
    // chunk after it fails and adds the second message.
    EXPECT_TRUE(saver.writeAudio({}));
    EXPECT_FALSE(saver.writeAudio(stereoChunk(0, 10)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not initialize sink writer...\nwriting audio failed\n");
    // The failed open must not have created the missing folders or left a partial file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("")));
}

TEST(TSMediaSaverLifetime, DestroyingTheSaverCompletesTheFile)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("kept.mov");
    {
        std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
        ASSERT_TRUE(saver->open(path, 64, 48, VideoLoaderSaverTime(1, 1), 1, 48000, 1.0f, 1));
        IntImage image(64, 48, IntImage::RGB, IntImage::Depth8);
        fillImage(image, 0x2020);
        // The wizard's way: a still picture leads, audio follows.
        std::int64_t written = 0;
        ASSERT_TRUE(saver->writeVideoFrame(image));
        for (int chunk = 0; chunk < 141; ++chunk) { // about 3 s
            // Pictures last one second, and a new one is due when the audio catches up. The first
            // picture sets the video clock to 1 s; 47 chunks of 1024 pass that mark and 94 pass 2
            // s, adding two more. The last chunk takes the audio to 3.008 s, but the loop ends
            // before a fourth picture.
            while (saver->isAudioNotBehindVideo())
                ASSERT_TRUE(saver->writeVideoFrame(image));
            ASSERT_TRUE(saver->writeAudio(stereoChunk(written, 1024)));
            written += 1024;
        }
    }
    const MediaProbe probe = probeMedia(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.brand, "qt  ");
    EXPECT_EQ(probe.audio.sampleRate, 48000);
    // The tolerance is 1024 sample frames, the length of one AAC frame, since encoded audio is
    // stored in whole frames.
    EXPECT_NEAR(probe.audio.seconds, 141 * 1024 / 48000.0, 1024 / 48000.0);
    EXPECT_NEAR(probe.video.seconds, 3.0, 1e-9); // frames at 0, 1 and 2 s
}
