/*
 * Tests the video loader by reading back clips whose content can be computed: a flat grey tells
 * which frame was delivered, and a formula gives each audio sample. The fixture writes the clips
 * once, and each test opens its own loader on them, so read position and decoder state do not pass
 * from one test to the next. The usual path is to open, perhaps seek, then read until the result
 * is neither video nor audio. Frame times count in ticks of the stream's timescale, audio times in
 * samples at 48000 per second.
 */
#include "media/videoloaderwindows.h"

#include "testclipwriter.h"
#include "utilities/floatimage.h"
#include "videotestfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// The clips every test reads, written once for the suite.
class VideoLoaderWindowsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);
        folder = std::make_unique<VideoTestFolder>();
        ASSERT_TRUE(folder->ok());
        const AVRational ntsc{30000, 1001};
        std::vector<TestClipSettings> clipSettingsList;
        // Each clip starts from default settings and the callback changes only what it names.
        // Clips with an empty callback, such as pal.mov, show the defaults: the tests below read
        // it as 64 x 48, 10 frames at 25 per second, without sound.
        auto add = [&](const char* name, auto change) {
            TestClipSettings clipSettings;
            clipSettings.path = folder->path(name);
            change(clipSettings);
            clipSettingsList.push_back(clipSettings);
        };
        add("ntsc.mov", [&](TestClipSettings& s) {
            s.frameRate = ntsc;
            s.audioCodec = "pcm_s16le";
        });
        add("pal.mov", [](TestClipSettings&) {});
        add("ntsc.avi", [&](TestClipSettings& s) {
            s.frameRate = ntsc;
            s.frames = 8;
            s.maxBFrames = 0; // avi has no presentation times to reorder B-frames by
        });
        // The same rate as ntsc.mov on a finer clock: one frame is 90000 * 1001 / 30000 = 3003
        // ticks, so a seek given in 30000ths has to be converted.
        add("ticks90k.mov", [&](TestClipSettings& s) {
            s.frameRate = ntsc;
            s.timeBase = AVRational{1, 90000};
        });
        add("nocount.ts", [](TestClipSettings&) {});
        add("fullrange.avi", [](TestClipSettings& s) {
            s.videoCodec = "mjpeg";
            s.maxBFrames = 0;
            s.frames = 6;
        });
        add("anamorphic.mov", [](TestClipSettings& s) {
            s.width = 1440;
            s.height = 1080;
            s.sampleAspect = AVRational{4, 3};
            s.frames = 2;
        });
        add("zeroaspect.mov", [](TestClipSettings& s) { s.sampleAspect = AVRational{0, 1}; });
        add("wildaspect.mov", [](TestClipSettings& s) {
            s.width = 128;
            s.height = 208;
            s.sampleAspect = AVRational{200, 1};
        });
        // Deep RGB through a lossless codec, so the tests can compare samples for equality instead
        // of with a tolerance.
        add("deep.mkv", [](TestClipSettings& s) {
            s.videoCodec = "ffv1";
            s.deepRgb = true;
            s.maxBFrames = 0;
            s.frames = 3;
        });
        add("mono.mov", [](TestClipSettings& s) {
            s.audioCodec = "pcm_s16le";
            s.audioChannels = 1;
        });
        add("six.mov", [](TestClipSettings& s) {
            s.audioCodec = "pcm_s16le";
            s.audioChannels = 6;
        });
        add("aac.mp4", [](TestClipSettings& s) { s.audioCodec = "aac"; });
        // No video stream at all: a well-formed file that the loader must still refuse to open.
        add("audio.wav", [](TestClipSettings& s) {
            s.videoCodec = nullptr;
            s.audioCodec = "pcm_s16le";
            s.audioSeconds = 0.5;
        });
        for (const TestClipSettings& clipSettings : clipSettingsList)
            ASSERT_TRUE(writeTestClip(clipSettings)) << clipSettings.path;
    }
    static void TearDownTestSuite() { folder.reset(); }

    static std::string clip(const char* name) { return folder->path(name); }

    static std::unique_ptr<VideoTestFolder> folder;
};

std::unique_ptr<VideoTestFolder> VideoLoaderWindowsTest::folder;

