/*
 * Tests the two video writers, one making a slideshow from photos and one putting a still picture
 * over copied audio, along with their sizing, ordering and path helpers. The writers get a probing
 * saver that sits between them and the real one, counting calls and triggering a refusal or a
 * cancel at a chosen point. A cancel works through shared state: the saver hides the same progress
 * dialog that the writer was given. Results are then checked three ways: the return code, the
 * saver's counters, and the finished file read back from disk.
 */
#include "slideshow.h"
#include "stillaudiovideo.h"

#include "dialogwindow.h"

#include "media/intimagefile.h"
#include "media/tsmedialoader.h"
#include "media/tsmediasaver.h"
#include "utilities/intimage.h"

#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

// Passes everything to the real saver (or, without one, accepts everything and writes
// nothing), counts, refuses a chosen frame and hides the progress dialog at a chosen
// frame or audio chunk, as the user's "Cancel" does.
class ProbeSaver : public TSMediaSaver
{
public:
    // Takes ownership of the real saver, which may be null.
    explicit ProbeSaver(TSMediaSaver* real) : real_(real) {}

    bool open(const TSString& path, int width, int height, VideoLoaderSaverTime frameDuration, int hasAudio,
              int audioSampleRate, float quality, int codec) override
    {
        openedWidth = width;
        frameDuration_ = frameDuration;
        rate_ = audioSampleRate;
        return !real_ || real_->open(path, width, height, frameDuration, hasAudio, audioSampleRate, quality, codec);
    }
    bool writeVideoFrame(const IntImage& image) override
    {
        // Counted before the refusal, so a refused frame is included: refusing frame 5 leaves the
        // count at 5.
        frames++;
        if (frames == refuseFrame)
            return false;
        // Samples the first frame, and again the last one before a refusal. With the default of -1
        // the second comparison is against -2 and does not match.
        if (frames == 1 || frames == refuseFrame - 1)
            firstPixel = image.data8()[0];
        // The frame that triggers the cancel is still passed on, so cancelling at 45 leaves 45
        // frames in the file.
        if (frames == cancelAtFrame && progress)
            progress->hide();
        return !real_ || real_->writeVideoFrame(image);
    }
    VideoLoaderSaverTime videoTime() override
    {
        // Without a real saver the clock is derived from the frame count: 45 frames of 1/30 second
        // give 45/30, or 1.5 seconds. A refused frame advances it too, since it has been counted.
        return real_ ? real_->videoTime() : VideoLoaderSaverTime(frameDuration_.value * frames, frameDuration_.timescale);
    }
    bool writeAudio(const std::vector<int>& samples) override
    {
        chunks++;
        if (chunks == cancelAtChunk && progress)
            progress->hide();
        return !real_ || real_->writeAudio(samples);
    }
    // Without a real saver audio time stays at 0, however many chunks were accepted.
    VideoLoaderSaverTime audioTime() override { return real_ ? real_->audioTime() : VideoLoaderSaverTime(0, rate_); }
    bool finish() override
    {
        // Records that finishing was attempted, even when the real saver then reports failure.
        finished = true;
        return !real_ || real_->finish();
    }

    int frames = 0;
    int chunks = 0;
    int refuseFrame = -1;
    int cancelAtFrame = -1;
    int cancelAtChunk = -1;
    int openedWidth = 0;
    int firstPixel = -1;
    bool finished = false;
    // Not owned. While it is null, the cancel settings have no effect.
    DialogWindow* progress = nullptr;

private:
    std::unique_ptr<TSMediaSaver> real_;
    VideoLoaderSaverTime frameDuration_;
    int rate_ = 44100;
};

struct ProgressDialog
{
    // The dialog has to be visible before writing starts, because hiding it is what signals a
    // cancel.
    ProgressDialog() : dialog("Saving Video", "Processing", "Cancel", "", nullptr, "", nullptr) { dialog.show(); }
    DialogWindow dialog;
};

