/*
 * Drives the R3D loader against a synthetic SDK whose frames carry their own index and source
 * coordinates in the pixel values, so a test can read from a delivered image which frame and which
 * source pixel it shows. A test registers a clip, opens it, optionally seeks, rotates or states a
 * needed size, and then reads. Times are counted in the clip's own timescale, with the rate
 * numerator as ticks per second and the denominator as ticks per frame. The SDK is a global
 * pointer that has to be set before a clip is opened and cleared before the synthetic object goes
 * away. Printed messages are compared exactly in several tests, so changing their wording breaks
 * them.
 */
#include "media/videoloaderr3d.h"

#include "syntheticr3dsdk.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Loaders are locals of the test bodies, so they are destroyed before TearDown takes the SDK away.
class VideoLoaderR3DTest : public ::testing::Test
{
protected:
    void SetUp() override { setR3dSdk(&sdk); }
    void TearDown() override { setR3dSdk(nullptr); }

    // A loader with the clip at "clip.r3d" already open.
    std::unique_ptr<VideoLoaderR3D> openClip(const SyntheticClipSettings& clipSettings)
    {
        // Tests call this in loops with different settings under the same path, so they depend on
        // a later registration replacing the earlier one.
        sdk.addClip("clip.r3d", clipSettings);
        auto loader = std::make_unique<VideoLoaderR3D>();
        ::testing::internal::CaptureStdout();
        const bool opened = loader->open("clip.r3d");
        ::testing::internal::GetCapturedStdout();
        // ASSERT cannot be used in a function that returns a value, so after a failed open the
        // test carries on with a closed loader.
        EXPECT_TRUE(opened);
        return loader;
    }

    // The framework allows one capture of standard output at a time, so this must not be called
    // while a test is capturing; such tests call readVideoFrame directly.
    static int readQuietly(VideoLoader& loader, FloatImage& image, VideoLoaderSaverTime* time)
    {
        ::testing::internal::CaptureStdout();
        const int r = loader.readVideoFrame(image, time);
        ::testing::internal::GetCapturedStdout();
        return r;
    }

    SyntheticR3dSdk sdk;
};

// The frame index and full-resolution source pixel a delivered pixel shows.
struct Shown
{
    // Coordinates come back modulo 256, so in a wide clip x = 4095 shows as 255.
    int frame, x, y;
    bool operator==(const Shown&) const = default;
};

Shown shownAt(const FloatImage& image, int x, int y)
{
    // Stepping by the image's own channel count lets the same lookup serve three-channel and
    // four-channel images.
    const float* p = image.row(y) + std::size_t(x) * image.channels;
    return Shown{int(p[0]), int(p[1]), int(p[2])};
}

TEST_F(VideoLoaderR3DTest, DeliversEveryFrameThenTheEndOnEitherDecoder)
{
    for (const bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "GPU" : "processor");
        sdk.gpuAvailable = gpu;
        // The SDK object is shared by both passes, so the counts have to start again for the
        // totals at the end to hold.
        sdk.gpuDecodes = sdk.processorDecodes = 0;
        // The settings are width, height, frame count, rate numerator and rate denominator, in
        // that order.
        auto loader = openClip(SyntheticClipSettings{6, 4, 100, 24000, 1001});
        EXPECT_EQ(loader->frameCount(), 100);
        EXPECT_EQ(loader->timescale(), 24000);
        EXPECT_EQ(loader->frameDurationValue(), 1001);
        EXPECT_EQ(loader->framesPerSecond(), 23.976025f);
        // The duration is one tick short of the end of the last frame: 100 * 1001 - 1 = 100099,
        // while the last frame starts at 99099.
        EXPECT_EQ(loader->duration(), VideoLoaderSaverTime(100 * 1001 - 1, 24000));
        EXPECT_EQ(loader->lastFrameTime(), VideoLoaderSaverTime(99 * 1001, 24000));
        FloatImage image(1, 1, 3);
        VideoLoaderSaverTime time;
        for (int k = 0; k < 100; ++k) {
            ASSERT_TRUE(loader->hasMoreVideo()) << k;
            ::testing::internal::CaptureStdout();
            ASSERT_EQ(loader->readVideoFrame(image, &time), kVideoReadVideo) << k;
            const std::string printed = ::testing::internal::GetCapturedStdout();
            ASSERT_EQ(time, VideoLoaderSaverTime(k * 1001, 24000));
            // (5, 3) is the bottom right pixel of a 6 x 4 frame, so a wrong row stride or a
            // cropped copy would show up here.
            ASSERT_EQ(shownAt(image, 5, 3), (Shown{k, 5, 3}));
            // The buffer and decoder messages are checked on the first frame; 144 bytes is 6 x 4
            // pixels at 6 bytes each.
            if (k == 0) {
                EXPECT_EQ(printed, std::string("read dims R3D 6 4, need 144 bytes\n  CLEARING BUFFER\n")
                        + (gpu ? "hardware decoding\n" : "software decoding\n"));
            }
        }
        EXPECT_FALSE(loader->hasMoreVideo());
        EXPECT_EQ(readQuietly(*loader, image, &time), kVideoReadEnd);
        // Reading past the end leaves the caller with the last frame's time.
        EXPECT_EQ(time, VideoLoaderSaverTime(99 * 1001, 24000));
        // Exactly 100 decodes means that the read past the end decoded nothing, and the zero below
        // shows that the two decoders are not mixed within a clip.
        EXPECT_EQ(gpu ? sdk.gpuDecodes.load() : sdk.processorDecodes.load(), 100);
        EXPECT_EQ(gpu ? sdk.processorDecodes.load() : sdk.gpuDecodes.load(), 0);
    }
}