// The index of a flat test frame, from the grey of its centre pixel; -1 when no frame matches.
int frameIndexOf(const FloatImage& image, bool fullRange = false)
{
    const float* p = image.row(image.height / 2) + (image.width / 2) * image.channels;
    for (int k = 0; k < 31; ++k) {
        // A full-range clip is compared with the luma itself, the others with the grey that
        // testClipGrey gives. The first k within 2.5 in all three channels wins.
        const double grey = fullRange ? testClipLuma(k) : testClipGrey(k);
        if (std::fabs(p[0] - grey) < 2.5 && std::fabs(p[1] - grey) < 2.5 && std::fabs(p[2] - grey) < 2.5)
            return k;
    }
    return -1;
}

// What one pass over a clip returned. frames and times grow together, so entry k of both belongs
// to the same picture; audio holds interleaved left and right values.
struct Delivered
{
    std::vector<int> frames;
    std::vector<std::int64_t> times;
    std::int64_t audioSamples = 0;
    GrowArray<int> audio;
};

// Reads to the end with readFrame, or readVideoFrame when audio is not wanted.
Delivered readAll(VideoLoader& loader, bool withAudio, bool fullRange = false)
{
    Delivered d;
    FloatImage image(4, 4, 3);
    VideoLoaderSaverTime time;
    // The guard ends the loop after 10000 reads if a loader keeps returning data without reaching
    // the end, so such an error shows as a failed comparison instead of a hang.
    for (int guard = 0; guard < 10000; ++guard) {
        const int r = withAudio ? loader.readFrame(image, &d.audio, &time) : loader.readVideoFrame(image, &time);
        if (r == kVideoReadVideo) {
            // Only the tick value of the time is kept, so callers compare in the loader's own
            // timescale. A picture that matches no test frame is recorded as -1 and breaks the
            // expected sequence.
            d.frames.push_back(frameIndexOf(image, fullRange));
            d.times.push_back(time.value);
        } else if (r != kVideoReadAudio) {
            EXPECT_EQ(r, kVideoReadEnd);
            break;
        }
    }
    return d;
}

TEST_F(VideoLoaderWindowsTest, ReportsSizesRatesAndTimesOfTheVideoStream)
{
    struct Case
    {
        const char* name;
        int width, height;
        float framesPerSecond;
        std::int64_t frameDuration;
        int timescale;
        int frameCount;
    } cases[] = {
        {"ntsc.mov", 64, 48, 29.97003f, 1001, 30000, 10},
        {"pal.mov", 64, 48, 25.0f, 512, 12800, 10},
        // avi counts its time stamps in frames of 1001/30000 s: still 1001 ticks of 30000.
        {"ntsc.avi", 64, 48, 29.97003f, 1001, 30000, 8},
        {"ticks90k.mov", 64, 48, 29.97003f, 3003, 90000, 10},
        // mpegts states no frame count: it comes from the duration and the rate.
        {"nocount.ts", 64, 48, 25.0f, 3600, 90000, 10},
        // 4:3 pixels widen 1440 to 1920.
        {"anamorphic.mov", 1920, 1080, 25.0f, 512, 12800, 2},
        // No aspect, or one that would make the frame 25600 pixels wide: as decoded.
        {"zeroaspect.mov", 64, 48, 25.0f, 512, 12800, 10},
        {"wildaspect.mov", 128, 208, 25.0f, 512, 12800, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip(c.name).c_str()));
        EXPECT_TRUE(loader.isOpen());
        EXPECT_EQ(loader.width(true), c.width);
        EXPECT_EQ(loader.width(false), c.width);
        EXPECT_EQ(loader.height(true), c.height);
        EXPECT_EQ(loader.framesPerSecond(), c.framesPerSecond);
        EXPECT_EQ(loader.frameDurationValue(), c.frameDuration);
        EXPECT_EQ(loader.timescale(), c.timescale);
        EXPECT_EQ(loader.duration().timescale, c.timescale);
        EXPECT_EQ(loader.frameCount(), c.frameCount);
        // This is the end of the last frame, not its start: for ntsc.mov 10 * 1001 = 10010 ticks,
        // while the tenth frame begins at 9009.
        EXPECT_EQ(loader.lastFrameTime(), VideoLoaderSaverTime(c.frameCount * c.frameDuration, c.timescale));
        EXPECT_EQ(loader.orientation(), 1);
        EXPECT_FALSE(loader.rotate(true));
        EXPECT_EQ(loader.orientation(), 1);
        EXPECT_EQ(loader.bitDepth(), 0);
        EXPECT_EQ(loader.getFormatInformation(), nullptr);
    }
}