bool writePhoto(const std::string& path, int width, int height, unsigned char grey)
{
    IntImage picture(width, height, IntImage::RGB);
    std::memset(picture.data, grey, std::size_t(width) * height * 3);
    return saveIntImageFile(path, picture, 90.0f, nullptr);
}

TEST(Slideshow, PhotosAreFittedInsideTheFrameAndCentred)
{
    struct Case
    {
        int width, height;
        SlideshowPlacement expected;
    };
    // The smaller of the two scales wins. For 4000 x 3000 they are 0.48 and 0.36, so the photo
    // becomes 1440 x 1080 with (1920 - 1440) / 2 = 240 on each side. Small photos are enlarged, as
    // 800 x 600 shows, and a zero side gives an empty placement.
    const Case cases[] = {
        {4000, 3000, {240, 0, 1440, 1080}}, {1000, 2000, {690, 0, 540, 1080}}, {800, 600, {240, 0, 1440, 1080}},
        {1920, 1080, {0, 0, 1920, 1080}},   {3840, 100, {0, 515, 1920, 50}},   {0, 600, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SlideshowPlacement p = slideshowFit(c.width, c.height, 1920, 1080);
        EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}),
                  std::vector<int>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.width << " x " << c.height;
    }
}

TEST(Slideshow, RandomOrderShowsEveryPhotoOnce)
{
    EXPECT_EQ(slideshowOrder(4, false, 7), (std::vector<int>{0, 1, 2, 3}));
    // A single seed may happen to leave the order sorted, so only one of the 19 has to move
    // something.
    bool moved = false;
    for (std::uint32_t seed = 1; seed < 20; seed++) {
        std::vector<int> order = slideshowOrder(12, true, seed);
        moved = moved || !std::is_sorted(order.begin(), order.end());
        // Once sorted, the order must be exactly 0 to 11, which rules out both repeated and
        // skipped photos.
        std::sort(order.begin(), order.end());
        std::vector<int> all(12);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(order, all);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(slideshowOrder(12, true, 5), slideshowOrder(12, true, 5));
}

TEST(Slideshow, WritesEveryFrameAndReadsBackAtThirtyFramesPerSecond)
{
    TempFolder folder;
    std::vector<TSString> photos;
    for (int i = 0; i < 4; i++) {
        photos.push_back(folder.file("p" + std::to_string(i) + ".png"));
        // The widths differ (40, 48, 56 and 64), so photos of several shapes go through the
        // fitting.
        ASSERT_TRUE(writePhoto(photos.back(), 40 + 8 * i, 30, 200));
    }
    ProgressDialog progress;
    ProbeSaver saver(TSMediaSaver::create());
    SlideshowSettings settings;
    settings.width = 65; // lowered to even
    // Lowered to even as well: the file read back is 48 high.
    settings.height = 49;
    settings.secondsPerImage = 2.5f;
    settings.quality = 0.5f;
    const std::string out = folder.file("show.mp4");
    EXPECT_EQ(writeSlideshow(saver, out, photos, slideshowOrder(4, false, 0), {}, settings, progress.dialog),
              kSlideshowFinished);
    EXPECT_EQ(saver.openedWidth, 64);
    // 4 photos x 2.5 seconds x 30 frames a second = 300 frames, which is also the 10 seconds
    // expected of the file below.
    EXPECT_EQ(saver.frames, 300);
    EXPECT_EQ(progress.dialog.form.dialogText->text(), "Writing frame 300 of 300");
    const MediaProbe probe = probeMedia(out);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.video.width, 64);
    EXPECT_EQ(probe.video.height, 48);
    EXPECT_NEAR(av_q2d(probe.video.frameRate), 30.0, 0.01);
    EXPECT_NEAR(probe.video.seconds, 10.0, 0.1);
}

