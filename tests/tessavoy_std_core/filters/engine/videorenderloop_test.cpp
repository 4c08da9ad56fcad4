/*
 * Runs renderVideoJob on a two-second test clip and checks what reaches the encoder: frame sizes,
 * greys and times, the sound chunks and the closing finish. A recording saver sits where the
 * encoder would be; without an inner saver it accepts the calls itself, so a test needs an encoder
 * only when it reads the output file back. The suite writes the clip once, and render() turns
 * seconds into loader times and passes the fixture's queue, whose texts and cancel state the tests
 * use from inside the saver's frame callback. The last two tests call videoProgressText directly
 * with invented time stamps.
 */
#include "filters/engine/videorenderloop.h"

#include "filters/engine/processingqueue.h"
#include "filters/utility/imagemodexactsize.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "utilities/floatimage.h"

#include "tessavoy_std_core/filters/engine/testfilters.h"
#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/media/videotestfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Records what the loop hands the encoder; with an inner saver the calls go on to it.
class RecordingSaver : public VideoSaver
{
public:
    // Not owned. The tests point it at an encoder on their own stack, declared before this saver
    // so that it outlives it.
    VideoSaver* inner = nullptr;
    int opens = 0;
    int width = 0;
    int height = 0;
    bool hasAudio = false;
    std::vector<VideoLoaderSaverTime> frameTimes;
    std::vector<float> frameGreys; // the first sample of each frame
    std::vector<std::pair<int, int>> frameSizes;
    int audioWrites = 0;
    std::vector<VideoLoaderSaverTime> audioTimes; // of each chunk accepted
    std::vector<int> audioPairs;                  // its stereo sample pairs
    std::vector<int> audioFirstLeft;              // its first left sample
    // Counts refused frames too, while frameTimes grows only when a frame is accepted.
    int videoAttempts = 0;
    bool refuseVideo = false;
    bool finished = false;
    // Runs inside writeVideoFrame, so a test can read or change the queue in the middle of the
    // job.
    std::function<void(int written)> onFrame; // after each accepted frame

    bool open(const GrowString& path, int w, int h, VideoLoaderSaverTime frameRate, int timescale, bool audio,
              int sampleRate, float quality, int codec, void* format) override
    {
        // Counted before the inner saver is asked, so 0 means that the job never got as far as
        // opening.
        ++opens;
        width = w;
        height = h;
        hasAudio = audio;
        return !inner || inner->open(path, w, h, frameRate, timescale, audio, sampleRate, quality, codec, format);
    }
    bool writeVideoFrame(const FloatImage& image, VideoLoaderSaverTime time) override
    {
        ++videoAttempts;
        if (refuseVideo)
            return false;
        // The inner saver goes first: a frame it refuses is not recorded, which keeps
        // frameTimes.size() equal to the number of frames the encoder took.
        if (inner && !inner->writeVideoFrame(image, time))
            return false;
        frameTimes.push_back(time);
        frameGreys.push_back(image.buffer[0]);
        frameSizes.emplace_back(image.width, image.height);
        if (onFrame)
            onFrame(static_cast<int>(frameTimes.size()));
        return true;
    }
    void endVideo() override
    {
        if (inner)
            inner->endVideo();
    }
    bool writeAudio(const GrowArray<int>& samples, VideoLoaderSaverTime time) override
    {
        ++audioWrites;
        if (inner && !inner->writeAudio(samples, time))
            return false;
        audioTimes.push_back(time);
        // The samples are interleaved left and right, so 2048 of them are 1024 pairs, the unit in
        // which the chunk times are counted.
        audioPairs.push_back(samples.count / 2);
        // -1 marks an empty chunk. It cannot be mistaken for a sample, as the expected values are
        // unsigned 16-bit.
        audioFirstLeft.push_back(samples.count > 0 ? samples[0] : -1);
        return true;
    }
    void endAudio() override
    {
        if (inner)
            inner->endAudio();
    }
    bool finish() override
    {
        // Set even if the inner finish fails; it tells only that the job made the call.
        finished = true;
        return !inner || inner->finish();
    }
};

// A real loader with its clip's duration and frame count replaced.
class RestatedLoader : public VideoLoaderMulti
{
public:
    // Only these two figures are replaced; the frames and the sound still come from the opened
    // clip.
    VideoLoaderSaverTime statedDuration;
    int statedFrameCount = 0;
    VideoLoaderSaverTime duration() override { return statedDuration; }
    int frameCount() override { return statedFrameCount; }
};