TEST_F(VideoLoaderWindowsTest, DurationOfAClipIsItsFramesTimesTheFrameDuration)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    EXPECT_EQ(loader.duration(), VideoLoaderSaverTime(10010, 30000));
}

TEST_F(VideoLoaderWindowsTest, DeliversEveryFrameOnceInOrderTheLastIncluded)
{
    struct Case
    {
        const char* name;
        int frames;
        bool fullRange;
    } cases[] = {
        {"ntsc.mov", 10, false},     // B-frames: the last frames come only from draining
        {"ntsc.avi", 8, false},
        {"nocount.ts", 10, false},
        {"fullrange.avi", 6, true},  // full-range luma stays full range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip(c.name).c_str()));
        const Delivered d = readAll(loader, false, c.fullRange);
        std::vector<int> expected;
        for (int k = 0; k < c.frames; ++k)
            expected.push_back(k);
        EXPECT_EQ(d.frames, expected);
        // Frame times advance by one frame duration from the first.
        ASSERT_EQ(d.times.size(), std::size_t(c.frames));
        // Measured from the first time because a container need not start at 0. The size check
        // before it stops the loop from indexing past a short list.
        for (int k = 0; k < c.frames; ++k)
            EXPECT_EQ(d.times[k] - d.times[0], k * loader.frameDurationValue()) << k;
    }
}

TEST_F(VideoLoaderWindowsTest, AtTheEndEveryReadReturnsEndAndTouchesNothing)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    // Reads both streams to their end, so the three reads below have nothing left to return
    // whichever stream they ask for.
    readAll(loader, true);
    FloatImage image(2, 2, 3);
    image.clear();
    GrowArray<int> audio;
    // Known contents go in before the reads: a 2 x 2 zeroed image, the single value 7 and the time
    // 5/7. A read that resized, appended or stored a time before noticing the end would alter one
    // of them.
    audio.append(7);
    VideoLoaderSaverTime time(5, 7);
    EXPECT_EQ(loader.readFrame(image, &audio, &time), kVideoReadEnd);
    EXPECT_EQ(loader.readVideoFrame(image, &time), kVideoReadEnd);
    EXPECT_EQ(loader.readAudio(audio, &time), kVideoReadEnd);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.row(0)[0], 0.0f);
    EXPECT_EQ(audio.count, 1);
    EXPECT_EQ(time, VideoLoaderSaverTime(5, 7));
}

TEST_F(VideoLoaderWindowsTest, SamplesBecomeFloatsOnTheByteScale)
{
    // Lossless 16-bit RGB: red 65535 gives 255, green 257 gives 1, blue 257 k gives k.
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("deep.mkv").c_str()));
    FloatImage image(1, 1, 3);
    VideoLoaderSaverTime time;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(loader.readVideoFrame(image, &time), kVideoReadVideo);
        ASSERT_EQ(image.width, 64);
        // The last pixel of a 64 x 48 frame, three floats per pixel. An error in row stride or
        // size shows here before it shows at the top left.
        const float* p = image.row(47) + 63 * 3;
        EXPECT_EQ(p[0], 255.0f);
        EXPECT_EQ(p[1], 1.0f);
        EXPECT_EQ(p[2], static_cast<float>(k));
    }
}

TEST_F(VideoLoaderWindowsTest, KeepsTheChannelCountOfTheCallersImage)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("deep.mkv").c_str()));
    FloatImage image(1, 1, 4);
    // Null is accepted for the time. The 1 x 1 image is resized to the frame, but its four
    // channels stay, so pixels are four floats apart below.
    ASSERT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadVideo);
    ASSERT_EQ(image.channels, 4);
    const float* p = image.row(10) + 5 * 4;
    EXPECT_EQ(p[0], 255.0f);
    EXPECT_EQ(p[1], 1.0f);
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(p[3], 255.0f); // alpha untouched
}