TEST_F(VideoLoaderR3DTest, TheLastFrameIsDeliveredWhateverTheRateDenominator)
{
    // With a denominator of 1 the duration (frames - 1) equals the last frame's time.
    auto loader = openClip(SyntheticClipSettings{4, 2, 5, 25, 1});
    EXPECT_EQ(loader->duration(), VideoLoaderSaverTime(4, 25));
    FloatImage image(1, 1, 3);
    VideoLoaderSaverTime time;
    for (int k = 0; k < 5; ++k) {
        // An end check of the form "position before duration" would stop after frame 3 here, since
        // frame 4 starts at 4 and the duration is also 4.
        ASSERT_TRUE(loader->hasMoreVideo()) << k;
        ASSERT_EQ(readQuietly(*loader, image, &time), kVideoReadVideo) << k;
        EXPECT_EQ(shownAt(image, 0, 0).frame, k);
    }
    EXPECT_FALSE(loader->hasMoreVideo());
    EXPECT_EQ(readQuietly(*loader, image, &time), kVideoReadEnd);
}

TEST_F(VideoLoaderR3DTest, SeekConvertsClampsAndSnapsInTheClipTimescale)
{
    // Both clips run at the same frame rate but count time in different ticks, so a seek given in
    // 30000ths has to be converted for this one: 1001 becomes 3003.
    const SyntheticClipSettings ticks90k{4, 2, 40, 90000, 3003};
    const SyntheticClipSettings ntsc{4, 2, 40, 30000, 1001};
    enum Call { kSeek, kFraction, kSeconds };
    struct Case
    {
        const char* what;
        SyntheticClipSettings clip;
        Call call;
        // The value and timescale serve kSeek alone; the other two calls use the amount and leave
        // these at 0.
        std::int64_t value;
        int timescale;
        float amount; // fraction or seconds
        bool snap, clamp;
        // Snapping goes down to a frame start, so 2500 becomes 2 * 1001 = 2002. Half of the
        // 40039-tick duration falls just before frame 20 at 20020 and so lands on frame 19. The
        // 49/49 case needs exact arithmetic: multiplying 49 by a rounded 1/49 in double and
        // truncating would give 29999 instead of 30000.
        std::int64_t landsOn; // the time the next read reports
    } cases[] = {
        {"1001/30000 on 90000", ticks90k, kSeek, 1001, 30000, 0, false, false, 3003},
        {"snap 2500 to 2002", ntsc, kSeek, 2500, 30000, 0, true, false, 2002},
        {"no snap keeps 2500", ntsc, kSeek, 2500, 30000, 0, false, false, 2500},
        {"clamped negative", ntsc, kSeek, -5000, 30000, 0, false, true, 0},
        {"exact: 49/49 is one second", ntsc, kSeek, 49, 49, 0, false, false, 30000},
        {"clamped past the end", ntsc, kSeek, 10, 1, 0, false, true, 39 * 1001},
        {"fraction 1 clamped", ntsc, kFraction, 0, 0, 1.0f, false, true, 39 * 1001},
        {"fraction 0.5 snapped", ntsc, kFraction, 0, 0, 0.5f, true, true, 19 * 1001},
        {"one second", ntsc, kSeconds, 0, 0, 1.0f, false, false, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loader = openClip(c.clip);
        const bool ok = c.call == kSeek ? loader->seek(c.value, c.timescale, c.snap, c.clamp)
            : c.call == kFraction       ? loader->seekToFraction(c.amount, c.snap, c.clamp)
                                        : loader->seekToSeconds(c.amount, c.snap, c.clamp);
        ASSERT_TRUE(ok);
        FloatImage image(1, 1, 3);
        VideoLoaderSaverTime time;
        ASSERT_EQ(readQuietly(*loader, image, &time), kVideoReadVideo);
        // The read reports the position sought, not the start of the frame it shows, so an
        // unsnapped seek to 2500 reports 2500.
        EXPECT_EQ(time, VideoLoaderSaverTime(c.landsOn, c.clip.rateNumerator));
        // Integer division gives the frame that covers the time: 30000 / 1001 is 29, although
        // frame 29 starts at 29029.
        EXPECT_EQ(shownAt(image, 0, 0).frame, c.landsOn / c.clip.rateDenominator);
    }
}

TEST_F(VideoLoaderR3DTest, SeekRefusesAMissingTimescaleAndKeepsUnclampedNegativeTimes)
{
    auto loader = openClip(SyntheticClipSettings{4, 2, 10, 30000, 1001});
    // A timescale of 0 gives no way to convert the value, so the seek is refused instead of
    // dividing by it.
    EXPECT_FALSE(loader->seek(100, 0, false, false));
    // An unclamped seek accepts a time before the clip, and the failure only comes with the next
    // read.
    ASSERT_TRUE(loader->seek(-1001, 30000, false, false));
    // Before the first frame there is nothing to decode.
    FloatImage image(1, 1, 3);
    // 7/9 is a marker no read would produce, so finding it again proves that the failed read did
    // not write the time.
    VideoLoaderSaverTime time(7, 9);
    EXPECT_EQ(readQuietly(*loader, image, &time), kVideoReadFailed);
    EXPECT_EQ(time, VideoLoaderSaverTime(7, 9));
    // The failed read leaves the loader usable; seeking back into the clip is enough to read
    // again.
    EXPECT_TRUE(loader->seek(0, 30000, false, false));
    EXPECT_EQ(readQuietly(*loader, image, &time), kVideoReadVideo);
    EXPECT_EQ(time, VideoLoaderSaverTime(0, 30000));
}

// Half size is chosen only when both needed dimensions are stated and fit within half the clip,
// here 32 x 16. One pixel more in either direction, as in 33 x 16 or 32 x 17, brings back the full
// frame.
TEST_F(VideoLoaderR3DTest, DecodesAtHalfResolutionWhenTheNeededSizeFitsInHalf)
{
    struct Case
    {
        int needWidth, needHeight;
        int width, height;
        // Source pixels for each delivered pixel along one axis, which callers need to map
        // positions back to the full frame.
        float scale;
    } cases[] = {
        {32, 16, 32, 16, 2.0f}, // exactly half
        {10, 5, 32, 16, 2.0f},
        {33, 16, 64, 32, 1.0f},
        {32, 17, 64, 32, 1.0f},
        {0, 0, 64, 32, 1.0f},   // nothing stated: full size
        {10, 0, 64, 32, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.needWidth << " x " << c.needHeight);
        auto loader = openClip(SyntheticClipSettings{64, 32, 3, 24, 1});
        ::testing::internal::CaptureStdout();
        loader->setMaxFrameSizeNeeded(c.needWidth, c.needHeight);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "max size video frame needed set to " + std::to_string(c.needWidth) + " " + std::to_string(c.needHeight)
                + "\n");
        FloatImage image(1, 1, 3);
        ASSERT_EQ(readQuietly(*loader, image, nullptr), kVideoReadVideo);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.scale, c.scale);
        // Pixel (x, y) of a half-size frame shows source pixel (2x, 2y).
        const int s = int(c.scale);
        // The bottom right pixel (31, 15) of a half-size frame shows source (62, 30), and at full
        // size (63, 31) shows itself.
        EXPECT_EQ(shownAt(image, c.width - 1, c.height - 1), (Shown{0, (c.width - 1) * s, (c.height - 1) * s}));
    }
}