TEST(Slideshow, CancelFinishesAShorterFileAndARefusedFrameFinishesNothing)
{
    TempFolder folder;
    // The first path is never written, so the slideshow meets an unreadable photo and has to carry
    // on past it.
    const std::vector<TSString> photos = {folder.file("missing.png"), folder.file("p.png")};
    ASSERT_TRUE(writePhoto(photos[1], 32, 24, 255));
    SlideshowSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.secondsPerImage = 1.0f;
    {
        ProgressDialog progress;
        ProbeSaver saver(TSMediaSaver::create());
        saver.progress = &progress.dialog;
        // At one second a photo the full show would be 60 frames. Frame 45 falls in the second
        // photo, and the shortened file lasts 45 / 30 = 1.5 seconds.
        saver.cancelAtFrame = 45;
        const std::string out = folder.file("cancelled.mp4");
        EXPECT_EQ(writeSlideshow(saver, out, photos, {0, 1}, {}, settings, progress.dialog), kSlideshowCancelled);
        EXPECT_EQ(saver.frames, 45);
        EXPECT_EQ(saver.firstPixel, 0); // the photo that cannot be read is black
        const MediaProbe probe = probeMedia(out);
        ASSERT_TRUE(probe.opened);
        EXPECT_NEAR(probe.video.seconds, 1.5, 0.1);
    }
    {
        ProgressDialog progress;
        // With no real saver behind the probe, nothing reaches the disk unless the writer itself
        // creates a file.
        ProbeSaver saver(nullptr);
        saver.refuseFrame = 5;
        EXPECT_EQ(writeSlideshow(saver, folder.file("refused.mp4"), photos, {1, 0}, {}, settings, progress.dialog),
                  kSlideshowFailed);
        EXPECT_EQ(saver.frames, 5);
        EXPECT_FALSE(saver.finished);
        EXPECT_FALSE(fs::exists(folder.file("refused.mp4")));
    }
}

TEST(StillWithAudio, SizesAreHeldToTheLimitAndPercentagesToAPositiveDuration)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The longer side is held to 3840 and the other follows: 6000 x 4000 scales by 0.64 to 3840 x
    // 2560, and 3000 x 5000 by 0.768 to 2304 x 3840. A size within the limit is left alone.
    for (const Case& c : {Case{6000, 4000, 3840, 2560}, Case{3000, 5000, 2304, 3840}, Case{1920, 1080, 1920, 1080}}) {
        int w = c.width;
        int h = c.height;
        limitVideoSize(w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.expectedWidth, c.expectedHeight)) << c.width;
    }
    // 99.9 percent is cut down to 99 rather than rounded up to 100. A duration of zero or less
    // gives 0 instead of a division.
    EXPECT_EQ(audioCopyPercent(9.99, 10.0), 99);
    EXPECT_EQ(audioCopyPercent(5.0, 0.0), 0);
    EXPECT_EQ(audioCopyPercent(5.0, -1.0), 0);
}

TEST(StillWithAudio, AnOutputOntoTheAudioSourceOrTheDocumentIsRefused)
{
    TempFolder folder;
    const std::string audio = folder.file("song.mp4");
    testsupport::writeFile(audio, "x");
    fs::create_symlink(audio, folder.file("link.mp4"));
    EXPECT_TRUE(stillVideoOutputIsRefused(audio, audio, ""));
    // The link has a different path but leads to the audio file, so comparing the path text alone
    // would miss it.
    EXPECT_TRUE(stillVideoOutputIsRefused(folder.file("link.mp4"), audio, ""));
    // This photo does not exist on disk, so the match must also work for paths with no file behind
    // them.
    EXPECT_TRUE(stillVideoOutputIsRefused(folder.file("photo.jpg"), audio, folder.file("photo.jpg")));
    EXPECT_FALSE(stillVideoOutputIsRefused(folder.file("out.mp4"), audio, folder.file("photo.jpg")));
    EXPECT_FALSE(stillVideoOutputIsRefused(folder.file("out.mp4"), audio, ""));
}