TEST_F(VideoLoaderWindowsTest, SeekToAFrameDeliversThatFrameThenTheNext)
{
    struct Case
    {
        const char* name;
        int frame;
    } cases[] = {
        {"ntsc.mov", 1}, {"ntsc.mov", 5}, {"ntsc.mov", 9}, {"ntsc.avi", 3}, {"ntsc.avi", 7}, {"nocount.ts", 4},
        // MPEG-TS seeks by byte position: at its first frame it lands on the next key
        // frame in decoding order, near its end on frames that cannot be decoded.
        {"nocount.ts", 0}, {"nocount.ts", 8}, {"nocount.ts", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " frame " << c.frame);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip(c.name).c_str()));
        FloatImage image(4, 4, 3);
        VideoLoaderSaverTime first;
        ASSERT_EQ(loader.readVideoFrame(image, &first), kVideoReadVideo);
        // Relative to the first frame, since the stream may start above 0. For ntsc.mov frame 5
        // the offset is 5 * 1001 = 5005 ticks.
        const std::int64_t target = first.value + c.frame * loader.frameDurationValue();
        ASSERT_TRUE(loader.seek(target, loader.timescale(), false, true));
        VideoLoaderSaverTime time;
        ASSERT_EQ(loader.readVideoFrame(image, &time), kVideoReadVideo);
        EXPECT_EQ(frameIndexOf(image), c.frame);
        EXPECT_EQ(time, VideoLoaderSaverTime(target, loader.timescale()));
        // The frame the seek stopped at is delivered once: the next read is the next frame.
        const int next = loader.readVideoFrame(image, &time);
        if (c.frame + 1 < loader.frameCount()) {
            ASSERT_EQ(next, kVideoReadVideo);
            EXPECT_EQ(frameIndexOf(image), c.frame + 1);
        } else {
            EXPECT_EQ(next, kVideoReadEnd);
        }
    }
}

TEST_F(VideoLoaderWindowsTest, SeekConvertsSnapsAndClampsInTheStreamTimescale)
{
    // Frames every 3003 ticks of 90000.
    struct Case
    {
        std::int64_t value;
        int timescale;
        bool snap, clamp;
        int frame;
    } cases[] = {
        {1001, 30000, false, false, 1},  // 3003 ticks
        {2500, 30000, true, false, 2},   // 7500 snaps to 6006
        {2500, 30000, false, false, 3},  // 7500: the first frame at or after it
        {1, 1, false, false, -1},        // 90000 ticks: past the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << "/" << c.timescale);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip("ticks90k.mov").c_str()));
        // The value is in the caller's timescale: 2500 / 30000 becomes 2500 * 3 = 7500 ticks,
        // between frame 2 at 6006 and frame 3 at 9009. Snapping picks the first, not snapping the
        // second. The seek itself succeeds even past the last frame; only the read then reports
        // the end.
        ASSERT_TRUE(loader.seek(c.value, c.timescale, c.snap, c.clamp));
        FloatImage image(4, 4, 3);
        VideoLoaderSaverTime time;
        const int r = loader.readVideoFrame(image, &time);
        // The last frame starts at 9 * 3003 = 27027 ticks, so an unclamped 90000 has no frame at
        // or after it. Multiplying before dividing keeps the conversion from losing the fraction.
        if (c.value * 90000 / c.timescale > 9 * 3003) {
            EXPECT_EQ(r, kVideoReadEnd);
            continue;
        }
        ASSERT_EQ(r, kVideoReadVideo);
        EXPECT_EQ(frameIndexOf(image), c.frame);
        EXPECT_EQ(time, VideoLoaderSaverTime(c.frame * 3003, 90000));
    }
}

TEST_F(VideoLoaderWindowsTest, ClampedSeekToTheStartReadsFromTheFirstFrame)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    FloatImage image(4, 4, 3);
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadVideo);
    // Four frames have been read, so the loader has to go back. The negative time is clamped to
    // the start, and reading on must then give all ten frames with nothing left over from before
    // the seek.
    ASSERT_TRUE(loader.seek(-5000, 30000, false, true));
    EXPECT_EQ(readAll(loader, false).frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(VideoLoaderWindowsTest, SeekJustPastZeroDeliversTheFirstFrame)
{
    // One tick of 90000 is no tick of the avi and mov timescales and one of the ts's,
    // so the seek goes back to or before the first frame; every container must then
    // start at that frame, however it seeks there.
    for (const char* name : {"ntsc.avi", "ntsc.mov", "nocount.ts", "fullrange.avi"}) {
        SCOPED_TRACE(name);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip(name).c_str()));
        FloatImage image(4, 4, 3);
        // Moves the file position and the decoder past the start, so the seek cannot succeed by
        // doing nothing.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadVideo);
        ASSERT_TRUE(loader.seek(1, 90000, false, true));
        ASSERT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadVideo);
        EXPECT_EQ(frameIndexOf(image, std::string(name) == "fullrange.avi"), 0);
    }
}