constexpr int kClipFrames = 50; // two seconds at 25 frames per second

class VideoRenderLoopTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Keeps FFmpeg's warnings and information messages out of the test output.
        av_log_set_level(AV_LOG_ERROR);
        folder = new VideoTestFolder();
        TestClipSettings clip;
        clip.path = folder->path("clip.mov");
        clip.frames = kClipFrames;
        // Uncompressed sound comes back bit for bit, so the tests can compare exact samples. At 25
        // frames per second a frame spans 44100 / 25 = 1764 sample pairs.
        clip.audioCodec = "pcm_s16le";
        clip.sampleRate = 44100;
        ASSERT_TRUE(writeTestClip(clip));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static GrowString clipPath() { return GrowString(folder->path("clip.mov").c_str()); }
    static GrowString outputPath(const char* name) { return GrowString(folder->path(name).c_str()); }

    // A width and height of -1 leave the size to the filters or the clip. A missing in or out
    // point is passed as null, which is not the same as a point at 0 s.
    bool render(VideoLoader& loader, VideoSaver& saver, const GrowArray<ImageMod*>& filters, int width = -1,
                int height = -1, std::optional<double> startSeconds = {}, std::optional<double> endSeconds = {},
                bool withAudio = true)
    {
        // Counted in 1/30000 s: 0.4 s becomes 12000, and one frame of the clip lasts 1200. For a
        // missing point the 0 is a filler that is never passed on.
        const VideoLoaderSaverTime start(static_cast<std::int64_t>(startSeconds.value_or(0) * 30000), 30000);
        const VideoLoaderSaverTime end(static_cast<std::int64_t>(endSeconds.value_or(0) * 30000), 30000);
        return renderVideoJob(queue, loader, saver, clipPath(), outputPath("out.mov"), width, height, 1, filters,
                              90, 0, startSeconds ? &start : nullptr, endSeconds ? &end : nullptr, withAudio);
    }

    static VideoTestFolder* folder;
    // New for each test but shared by the render calls within one, so the table tests also show
    // that a queue and a loader can serve one job after another.
    ProcessingQueue queue;
    VideoLoaderMulti loader;
};

VideoTestFolder* VideoRenderLoopTest::folder = nullptr;

} // namespace