// A ten-second sound file in its own folder with a loader opened on it. Tests must check opened
// before using the loader.
struct AudioSource
{
    AudioSource()
    {
        TestClipSettings clip;
        clip.path = folder.file("song.wav");
        clip.videoCodec = nullptr;
        clip.audioCodec = "pcm_s16le";
        clip.sampleRate = 44100;
        clip.audioSeconds = 10.0;
        written = writeTestClip(clip);
        loader.reset(TSMediaLoader::create());
        loader->setSkipVideo(true);
        // Short-circuits, so a clip that could not be written is not opened, and a single flag
        // covers all the steps.
        opened = written && loader->open(clip.path) && loader->hasAudio();
    }
    TempFolder folder;
    bool written = false;
    bool opened = false;
    // Declared after the folder, so it is destroyed first and lets go of the clip before the
    // folder goes.
    std::unique_ptr<TSMediaLoader> loader;
};

TEST(StillWithAudio, TheAudioIsCopiedUnderOneFramePerSecond)
{
    AudioSource source;
    ASSERT_TRUE(source.opened);
    IntImage picture(64, 48, IntImage::RGB);
    std::memset(picture.data, 90, 64 * 48 * 3);
    ProgressDialog progress;
    ProbeSaver saver(TSMediaSaver::create());
    const std::string out = source.folder.file("still.mp4");
    EXPECT_EQ(writeStillWithAudio(saver, *source.loader, out, picture, 0.5f, 1, progress.dialog), kStillVideoFinished);
    // Ten seconds of audio at one frame a second need about ten frames; up to two more are allowed
    // for covering the end.
    EXPECT_GE(saver.frames, 10);
    EXPECT_LE(saver.frames, 12);
    const QString shown = progress.dialog.form.dialogText->text();
    // Only the leading 9 is fixed, so the last percentage shown may be anywhere in the nineties.
    EXPECT_TRUE(shown.startsWith("Processing: 9") && shown.endsWith("% Completed...")) << shown.toStdString();
    const MediaProbe probe = probeMedia(out);
    ASSERT_TRUE(probe.audio.present);
    EXPECT_NEAR(probe.audio.seconds, 10.0, 1.0);
    // The picture track may fall short of the audio by at most one second, the length of one
    // frame.
    EXPECT_GE(probe.video.seconds + 1.0, probe.audio.seconds);
}

TEST(StillWithAudio, CancelStillFinishesTheFileAndARefusedFirstFrameFinishesNothing)
{
    IntImage picture(64, 48, IntImage::RGB);
    std::memset(picture.data, 90, 64 * 48 * 3);
    {
        AudioSource source;
        ASSERT_TRUE(source.opened);
        ProgressDialog progress;
        ProbeSaver saver(TSMediaSaver::create());
        saver.progress = &progress.dialog;
        // The third chunk is still handed to the real saver after the dialog is hidden, and no
        // fourth may follow.
        saver.cancelAtChunk = 3;
        const std::string out = source.folder.file("cancelled.mp4");
        EXPECT_EQ(writeStillWithAudio(saver, *source.loader, out, picture, 0.5f, 1, progress.dialog),
                  kStillVideoCancelled);
        EXPECT_EQ(saver.chunks, 3);
        const MediaProbe probe = probeMedia(out);
        ASSERT_TRUE(probe.audio.present);
        // The source lasts 10 seconds, so under 9 shows that copying really stopped early while
        // the file was still finished and readable.
        EXPECT_LT(probe.audio.seconds, 9.0);
        EXPECT_GE(probe.video.seconds + 1.0, probe.audio.seconds);
    }
    {
        AudioSource source;
        ASSERT_TRUE(source.opened);
        ProgressDialog progress;
        ProbeSaver saver(nullptr);
        saver.refuseFrame = 1;
        EXPECT_EQ(writeStillWithAudio(saver, *source.loader, source.folder.file("x.mp4"), picture, 0.5f, 1,
                                      progress.dialog),
                  kStillVideoFailed);
        EXPECT_FALSE(saver.finished);
        // No audio was offered, which shows that the picture is written first and its refusal ends
        // the job at once.
        EXPECT_EQ(saver.chunks, 0);
    }
}

} // namespace