TEST_F(VideoLoaderWindowsTest, ReadFrameInterleavesVideoAndAudioLikeTheFile)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    ASSERT_TRUE(loader.hasAudio());
    EXPECT_EQ(loader.audioSampleRate(), 48000);
    const Delivered d = readAll(loader, true);
    EXPECT_EQ(d.frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Stereo 16-bit source: every sample comes back exactly, as its unsigned bit pattern.
    const std::int64_t samples = std::llround(10 * 1001 / 30000.0 * 48000);
    // 10 frames last 10 * 1001 / 30000 s, which is 16016 samples at 48000, and each has a left and
    // a right value: 32032 in all.
    ASSERT_EQ(d.audio.count, samples * 2);
    for (std::int64_t i = 0; i < samples; ++i) {
        // A negative sample is expected as its 16-bit pattern, so -1 comes back as 65535. Even
        // indexes hold channel 0, odd ones channel 1.
        ASSERT_EQ(d.audio[int(2 * i)], std::uint16_t(testClipSample(i, 0))) << i;
        ASSERT_EQ(d.audio[int(2 * i + 1)], std::uint16_t(testClipSample(i, 1))) << i;
    }
}

TEST_F(VideoLoaderWindowsTest, AudioComesBackAsSixteenBitStereoWhateverTheSource)
{
    struct Case
    {
        const char* name;
        bool exactCount; // pcm keeps its length; aac pads its last frame
    } cases[] = {{"mono.mov", true}, {"six.mov", true}, {"aac.mp4", false}, {"ntsc.mov", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip(c.name).c_str()));
        ASSERT_TRUE(loader.hasAudio());
        GrowArray<int> audio;
        VideoLoaderSaverTime time;
        int chunks = 0;
        std::int64_t lastTime = -1;
        // readAudio appends, so audio gathers the whole track over the calls while time holds the
        // start of the latest chunk.
        while (loader.readAudio(audio, &time) == kVideoReadAudio) {
            ++chunks;
            EXPECT_GT(time.value, lastTime);
            EXPECT_EQ(time.timescale, 48000);
            lastTime = time.value;
        }
        EXPECT_GT(chunks, 1);
        // Sample pairs expected: 10 frames at 30000 / 1001 last 16016 samples of 48000, and 10
        // frames at 25 last 0.4 s, or 19200. For AAC at least nine tenths are required, 34560 of
        // 38400 values.
        const int frames = std::string(c.name) == "ntsc.mov" ? 16016 : 19200;
        if (c.exactCount)
            EXPECT_EQ(audio.count, frames * 2);
        else
            EXPECT_GE(audio.count, frames * 2 * 9 / 10);
        EXPECT_EQ(audio.count % 2, 0);
        for (int v : audio)
            ASSERT_TRUE(v >= 0 && v <= 65535) << v;
        if (std::string(c.name) == "mono.mov") {
            for (int i = 0; i < audio.count; i += 2)
                ASSERT_EQ(audio[i], audio[i + 1]) << i;
        }
    }
}

TEST_F(VideoLoaderWindowsTest, ReadAudioSkipsVideoAndReadVideoFrameSkipsAudio)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    GrowArray<int> audio;
    VideoLoaderSaverTime time;
    // Audio is asked for first and video second, so each call has to step over data of the other
    // kind. The timescale of the returned time shows which stream it belongs to: 48000 for audio,
    // 30000 for video.
    ASSERT_EQ(loader.readAudio(audio, &time), kVideoReadAudio);
    EXPECT_EQ(time.timescale, 48000);
    FloatImage image(4, 4, 3);
    ASSERT_EQ(loader.readVideoFrame(image, &time), kVideoReadVideo);
    EXPECT_EQ(time.timescale, 30000);
    ASSERT_TRUE(loader.seek(0, 30000, false, true));
    const Delivered video = readAll(loader, false);
    EXPECT_EQ(video.frames.size(), 10u);
    EXPECT_EQ(video.audio.count, 0);
}

