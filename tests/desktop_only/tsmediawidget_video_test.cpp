/*
 * Checks what a media display asks of its video loader, and what it then shows, on two real clips
 * written once for the whole suite. The loader is wrapped so that seeks and reads are noted as
 * short strings; a test acts on the display, waits with settle(), then takes the strings and
 * compares them. Taking empties the list, so an expectation covers just the calls since the
 * previous take. The frames are flat greys, so a single pixel tells which frame was decoded or
 * shown.
 */
#include "tsmediawidget.h"

#include "mediawidgettesting.h"

#include "media/videoloadermulti.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/media/videotestfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The index of a flat test frame from its centre pixel's grey; -1 when none matches.
int frameIndexOf(const FloatImage& image)
{
    if (!image.buffer)
        return -1;
    const float* p = image.row(image.height / 2) + (image.width / 2) * image.channels;
    // The tolerance takes up small changes of the grey in encoding and decoding. The first index
    // within 2.5 levels wins, so the answer is unambiguous only while the greys of two frames lie
    // more than 5 levels apart.
    for (int k = 0; k < 31; ++k)
        if (std::fabs(p[0] - testClipGrey(k)) < 2.5)
            return k;
    return -1;
}

// A real FFmpeg loader that writes down every seek and read the display makes. With
// honourMaxSize it decodes frames no larger than the display asked for, as a decoder
// that can decode small does.
class RecordingLoader : public VideoLoader
{
public:
    explicit RecordingLoader(bool honourMaxSize) : fHonourMaxSize(honourMaxSize) { }

    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        std::vector<std::string> calls;
        calls.swap(fCalls);
        return calls;
    }

    bool open(const GrowString& path) override { return fInner.open(path); }
    bool isOpen() override { return fInner.isOpen(); }
    void close() override { fInner.close(); }
    bool hasAudio() override { return fInner.hasAudio(); }
    bool seek(std::int64_t value, int timescale, bool snap, bool clamp) override
    {
        note("seek " + std::to_string(value) + "/" + std::to_string(timescale) + (snap ? " snap" : " exact"));
        return fInner.seek(value, timescale, snap, clamp);
    }
    bool seekToFraction(float fraction, bool snap, bool clamp) override
    {
        // Three characters keep one decimal: 0.8f prints as 0.800000 and is noted as 0.8. Further
        // decimals are cut, not rounded.
        note("fraction " + std::to_string(fraction).substr(0, 3));
        return fInner.seekToFraction(fraction, snap, clamp);
    }
    bool seekToSeconds(float seconds, bool snap, bool clamp) override
    {
        return fInner.seekToSeconds(seconds, snap, clamp);
    }
    int readFrame(FloatImage& image, GrowArray<int>* audio, VideoLoaderSaverTime* time) override
    {
        return fInner.readFrame(image, audio, time);
    }
    int readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time) override
    {
        const int result = fInner.readVideoFrame(image, time);
        // Both limits are 0 until the display sets them, and until then frames keep their full
        // size. Each side is capped by itself: 320 x 240 under a limit of 173 x 130 becomes 173 x
        // 130. Nearest sampling copies existing pixels, so a flat grey keeps its value and its
        // index can still be read.
        if (fHonourMaxSize && fMaxWidth > 0 && fMaxHeight > 0 && (fMaxWidth < image.width || fMaxHeight < image.height)) {
            FloatImage small(std::min(fMaxWidth, image.width), std::min(fMaxHeight, image.height), image.channels);
            small.sampleNearest(image);
            image.assign(small);
        }
        note("read " + std::to_string(frameIndexOf(image)));
        return result;
    }
    int readAudio(GrowArray<int>& audio, VideoLoaderSaverTime* time) override { return fInner.readAudio(audio, time); }
    int frameCount() override { return fInner.frameCount(); }
    float framesPerSecond() override { return fInner.framesPerSecond(); }
    int audioSampleRate() override { return fInner.audioSampleRate(); }
    std::int64_t frameDurationValue() override { return fInner.frameDurationValue(); }
    int timescale() override { return fInner.timescale(); }
    VideoLoaderSaverTime duration() override { return fInner.duration(); }
    VideoLoaderSaverTime lastFrameTime() override { return fInner.lastFrameTime(); }
    int width(bool oriented) override { return fInner.width(oriented); }
    int height(bool oriented) override { return fInner.height(oriented); }
    int orientation() override { return fInner.orientation(); }
    bool rotate(bool clockwise) override { return fInner.rotate(clockwise); }
    // The limit isn't passed to fInner, which goes on decoding as before; readVideoFrame does the
    // shrinking. It is noted only when honoured, so tests with a plain loader don't have to list
    // it.
    void setMaxFrameSizeNeeded(int width, int height) override
    {
        fMaxWidth = width;
        fMaxHeight = height;
        if (fHonourMaxSize)
            note("max " + std::to_string(width) + "x" + std::to_string(height));
    }
    void* getFormatInformation() override { return fInner.getFormatInformation(); }