// A quarter of this clip, 1024 x 540, would still cover the 960 x 540 asked for, yet the loader
// goes no lower than half.
TEST_F(VideoLoaderR3DTest, FourKClipNeededAtQuarterHDDecodesAtHalfSize)
{
    auto loader = openClip(SyntheticClipSettings{4096, 2160, 2, 24000, 1001});
    ::testing::internal::CaptureStdout();
    loader->setMaxFrameSizeNeeded(960, 540);
    FloatImage image(1, 1, 3);
    // Called directly because a capture is already running to collect both the size message and
    // the decode messages.
    ASSERT_EQ(loader->readVideoFrame(image, nullptr), kVideoReadVideo);
    // 13271040 is 2048 x 1080 x 6, so the buffer is sized for the half-size frame and not for the
    // whole one.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "max size video frame needed set to 960 540\nread dims R3D 2048 1080, need 13271040 bytes\n"
        "  CLEARING BUFFER\nsoftware decoding\n");
    EXPECT_EQ(image.width, 2048);
    EXPECT_EQ(image.height, 1080);
    EXPECT_EQ(image.scale, 2.0f);
    // The SDK's own count shows that the decode ran at half resolution, rather than a full frame
    // being shrunk afterwards.
    EXPECT_EQ(sdk.halfResolutionDecodes.load(), 1);
}