TEST_F(VideoRenderLoopTest, OutputSizeIsEvenAndAtLeastTwoByTwo)
{
    ImageModExactSize exact;
    // Odd on both axes, so that 1919 x 1081 has to come down to 1918 x 1080.
    exact.variableAt(0)->floatData()->value = 1919.0f;
    exact.variableAt(1)->floatData()->value = 1081.0f;
    // A size given by the job wins over the filter's: 101 x 33 becomes 100 x 32 although the
    // filter asks for far more. In the last case a height of 1 rounds down to 0, which no job can
    // write.
    struct Case
    {
        const char* name;
        GrowArray<ImageMod*> filters;
        int width;
        int height;
        bool ok;
        int writtenWidth;
        int writtenHeight;
    } cases[] = {
        {"computed by the output size", {&exact}, -1, -1, true, 1918, 1080},
        {"the clip's own", {}, -1, -1, true, 64, 48},
        {"given by the job", {&exact}, 101, 33, true, 100, 32},
        {"too small", {}, 3, 1, false, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSaver saver;
        // The out point at 0.2 s keeps the large renders down to a few frames.
        EXPECT_EQ(render(loader, saver, c.filters, c.width, c.height, 0.0, 0.2), c.ok);
        // An impossible size has to fail before the saver is opened, so that no output file is
        // begun.
        EXPECT_EQ(saver.opens, c.ok ? 1 : 0);
        if (!c.ok)
            continue;
        EXPECT_EQ(saver.width, c.writtenWidth);
        EXPECT_EQ(saver.height, c.writtenHeight);
        // Without a frame the loop below would pass having checked nothing.
        ASSERT_FALSE(saver.frameSizes.empty());
        for (const auto& size : saver.frameSizes)
            EXPECT_EQ(size, std::make_pair(c.writtenWidth, c.writtenHeight));
        EXPECT_TRUE(saver.finished);
    }
}

TEST_F(VideoRenderLoopTest, InAndOutPointsShiftAndLimitTheWrittenFrames)
{
    // Shows that the filter ran on the written frames: an unfiltered one would be about 10 too
    // dark, well outside the tolerance of 3.5.
    OffsetFilter offset(10.0f);
    const GrowArray<ImageMod*> filters{&offset};
    // The out point is inclusive: 1.0 s is frame 25, so frames 0 to 25 make 26. From 0.4 s, frame
    // 10, to frame 25 there are 16. With 0.41 and 0.99 s the first frames at or after them are 11
    // (0.44 s) and 25, which makes 15.
    struct Case
    {
        const char* name;
        std::optional<double> start;
        std::optional<double> end;
        int firstSource; // source frame of the first written frame
        int written;
    } cases[] = {
        {"whole clip", {}, {}, 0, kClipFrames},
        {"from one second", 1.0, {}, 25, 25},
        {"up to one second", {}, 1.0, 0, 26},
        {"an end beyond the clip", {}, 9.0, 0, kClipFrames},
        {"between", 0.4, 1.0, 10, 16},
        // Between frames: from the frame shown at the in point to the one shown at the
        // out point, each the first at or after its time.
        {"in and out between frames", 0.41, 0.99, 11, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSaver saver;
        ASSERT_TRUE(render(loader, saver, filters, -1, -1, c.start, c.end));
        // Has to stop the case on a mismatch, as the loop indexes the recorded frames up to
        // c.written.
        ASSERT_EQ(static_cast<int>(saver.frameTimes.size()), c.written);
        for (int i = 0; i < c.written; ++i) {
            // Neighbouring frames lie 8 apart in grey; the clip's encoder is off by up to 2.
            const int source = c.firstSource + i;
            // 3.5 leaves room for the encoder's error of 2, yet a neighbouring frame would still
            // be at least 8 - 2 = 6 away and fail.
            EXPECT_NEAR(saver.frameGreys[i], testClipGrey(source) + 10.0, 3.5) << "frame " << i;
            // The written time is the source frame's time less the first frame's.
            const double shown = (c.start ? i : source) / 25.0;
            // With an in point at 0.41 s, source frame 11 is written at 0 and frame 12 at 0.04 s.
            // Without one the first source frame is 0, so source and i are the same number.
            EXPECT_NEAR(saver.frameTimes[i].seconds(), shown, 1e-6) << "frame " << i;
        }
    }
}

TEST_F(VideoRenderLoopTest, AudioIsCopiedOnlyWhenAsked)
{
    for (const bool withAudio : {true, false}) {
        SCOPED_TRACE(withAudio);
        // A real encoder, because the result is judged by probing the file and not just by the
        // calls made.
        VideoSaverWindows encoder;
        RecordingSaver saver;
        saver.inner = &encoder;
        ASSERT_TRUE(render(loader, saver, {}, -1, -1, {}, {}, withAudio));
        EXPECT_EQ(saver.hasAudio, withAudio);
        EXPECT_EQ(saver.audioWrites > 0, withAudio);
        EXPECT_EQ(static_cast<int>(saver.frameTimes.size()), kClipFrames);
        // Both passes write the same out.mov, so the second also shows that no sound of the first
        // file is left in it.
        const MediaProbe probe = probeMedia(folder->path("out.mov"));
        ASSERT_TRUE(probe.opened);
        EXPECT_TRUE(probe.video.present);
        EXPECT_EQ(probe.audio.present, withAudio);
    }
}

// The sound of a trimmed job is the source's from the first frame written to the end of
// the last, one stretch from output time 0; the whole clip keeps all of its sound.
TEST_F(VideoRenderLoopTest, TheSoundRunsFromTheFirstFrameToTheEndOfTheLast)
{
    struct Case
    {
        const char* name;
        std::optional<double> start;
        std::optional<double> end;
        int firstFrame;
        int frames;
    } cases[] = {
        {"whole clip", {}, {}, 0, kClipFrames},
        {"in and out on frames", 0.4, 1.0, 10, 16},
        {"in and out between frames", 0.41, 0.99, 11, 15},
        {"from one second", 1.0, {}, 25, 25},
        {"up to one second", {}, 1.0, 0, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSaver saver;
        ASSERT_TRUE(render(loader, saver, {}, -1, -1, c.start, c.end));
        ASSERT_EQ(static_cast<int>(saver.frameTimes.size()), c.frames);
        ASSERT_FALSE(saver.audioTimes.empty());
        EXPECT_EQ(saver.audioTimes.front().value, 0) << "with the first frame";
        // The start expected of the next chunk, in sample pairs since the first written frame.
        std::int64_t next = 0;
        for (std::size_t k = 0; k < saver.audioTimes.size(); ++k) {
            // With a timescale equal to the sample rate, a time's value is a sample position and
            // can be compared exactly with the running count.
            ASSERT_EQ(saver.audioTimes[k].timescale, 44100);
            ASSERT_EQ(saver.audioTimes[k].value, next) << "chunk " << k << ": no gap, no overlap";
            next += saver.audioPairs[k];
        }
        // pcm: exactly the samples of the picture's stretch of the source.
        const std::int64_t first = std::llround(c.firstFrame / 25.0 * 44100);
        // The recorded ints hold the sample's 16 bits unsigned, so a sample of -1 is 65535; the
        // expected one is brought to that form. From frame 10 the sound starts at pair 17640.
        EXPECT_EQ(saver.audioFirstLeft.front(), std::uint16_t(testClipSample(first, 0)));
        // The total pins the end of the sound: 16 frames make 28224 pairs and 15 make 26460.
        EXPECT_EQ(next, std::llround(c.frames / 25.0 * 44100));
    }
}

TEST_F(VideoRenderLoopTest, CancellingLeavesAValidShorterFile)
{
    VideoSaverWindows encoder;
    RecordingSaver saver;
    saver.inner = &encoder;
    std::vector<std::string> shown;
    saver.onFrame = [&](int written) {
        shown.push_back(queue.statusText().c_str());
        if (written == 5) {
            // The callback runs inside the job and takes this mutex, which is not recursive: a
            // loop that held it while writing a frame would deadlock here.
            const std::lock_guard<std::mutex> status(queue.statusMutex);
            queue.cancelState = kCancelRunning;
        }
    };
    // A cancelled job still counts as a success, since what was written makes a complete file.
    ASSERT_TRUE(render(loader, saver, {}));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "") << "written before the first progress";
    EXPECT_EQ(shown[1], "Processing...");
    // rfind with position 0 tests for a prefix; the percentage and time that follow depend on the
    // machine's speed.
    EXPECT_EQ(shown[2].rfind("out.mov, ", 0), 0u) << shown[2];
    EXPECT_EQ(queue.progressText, GrowString("Cancelling..."));
    EXPECT_EQ(queue.cancelState, kCancelNone) << "a cancel of the running job is used up";
    EXPECT_TRUE(saver.finished);

    // A second loader reads the file back, so the count comes from the file itself and not from
    // the saver's record.
    VideoLoaderMulti check;
    ASSERT_TRUE(check.open(outputPath("out.mov")));
    FloatImage frame;
    int frames = 0;
    while (check.readVideoFrame(frame, nullptr) == kVideoReadVideo)
        ++frames;
    EXPECT_EQ(frames, static_cast<int>(saver.frameTimes.size()));
    // Frames may still follow the fifth, after which the cancel was set, so only a range is
    // certain.
    EXPECT_GE(frames, 5);
    EXPECT_LT(frames, kClipFrames);
}

TEST_F(VideoRenderLoopTest, AnEncoderThatKeepsRefusingEndsTheJobAsFailed)
{
    RecordingSaver saver;
    saver.refuseVideo = true;
    EXPECT_FALSE(render(loader, saver, {}));
    EXPECT_GE(saver.videoAttempts, 1);
    // The loop puts up with kMaxRefusedWrites refusals at most; the next one ends the job.
    EXPECT_LE(saver.videoAttempts, kMaxRefusedWrites + 1);
    // Even a failed job has to finish the saver, so that the encoder can close its file.
    EXPECT_TRUE(saver.finished);
}

TEST_F(VideoRenderLoopTest, NoFrameCountOrDurationDividesByNothing)
{
    // With a count of 0 there is nothing to divide by for the percentage; with 50 the count is
    // there but the zero duration cannot scale it.
    for (const int count : {0, kClipFrames}) {
        SCOPED_TRACE(count);
        RestatedLoader restated;
        restated.statedFrameCount = count;
        restated.statedDuration = VideoLoaderSaverTime(0, 30000);
        RecordingSaver saver;
        std::vector<std::string> shown;
        saver.onFrame = [&](int) { shown.push_back(queue.progressText.c_str()); };
        // With an in point the frame count is scaled by the duration: none here.
        ASSERT_TRUE(render(restated, saver, {}, -1, -1, 0.4));
        ASSERT_FALSE(shown.empty());
        for (const std::string& text : shown) {
            if (text.empty() || text == "Processing...")
                continue;
            int percent = -1;
            int minutes = -1;
            int seconds = -1;
            // A text with "nan" or "inf" in place of a number would convert fewer than three
            // fields and fail here.
            ASSERT_EQ(std::sscanf(text.c_str(), "out.mov, %d%% done, %d:%d left", &percent, &minutes, &seconds), 3)
                << text;
            // The ranges catch the wild integers that come from converting an infinite or
            // undefined quotient.
            EXPECT_TRUE(percent >= 0 && percent <= 100) << text;
            EXPECT_TRUE(minutes >= 0 && seconds >= 0 && seconds <= 59) << text;
        }
    }
}

TEST(VideoProgressText, FirstFrameThenPercentAndTimeLeft)
{
    // Mixes both kinds of separator; fileName() has to cut the path down to out.mov.
    const GrowString name("C:\\clips/out.mov");
    std::deque<std::int64_t> stamps;
    // Carries the estimate, in minutes, from one call to the next; -1 stands for none shown yet.
    float shown = -1.0f;
    // A single stamp spans no time, so there is no speed to estimate from.
    EXPECT_EQ(videoProgressText(name.fileName(), {1}, 1, 100, shown), GrowString("Processing..."));
    // Ten frames in 9 s over a window of 10 stamps: 0.9 s a frame, 90 frames left.
    for (int i = 0; i < 10; ++i)
        stamps.push_back(i * 1000000000LL);
    EXPECT_EQ(videoProgressText(name.fileName(), stamps, 10, 100, shown), GrowString("out.mov, 10% done, 01:21 left"));
    // 0.9 s x 90 frames are 81 s, which is 1.35 minutes here and 01:21 in the text.
    EXPECT_FLOAT_EQ(shown, 0.9f * 90.0f / 60.0f);

    struct Case
    {
        int rendered;
        int frameCount;
        const char* text;
    } cases[] = {
        {10, 0, "out.mov, 0% done, 00:00 left"},    // no frame count
        {150, 100, "out.mov, 100% done, 00:00 left"}, // more frames than counted
    };
    for (const Case& c : cases) {
        float estimate = -1.0f;
        EXPECT_EQ(videoProgressText(GrowString("out.mov"), stamps, c.rendered, c.frameCount, estimate),
                  GrowString(c.text));
    }
}

TEST(VideoProgressText, AfterTenFramesTheEstimateOnlyFallsOrJumpsUp)
{
    // Ten stamps over 10 s: one second a frame, so 120 frames left make 2 minutes.
    std::deque<std::int64_t> stamps;
    for (int i = 0; i < 10; ++i)
        stamps.push_back(i * 1000000000LL);
    // Moves the last stamp from 9 s to 10 s, so that ten stamps give an even second a frame.
    stamps.back() = 10000000000LL;
    // The estimate from the stamps is 2.0 minutes in each case; only the value shown before
    // differs. A rise of 0.05 minutes is held back as jitter, and one of 0.1 is let through.
    struct Case
    {
        int rendered;
        float before;
        float after;
    } cases[] = {
        {80, 2.5f, 2.0f},    // lower: shown
        {80, 1.95f, 1.95f},  // 3 s higher: kept
        {80, 1.9f, 2.0f},    // 6 s higher: shown
        {80, 2.0f, 2.0f},
        {10, 1.95f, 2.0f},   // up to ten frames every estimate is shown
    };
    for (const Case& c : cases) {
        float shown = c.before;
        // Adding 120 to the rendered count keeps 120 frames left whichever count the case uses.
        const GrowString text = videoProgressText(GrowString("a.mov"), stamps, c.rendered, c.rendered + 120, shown);
        EXPECT_FLOAT_EQ(shown, c.after) << c.rendered << " " << c.before << " " << text.c_str();
    }
}