private:
    void note(std::string call)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fCalls.push_back(std::move(call));
    }

    VideoLoaderMulti fInner;
    bool fHonourMaxSize;
    int fMaxWidth = 0;
    int fMaxHeight = 0;
    std::mutex fMutex;
    std::vector<std::string> fCalls;
};

using Calls = std::vector<std::string>;

class MediaDisplayVideo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);
        folder = std::make_unique<VideoTestFolder>();
        for (const auto& [name, width, height] : {std::tuple{"small.mov", 64, 48}, std::tuple{"large.mov", 320, 240}}) {
            TestClipSettings clip;
            clip.path = folder->path(name);
            clip.frames = 30;
            clip.width = width;
            clip.height = height;
            ASSERT_TRUE(writeTestClip(clip)) << name;
        }
    }
    static void TearDownTestSuite() { folder.reset(); }

    // The display's frame buffer holds this frame now.
    static int shownFrame(TSMediaWidget& widget)
    {
        // -2 means the display holds no image, -1 that its image matches no grey. The unlock
        // follows on either path, and the pixels are read before it.
        FloatImage* source = widget.lockImage();
        const int index = source ? frameIndexOf(*source) : -2;
        widget.unlockImage();
        return index;
    }
    static QSize frameSize(TSMediaWidget& widget)
    {
        FloatImage* source = widget.lockImage();
        const QSize size = source ? QSize(source->width, source->height) : QSize();
        widget.unlockImage();
        return size;
    }

    static std::unique_ptr<VideoTestFolder> folder;
};

std::unique_ptr<VideoTestFolder> MediaDisplayVideo::folder;

TEST_F(MediaDisplayVideo, NudgesStepAndSeeksJump)
{
    auto widget = quietDisplay(200, 150);
    WorkerSignals worker(*widget);
    // The gate sits in the filter chain, so closing it holds a render pass midway and lets the
    // test queue requests while the display is busy.
    auto gate = std::make_shared<PassGate>();
    GateFilter filter(gate);
    widget->setFilters(listOf({&filter}), false);
    auto* loader = new RecordingLoader(false);
    ASSERT_TRUE(loader->open(GrowString(folder->path("small.mov").c_str())));
    // The test keeps using its own pointer to the loader after handing it over, but not after
    // closeMedia(), and never deletes it.
    widget->setVideo(loader);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(loader->take(), (Calls{"fraction 0.0", "read 0"})) << "a new clip shows its first frame";
    EXPECT_EQ(worker.nudged, 0);
    EXPECT_EQ(widget->mediaSize(), QSize(64, 48));

    const std::int64_t step = loader->frameDurationValue();
    const int timescale = loader->timescale();
    ASSERT_GT(step, 0);
    struct Case
    {
        int frames;
        int shown;
        bool seeks;
    };
    // The cases build on one another: from frame 0 to 1, then 6, then 5. One step forward is
    // simply the next read; the longer and the backward step need a seek first.
    for (const Case c : {Case{1, 1, false}, Case{5, 6, true}, Case{-1, 5, true}}) {
        SCOPED_TRACE(c.frames);
        const VideoLoaderSaverTime before = widget->currentFrameTime();
        const int nudged = worker.nudged;
        widget->nudgeFrames(c.frames);
        ASSERT_TRUE(settle(*widget));
        Calls expected;
        // The target is the old frame's time in the loader's timescale plus the nudge in frame
        // durations: with frame 1 at one duration, a nudge of 5 seeks to 6 durations. The time is
        // therefore taken before the nudge.
        if (c.seeks)
            expected.push_back("seek " +
                               std::to_string(rescaleMediaTicks(before.value, before.timescale, timescale) +
                                              c.frames * step) +
                               "/" + std::to_string(timescale) + " snap");
        expected.push_back("read " + std::to_string(c.shown));
        EXPECT_EQ(loader->take(), expected);
        EXPECT_EQ(shownFrame(*widget), c.shown);
        EXPECT_EQ(worker.nudged, nudged + 1);
        std::lock_guard<std::mutex> lock(worker.mutex);
        EXPECT_EQ(worker.lastNudge, widget->currentFrameTime()) << "the signal carries the new frame's time";
    }

    // Three seeks while a pass runs: only the last counts, and a seek is no nudge.
    const int nudged = worker.nudged;
    gate->close();
    widget->requestRender(false, false);
    ASSERT_TRUE(gate->waitEntered(gate->enteredCount() + 1));
    widget->seekToFraction(0.1f);
    widget->seekToFraction(0.5f);
    widget->seekToFraction(0.8f);
    gate->release();
    ASSERT_TRUE(settle(*widget));
    // Of 30 frames, 0.8 is frame 24. The seeks to 0.1 and 0.5 leave no trace, neither as a seek
    // nor as a read.
    EXPECT_EQ(loader->take(), (Calls{"fraction 0.8", "read 24"}));
    EXPECT_EQ(shownFrame(*widget), 24);
    EXPECT_EQ(worker.nudged, nudged);

    // A nudge after a queued seek drops the seek.
    gate->close();
    widget->requestRender(false, false);
    ASSERT_TRUE(gate->waitEntered(gate->enteredCount() + 1));
    widget->seekToFraction(0.2f);
    widget->nudgeFrames(1);
    gate->release();
    ASSERT_TRUE(settle(*widget));
    // The nudge counts from the shown frame 24, so 25 is the next read and needs no seek; the
    // dropped seek to 0.2 would have led to frame 6.
    EXPECT_EQ(loader->take(), (Calls{"read 25"}));

    // Nothing wanted, nothing decoded.
    widget->requestRender(false, false);
    ASSERT_TRUE(settle(*widget));
    EXPECT_TRUE(loader->take().empty());

    widget->closeMedia();
    widget->nudgeFrames(1); // without a clip: nothing
    EXPECT_FALSE(widget->isRendering());
}