// The file holds the sound of the target beside pictures before it, which the seek
// decodes past: that sound still comes, so an export from the target has its sound.
TEST_F(VideoLoaderWindowsTest, AfterASeekTheSoundStartsAtTheTargetToo)
{
    for (const char* name : {"ntsc.mov", "aac.mp4"}) {
        SCOPED_TRACE(name);
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip(name).c_str()));
        // Start of frame 6: 6006 / 30000 = 0.2002 s in ntsc.mov and 3072 / 12800 = 0.24 s in
        // aac.mp4.
        const VideoLoaderSaverTime target(6 * loader.frameDurationValue(), loader.timescale());
        ASSERT_TRUE(loader.seek(target.value, target.timescale, false, true));
        FloatImage image(4, 4, 3);
        GrowArray<int> audio;
        VideoLoaderSaverTime time;
        int firstFrame = -1;
        VideoLoaderSaverTime firstAudio;
        int firstPairs = 0;
        // Reads until one frame and one chunk of sound have come, in whichever order. Only the
        // first of each counts, and the guard bounds the loop.
        for (int guard = 0; guard < 1000 && (firstFrame < 0 || firstPairs == 0); ++guard) {
            const int r = loader.readFrame(image, &audio, &time);
            if (r == kVideoReadVideo && firstFrame < 0)
                firstFrame = frameIndexOf(image);
            else if (r == kVideoReadAudio && firstPairs == 0) {
                firstAudio = time;
                firstPairs = audio.count / 2;
            } else if (r != kVideoReadVideo && r != kVideoReadAudio)
                break;
        }
        EXPECT_EQ(firstFrame, 6);
        ASSERT_GT(firstPairs, 0);
        // Together the two checks say that the first chunk covers the target: it starts at or
        // before it and ends after it. Sound starting later would leave a gap at the beginning of
        // an export.
        EXPECT_LE(firstAudio.seconds(), target.seconds());
        EXPECT_GT(firstAudio.seconds() + firstPairs / 48000.0, target.seconds());
        if (std::string(name) == "ntsc.mov") { // pcm: the very samples of that time
            // The audio time counts in samples at 48000, so its value is also the index of the
            // sample in the test signal.
            EXPECT_EQ(audio[0], std::uint16_t(testClipSample(firstAudio.value, 0)));
        }
    }
}

TEST_F(VideoLoaderWindowsTest, FilesWithoutAReadableVideoStreamFailToOpen)
{
    const std::string garbage = folder->path("garbage.mov");
    std::ofstream(garbage) << "this is not a movie";
    for (const std::string& path : {clip("audio.wav"), garbage, folder->path("missing.mov")}) {
        SCOPED_TRACE(path);
        VideoLoaderWindows loader;
        EXPECT_FALSE(loader.open(path.c_str()));
        EXPECT_FALSE(loader.isOpen());
        EXPECT_FALSE(loader.hasAudio());
        FloatImage image(2, 2, 3);
        // Calls on a loader that failed to open are allowed: a read reports the end and leaves the
        // image alone, and a seek returns false.
        EXPECT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadEnd);
        EXPECT_FALSE(loader.seek(100, 30000, false, true));
        EXPECT_EQ(image.width, 2);
    }
}

TEST_F(VideoLoaderWindowsTest, ASecondOpenReplacesTheFirstClip)
{
    VideoLoaderWindows loader;
    ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    FloatImage image(4, 4, 3);
    ASSERT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadVideo);
    ASSERT_TRUE(loader.open(clip("pal.mov").c_str()));
    // pal.mov has no sound, so an audio stream kept from ntsc.mov would show here.
    EXPECT_FALSE(loader.hasAudio());
    EXPECT_EQ(loader.timescale(), 12800);
    EXPECT_EQ(readAll(loader, false).frames.size(), 10u);
    // A failed open leaves nothing of the previous clip behind.
    EXPECT_FALSE(loader.open(clip("audio.wav").c_str()));
    EXPECT_EQ(loader.frameCount(), 0);
    EXPECT_EQ(loader.width(false), 0);
    EXPECT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadEnd);
}

TEST_F(VideoLoaderWindowsTest, PrintsItsLifeOnStandardOutput)
{
    ::testing::internal::CaptureStdout();
    {
        // The inner scope destroys the loader before the captured text is fetched; otherwise the
        // DELETING line would be absent.
        VideoLoaderWindows loader;
        ASSERT_TRUE(loader.open(clip("ntsc.mov").c_str()));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "CREATING VideoLoaderWindows\nINVIDEO: sample rate 48000\nDELETING VideoLoaderWindows\n");
}

} // namespace
