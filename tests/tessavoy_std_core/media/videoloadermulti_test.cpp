#include "media/videoloadermulti.h"

#include "platform/failurereason.h"

#include "syntheticr3dsdk.h"
#include "testclipwriter.h"
#include "utilities/floatimage.h"
#include "videotestfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// All three reads answer kVideoReadFailed here, while an R3D decoder with no clip open answers
// kVideoReadEnd, so callers can meet either value when nothing is open.
TEST(VideoLoaderMulti, WithoutADecoderAnswersTheFixedDefaults)
{
    VideoLoaderMulti loader;
    EXPECT_EQ(loader.timescale(), 30);
    EXPECT_EQ(loader.duration(), VideoLoaderSaverTime(0, 30));
    EXPECT_EQ(loader.lastFrameTime(), VideoLoaderSaverTime(0, 30));
    EXPECT_EQ(loader.orientation(), 1);
    FloatImage image(2, 2, 3);
    GrowArray<int> audio;
    EXPECT_EQ(loader.readFrame(image, &audio, nullptr), kVideoReadFailed);
    EXPECT_EQ(loader.readVideoFrame(image, nullptr), kVideoReadFailed);
    EXPECT_EQ(loader.readAudio(audio, nullptr), kVideoReadFailed);
    EXPECT_FALSE(loader.isOpen());
    EXPECT_FALSE(loader.hasAudio());
    EXPECT_FALSE(loader.seek(10, 30, false, false));
    EXPECT_FALSE(loader.seekToFraction(0.5f, false, false));
    EXPECT_FALSE(loader.seekToSeconds(1.0f, false, false));
    EXPECT_FALSE(loader.hasMoreAudio());
    EXPECT_FALSE(loader.hasMoreVideo());
    EXPECT_FALSE(loader.rotate(true));
    EXPECT_EQ(loader.frameCount(), 0);
    EXPECT_EQ(loader.framesPerSecond(), 0.0f);
    EXPECT_EQ(loader.audioSampleRate(), 0);
    EXPECT_EQ(loader.frameDurationValue(), 0);
    EXPECT_EQ(loader.width(true), 0);
    EXPECT_EQ(loader.height(false), 0);
    EXPECT_EQ(loader.getFormatInformation(), nullptr);
    EXPECT_EQ(loader.bitDepth(), 0);
    // These two return nothing; the check is that they can be called with no decoder to forward
    // to.
    loader.close();
    loader.setMaxFrameSizeNeeded(10, 10);
}

// A real mov file and a synthetic R3D clip, under names that test the extension rule.
class VideoLoaderMultiTest : public ::testing::Test
{
protected:
    // A failed ASSERT in here makes the framework skip the test body, so no test runs against
    // half-written files.
    void SetUp() override
    {
        av_log_set_level(AV_LOG_ERROR);
        ASSERT_TRUE(folder.ok());
        for (const char* name : {"clip.mov", "clip.r3d.mov", "noextension", "other.mov"}) {
            TestClipSettings clipSettings;
            clipSettings.path = folder.path(name);
            clipSettings.muxer = "mov";
            clipSettings.frames = 3;
            ASSERT_TRUE(writeTestClip(clipSettings));
        }
        // Registered too, so only the extension decides which decoder opens it.
        for (const char* name : {"clip.R3D", "clip.r3d", "clip.r3d.mov", "noextension"})
            sdk.addClip(folder.path(name), SyntheticClipSettings{8, 4, 5, 24000, 1001});
        sdk.gpuAvailable = true;
        // The SDK is handed over as a plain pointer to a fixture member, so TearDown has to clear
        // it before the fixture is destroyed.
        setR3dSdk(&sdk);
    }
    void TearDown() override { setR3dSdk(nullptr); }

    VideoTestFolder folder;
    SyntheticR3dSdk sdk;
};