TEST_F(MediaDisplayVideo, ZoomingPastTheFrameDecodesItLarger)
{
    auto widget = quietDisplay(200, 150);
    auto* loader = new RecordingLoader(/*honourMaxSize*/ true);
    ASSERT_TRUE(loader->open(GrowString(folder->path("large.mov").c_str())));
    widget->setVideo(loader);
    ASSERT_TRUE(settle(*widget));
    // Fitted into 173 x 130.
    EXPECT_EQ(loader->take(), (Calls{"fraction 0.0", "max 173x130", "read 0"}));
    EXPECT_EQ(frameSize(*widget), QSize(173, 130));
    // Moving on to frame 1 first lets the check below tell a repeat of the shown frame from a
    // restart at frame 0.
    widget->nudgeFrames(1);
    ASSERT_TRUE(settle(*widget));
    loader->take();

    widget->setZoom(1.0f, 100, 75);
    widget->updateDisplayTimerFired();
    ASSERT_TRUE(settle(*widget));
    // The same frame again, without advancing, at the size now shown.
    const VideoLoaderSaverTime time = widget->currentFrameTime();
    // After frame 1 the loader would next deliver frame 2, so the display has to seek back to the
    // shown frame's own time. The new size limit has to be set before the read that uses it.
    EXPECT_EQ(loader->take(), (Calls{"seek " + std::to_string(time.value) + "/" + std::to_string(time.timescale) +
                                         " exact",
                                     "max 320x240", "read 1"}));
    EXPECT_EQ(frameSize(*widget), QSize(320, 240));
    EXPECT_EQ(shownFrame(*widget), 1);
}

TEST_F(MediaDisplayVideo, AFullSizeFrameIsNeverDecodedAgainForZoom)
{
    auto widget = quietDisplay(200, 150);
    auto* loader = new RecordingLoader(false);
    ASSERT_TRUE(loader->open(GrowString(folder->path("small.mov").c_str())));
    widget->setVideo(loader);
    ASSERT_TRUE(settle(*widget));
    loader->take();
    // Four times the clip's own size: the decoder has nothing larger to give.
    widget->setZoom(4.0f, 100, 75);
    // Repeated passes show that the display doesn't keep asking, though the 64 x 48 frame stays
    // smaller than its zoomed size.
    for (int i = 0; i < 3; ++i) {
        widget->requestRender(false, false);
        ASSERT_TRUE(settle(*widget));
    }
    EXPECT_TRUE(loader->take().empty());
    EXPECT_EQ(shownFrame(*widget), 0);
}

} // namespace