TEST_F(VideoLoaderR3DTest, OrientationTurnsTheDeliveredFrame)
{
    // An 8 x 4 source: which source pixel each corner of the delivered image shows.
    struct Case
    {
        int orientation;
        int width, height;
        // Three corners are enough to tell a turn from a mirror image. For orientation 6,
        // delivered (x, y) shows source (y, 3 - x), so the top left shows (0, 3); for 8 it shows
        // (7 - y, x), so the top left shows (7, 0).
        Shown topLeft, topRight, bottomLeft;
    } cases[] = {
        {1, 8, 4, {0, 0, 0}, {0, 7, 0}, {0, 0, 3}},
        {3, 8, 4, {0, 7, 3}, {0, 0, 3}, {0, 7, 0}},
        {6, 4, 8, {0, 0, 3}, {0, 0, 0}, {0, 7, 3}}, // quarter turn clockwise
        {8, 4, 8, {0, 7, 0}, {0, 7, 3}, {0, 0, 0}}, // quarter turn counter-clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        auto loader = openClip(SyntheticClipSettings{8, 4, 1, 24, 1});
        // Clockwise turns go 1, 6, 3, 8, so orientation 8 takes three. The loop ends only because
        // each case uses one of those four values.
        while (loader->orientation() != c.orientation)
            loader->rotate(true);
        EXPECT_EQ(loader->width(true), c.width);
        EXPECT_EQ(loader->height(true), c.height);
        EXPECT_EQ(loader->width(false), 8);
        EXPECT_EQ(loader->height(false), 4);
        for (const int channels : {3, 4}) {
            FloatImage image(1, 1, channels);
            ASSERT_EQ(readQuietly(*loader, image, nullptr), kVideoReadVideo);
            // The clip has a single frame, so without going back to it the four-channel pass would
            // meet the end of the clip.
            ASSERT_TRUE(loader->seek(0, 24, false, false));
            ASSERT_EQ(image.width, c.width);
            ASSERT_EQ(image.height, c.height);
            // The caller's image decides the channel count; the read changes its size but not its
            // channels.
            ASSERT_EQ(image.channels, channels);
            EXPECT_EQ(shownAt(image, 0, 0), c.topLeft);
            EXPECT_EQ(shownAt(image, c.width - 1, 0), c.topRight);
            EXPECT_EQ(shownAt(image, 0, c.height - 1), c.bottomLeft);
            if (channels == 4) {
                EXPECT_EQ(image.row(0)[3], 255.0f); // alpha untouched
            }
        }
    }
}