TEST_F(VideoLoaderMultiTest, TheExtensionPicksTheDecoder)
{
    struct Case
    {
        const char* name;
        bool r3d;
    } cases[] = {
        {"clip.R3D", true},
        {"clip.r3d", true},
        {"clip.r3d.mov", false},
        {"noextension", false},
        {"clip.mov", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loader for each case means the creation message is due for every mov case, not
        // just the first one.
        VideoLoaderMulti loader;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(loader.open(folder.path(c.name).c_str()));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // The message must be there for the mov decoder and absent for the R3D one, so one
        // comparison covers both directions.
        EXPECT_EQ(printed.find("CREATING VideoLoaderWindows") != std::string::npos, !c.r3d);
        // The synthetic clip is 8 x 4 at 24000/1001, the mov file 64 x 48 at 25.
        EXPECT_EQ(loader.width(true), c.r3d ? 8 : 64);
        // 12800 ticks a second is 512 ticks for each frame at 25 frames a second.
        EXPECT_EQ(loader.timescale(), c.r3d ? 24000 : 12800);
        FloatImage image(1, 1, 3);
        VideoLoaderSaverTime time;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(loader.readVideoFrame(image, &time), kVideoReadVideo);
        ::testing::internal::GetCapturedStdout();
        // The image started as 1 x 1, so the read itself resized it to the clip's frame.
        EXPECT_EQ(image.width, c.r3d ? 8 : 64);
        EXPECT_EQ(loader.bitDepth(), 0);
    }
}

TEST_F(VideoLoaderMultiTest, KeepsItsDecoderUntilAPathOfTheOtherKindComes)
{
    VideoLoaderMulti loader;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(loader.open(folder.path("clip.mov").c_str()));
    EXPECT_TRUE(loader.open(folder.path("other.mov").c_str()));
    EXPECT_FALSE(loader.open(folder.path("missing.mov").c_str())); // a failed open keeps the decoder
    EXPECT_TRUE(loader.open(folder.path("clip.mov").c_str()));
    // Comparing the whole output shows that four opens, one of them failed, created a single
    // decoder and deleted none.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CREATING VideoLoaderWindows\n");

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(loader.open(folder.path("clip.r3d").c_str()));
    // Only the mov decoder announces itself, so a switch to R3D prints just the deletion and a
    // switch back prints just the creation.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "DELETING VideoLoaderWindows\n");
    // Five frames is the synthetic clip's count, the mov files having three, so the new decoder is
    // the one answering.
    EXPECT_EQ(loader.frameCount(), 5);
    EXPECT_TRUE(loader.rotate(true));
    EXPECT_EQ(loader.orientation(), 6);
    // Passing true gives the width after rotation, 4 for an 8 x 4 clip turned a quarter; false
    // gives the stored 8.
    EXPECT_EQ(loader.width(true), 4);
    EXPECT_EQ(loader.width(false), 8);

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(loader.open(folder.path("clip.mov").c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CREATING VideoLoaderWindows\n");
    // The rotation belonged to the R3D decoder and went with it, so changing the kind of file
    // brings back the upright orientation.
    EXPECT_EQ(loader.orientation(), 1);
}

TEST_F(VideoLoaderMultiTest, ForwardsSeeksAndReadsToItsDecoder)
{
    VideoLoaderMulti loader;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(loader.open(folder.path("clip.r3d").c_str()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loader.isOpen());
    EXPECT_EQ(loader.duration(), VideoLoaderSaverTime(5 * 1001 - 1, 24000));
    EXPECT_EQ(loader.lastFrameTime(), VideoLoaderSaverTime(4 * 1001, 24000));
    EXPECT_EQ(loader.frameDurationValue(), 1001);
    // The duration is 5004 ticks and its half, 2502, lies inside frame 2, which starts at 2002;
    // the snap moves back to that start.
    EXPECT_TRUE(loader.seekToFraction(0.5f, true, true));
    FloatImage image(1, 1, 3);
    VideoLoaderSaverTime time;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(loader.readFrame(image, nullptr, &time), kVideoReadVideo);
    EXPECT_EQ(time, VideoLoaderSaverTime(2 * 1001, 24000));
    EXPECT_TRUE(loader.seekToSeconds(0.0f, false, true));
    ASSERT_EQ(loader.readVideoFrame(image, &time), kVideoReadVideo);
    EXPECT_EQ(time, VideoLoaderSaverTime(0, 24000));
    // Half of 8 x 4 is exactly 4 x 2, so the next read may decode at half resolution. The request
    // takes effect without reopening the clip.
    loader.setMaxFrameSizeNeeded(4, 2);
    ASSERT_EQ(loader.readVideoFrame(image, &time), kVideoReadVideo);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.width, 4);
    EXPECT_FALSE(loader.hasAudio());
    EXPECT_FALSE(loader.hasMoreAudio());
    // After the seek to zero only frames 0 and 1 of the five have been read.
    EXPECT_TRUE(loader.hasMoreVideo());
    loader.close();
    EXPECT_FALSE(loader.isOpen());
}

} // namespace

// One loader goes through all the cases, so each failure has to replace the reason left by the one
// before it.
TEST_F(VideoLoaderMultiTest, AFailedOpenSaysWhy)
{
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the loader opens the file.
    std::ofstream(folder.path("notes.mov")) << "not a clip";
    TestClipSettings sound;
    sound.path = folder.path("sound.mov");
    sound.muxer = "mov";
    // With no video codec the clip holds sound alone: a valid mov file that the loader must still
    // refuse.
    sound.videoCodec = nullptr;
    sound.audioCodec = "pcm_s16le";
    sound.audioSeconds = 0.5;
    ASSERT_TRUE(writeTestClip(sound));
    struct Case
    {
        const char* name;
        const char* reason;
    } cases[] = {
        { "missing.mov", "No such file or directory" },
        { "notes.mov", "Invalid data found when processing input" },
        { "sound.mov", "the file holds no video" },
        { "unknown.r3d", "the R3D clip cannot be read (status 2)" },
    };
    VideoLoaderMulti loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(loader.open(folder.path(c.name).c_str()));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(failureReason(), c.reason);
    }
    // Without the camera maker's library no clip opens.
    setR3dSdk(nullptr);
    ::testing::internal::CaptureStdout();
    // This path is registered in the synthetic SDK, so the missing SDK is what makes the open
    // fail.
    EXPECT_FALSE(loader.open(folder.path("clip.r3d").c_str()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(failureReason(), "R3D clips cannot be read on this system");
}