TEST_F(VideoLoaderR3DTest, FourKClipTurnedAQuarterIsDeliveredUpright)
{
    auto loader = openClip(SyntheticClipSettings{4096, 2160, 1, 24, 1});
    loader->rotate(true);
    EXPECT_EQ(loader->orientation(), 6);
    EXPECT_EQ(loader->width(true), 2160);
    EXPECT_EQ(loader->width(false), 4096);
    FloatImage image(1, 1, 3);
    ASSERT_EQ(readQuietly(*loader, image, nullptr), kVideoReadVideo);
    EXPECT_EQ(image.width, 2160);
    EXPECT_EQ(image.height, 4096);
    // The bottom right of the turned image shows the source's top right pixel (4095, 0), and 4095
    // % 256 is 255.
    EXPECT_EQ(shownAt(image, 2159, 4095), (Shown{0, 4095 % 256, 0}));
}

TEST_F(VideoLoaderR3DTest, RotateStepsThroughTheFourOrientations)
{
    // No clip is opened: the orientation belongs to the loader and can be turned beforehand. Four
    // clockwise turns end at 1 again, which is where the second loop starts.
    VideoLoaderR3D loader;
    std::vector<int> clockwise;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(loader.rotate(true));
        clockwise.push_back(loader.orientation());
    }
    EXPECT_EQ(clockwise, (std::vector<int>{6, 3, 8, 1}));
    std::vector<int> counterClockwise;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(loader.rotate(false));
        counterClockwise.push_back(loader.orientation());
    }
    EXPECT_EQ(counterClockwise, (std::vector<int>{8, 3, 6, 1}));
}

TEST_F(VideoLoaderR3DTest, AFailedDecodeDeliversNothingAndKeepsThePosition)
{
    sdk.gpuAvailable = true;
    auto loader = openClip(SyntheticClipSettings{4, 2, 3, 24, 1});
    sdk.failNextGpuDecodes = 1;
    FloatImage image(1, 1, 3);
    // Another marker, set so the test can see whether a failed read touches the scale.
    image.scale = 3.0f;
    VideoLoaderSaverTime time(7, 9);
    // The GPU failure is reported to the caller; no frame from the processor decoder is delivered
    // in its place.
    EXPECT_EQ(readQuietly(*loader, image, &time), kVideoReadFailed);
    EXPECT_EQ(time, VideoLoaderSaverTime(7, 9));
    // Unlike the time, the scale is reset even though the read failed, so callers cannot count on
    // it surviving.
    EXPECT_EQ(image.scale, 1.0f);
    ASSERT_EQ(readQuietly(*loader, image, &time), kVideoReadVideo);
    // Frame 0 arrives on the second attempt, so the failed read did not advance the position and a
    // caller can simply retry.
    EXPECT_EQ(time, VideoLoaderSaverTime(0, 24));
}

TEST_F(VideoLoaderR3DTest, ClipsThatStateNoUsableSizeOrRateFailToOpen)
{
    struct Case
    {
        const char* what;
        // Each case spoils one property of an otherwise valid clip, except the unbounded one,
        // whose 100000 x 100000 pixels exceed a 32-bit count.
        SyntheticClipSettings clipSettings;
    } cases[] = {
        {"rate denominator 0", {4, 2, 3, 24, 0}},
        {"rate numerator 0", {4, 2, 3, 0, 1}},
        {"no width", {0, 2, 3, 24, 1}},
        {"negative height", {4, -2, 3, 24, 1}},
        {"unbounded size", {100000, 100000, 3, 24, 1}},
        {"negative frame count", {4, 2, -1, 24, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdk.addClip("bad.r3d", c.clipSettings);
        VideoLoaderR3D loader;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(loader.open("bad.r3d"));
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(loader.isOpen());
        FloatImage image(1, 1, 3);
        // A loader whose open failed answers like a finished clip, not with kVideoReadFailed, so a
        // read loop stops in the ordinary way.
        EXPECT_EQ(readQuietly(loader, image, nullptr), kVideoReadEnd);
    }
    // This path was never registered, so the refusal comes from the clip not being found rather
    // than from its properties.
    VideoLoaderR3D loader;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(loader.open("unknown.r3d"));
    ::testing::internal::GetCapturedStdout();
}

TEST_F(VideoLoaderR3DTest, HasNoAudio)
{
    auto loader = openClip(SyntheticClipSettings{4, 2, 3, 24, 1});
    EXPECT_FALSE(loader->hasAudio());
    EXPECT_FALSE(loader->hasMoreAudio());
    EXPECT_EQ(loader->audioSampleRate(), 0);
    GrowArray<int> audio;
    // Asking for sound gives the end at once rather than a failure, as for a track that has run
    // out.
    EXPECT_EQ(loader->readAudio(audio, nullptr), kVideoReadEnd);
    FloatImage image(1, 1, 3);
    ::testing::internal::CaptureStdout();
    // Passing an audio array does not change the result: the video frame is delivered and the
    // array stays empty.
    EXPECT_EQ(loader->readFrame(image, &audio, nullptr), kVideoReadVideo);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(audio.count, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(loader->getFormatInformation(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n\n\nVideoLoaderR3D::getFormatInformation()\n\n\n\n");
}

TEST_F(VideoLoaderR3DTest, CloseEndsTheClipAndAnotherOpenStartsAgain)
{
    sdk.gpuAvailable = true;
    auto loader = openClip(SyntheticClipSettings{4, 2, 3, 24, 1});
    loader->rotate(true);
    loader->close();
    EXPECT_FALSE(loader->isOpen());
    EXPECT_EQ(loader->frameCount(), 0);
    EXPECT_EQ(loader->timescale(), 0);
    EXPECT_EQ(loader->width(false), 0);
    // Only the value is compared, as timescale() reports 0 once the clip is closed.
    EXPECT_EQ(loader->duration().value, 0);
    // Closing clears what came from the clip, but the rotation is the user's choice and carries
    // over to the next open.
    EXPECT_EQ(loader->orientation(), 6); // kept
    FloatImage image(1, 1, 3);
    EXPECT_EQ(readQuietly(*loader, image, nullptr), kVideoReadEnd);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(loader->open("clip.r3d"));
    // Opening again on the same loader prints nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    sdk.gpuDecodes = 0;
    EXPECT_EQ(readQuietly(*loader, image, nullptr), kVideoReadVideo);
    EXPECT_EQ(sdk.gpuDecodes.load(), 1);
    // The 4 x 2 clip comes out 2 wide because the quarter turn made before close still applies.
    EXPECT_EQ(image.width, 2); // still turned
}

// These tests use no fixture, so each sets the SDK pointer itself instead of relying on what an
// earlier test left.
TEST(R3dWithoutSdk, ClipsFailToOpenWithTheDecoderMessages)
{
    setR3dSdk(nullptr);
    VideoLoaderR3D loader;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(loader.open("/nowhere/clip.r3d"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Error: Unable to load the R3DDecoder dynamic library 13, This could be caused by the file being missing, or "
        "potentially missing the cudart or OpenCL dynamic library.\nUnable to create R3DDecoder instance Error: 13\n");
    EXPECT_FALSE(loader.isOpen());
    FloatImage image(1, 1, 3);
    EXPECT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadEnd);
    // After a failed first open the time is 0 in a timescale of 30000, whereas a loader that has
    // been closed reports a timescale of 0.
    EXPECT_EQ(loader.duration(), VideoLoaderSaverTime(0, 30000));
    EXPECT_FALSE(loader.hasMoreVideo());
}

TEST(R3dWithoutSdk, StartUpReportsTheFailure)
{
    setR3dSdk(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(startR3dSdk("/opt/tindralux"));
    // Stopping after a failed start adds no output, as the exact comparison below shows.
    stopR3dSdk();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to initialize R3D SDK: 1\n");

    SyntheticR3dSdk synthetic;
    setR3dSdk(&synthetic);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(startR3dSdk("/opt/tindralux"));
    stopR3dSdk();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The synthetic SDK is a local, so the global pointer has to be cleared before it goes out of
    // scope or later tests would follow a dangling pointer.
    setR3dSdk(nullptr);
}

} // namespace
