/*
 * Writes small clips with known content into a temporary folder, reads them back through the media
 * loader and compares pictures, samples and times with the formulas that made them. Several tests
 * exercise the handover between the two streams: a read of one stream can return
 * kMediaOtherStreamWaiting, and the caller must then take the other stream's data before going on.
 * Audio arrives as interleaved stereo, one int per sample with the 16-bit pattern in its low bits.
 */
#include "media/tsmedialoaderwindows.h"

#include "filters/utility/tscolormanager.h"

#include "testclipwriter.h"
#include "utilities/intimage.h"
#include "videotestfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Restores the sign of a sample stored as an unsigned 16-bit pattern: 55536 becomes -10000.
std::int16_t sampleAt(const std::vector<int>& samples, std::size_t i)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[i]));
}

// Half a second at 48 kHz is 24000 sample frames, which the loader delivers as 48000 ints because
// its output is stereo whatever the source's channel count.
TestClipSettings audioOnly(const std::string& path, int channels)
{
    TestClipSettings clipSettings;
    clipSettings.path = path;
    clipSettings.videoCodec = nullptr;
    clipSettings.audioCodec = "pcm_s16le";
    clipSettings.audioChannels = channels;
    clipSettings.sampleRate = 48000;
    clipSettings.audioSeconds = 0.5;
    return clipSettings;
}

// Ten frames at the default 25 fps last 0.4 s. The audio length is left at 0 and so follows the
// video, giving 19200 sample frames.
TestClipSettings videoWithAudio(const std::string& path)
{
    TestClipSettings clipSettings;
    clipSettings.path = path;
    clipSettings.frames = 10;
    clipSettings.audioCodec = "pcm_s16le";
    clipSettings.sampleRate = 48000;
    return clipSettings;
}

} // namespace

TEST(TSMediaLoaderFormats, ListsReadableTypes)
{
    std::vector<TSString> extensions;
    std::vector<TSString> descriptions;
    TSMediaLoader::getAudioFormats(extensions, &descriptions);
    EXPECT_EQ(extensions, (std::vector<TSString>{"mp3", "wav", "aiff aif", "aac", "m4a", "mp4"}));
    EXPECT_EQ(descriptions,
        (std::vector<TSString>{"MP3 Audio", "Wav Audio", "AIFF Audio", "AAC Audio", "M4A Audio", "MP4 Audio"}));
    extensions.clear();
    TSMediaLoader::getVideoFormats(extensions, nullptr);
    EXPECT_EQ(extensions, (std::vector<TSString>{"mov", "m4v", "mp4", "mpeg mpg", "avi"}));
    descriptions.clear();
    TSMediaLoader::getVideoFormats(extensions, &descriptions);
    EXPECT_EQ(descriptions.back(), "Microsoft AVI Video");
    // The descriptions were cleared before the second call but the extensions were not, so the
    // five video entries appear twice.
    EXPECT_EQ(extensions.size(), 10u); // appended, not replaced
}

TEST(TSMediaLoaderAudio, AudioOnlyFileReportsWaitingAudioThenTheEnd)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("tone.wav");
    ASSERT_TRUE(writeTestClip(audioOnly(path, 2)));

    std::unique_ptr<TSMediaLoader> loader(TSMediaLoader::create());
    ASSERT_TRUE(loader->open(path));
    EXPECT_TRUE(loader->isOpen());
    EXPECT_FALSE(loader->hasVideo());
    EXPECT_TRUE(loader->hasAudio());
    EXPECT_EQ(loader->audioSampleRate(), 48000);
    EXPECT_DOUBLE_EQ(loader->duration().seconds(), 0.5);

    IntImage image;
    VideoLoaderSaverTime time;
    std::vector<int> all;
    std::vector<int> chunk;
    int result = 0;
    int waits = 0;
    // Capture begins before the loop because the message is printed by the readVideoFrame call
    // that meets the end of the file. The later readAudio at the end is outside it.
    testing::internal::CaptureStdout();
    // An audio-only file still drives readVideoFrame: it answers that audio is waiting until the
    // file runs out, and one readAudio call must then deliver that chunk.
    while ((result = loader->readVideoFrame(image, time)) == kMediaOtherStreamWaiting) {
        ++waits;
        VideoLoaderSaverTime chunkTime;
        ASSERT_EQ(loader->readAudio(chunk, chunkTime), kMediaDelivered);
        // A chunk's time follows from what came before it: 2048 ints already collected are 1024
        // sample frames, or 1024 / 48000 s.
        EXPECT_DOUBLE_EQ(chunkTime.seconds(), all.size() / 2 / 48000.0);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(result, kMediaEnd);
    // More than one wait shows that the sound came in several chunks, so the time check above was
    // made at positions other than 0.
    EXPECT_GT(waits, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "reached end of stream video\n");
    ASSERT_EQ(all.size(), 48000u); // 24000 sample frames
    for (std::size_t i = 0; i < 24000; ++i) {
        ASSERT_EQ(sampleAt(all, 2 * i), testClipSample(i, 0)) << i;
        ASSERT_EQ(sampleAt(all, 2 * i + 1), testClipSample(i, 1)) << i;
    }
    EXPECT_EQ(loader->readAudio(chunk, time), kMediaEnd);
}

TEST(TSMediaLoaderAudio, MonoSourceGivesEqualChannels)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("mono.wav");
    ASSERT_TRUE(writeTestClip(audioOnly(path, 1)));
    TSMediaLoaderWindows loader;
    ASSERT_TRUE(loader.open(path));
    std::vector<int> chunk;
    VideoLoaderSaverTime time;
    std::size_t frames = 0;
    int loud = 0;
    while (loader.readAudio(chunk, time) == kMediaDelivered) {
        ASSERT_EQ(chunk.size() % 2, 0u);
        for (std::size_t i = 0; i < chunk.size(); i += 2) {
            ASSERT_EQ(chunk[i], chunk[i + 1]) << frames + i / 2;
            // Equal channels alone would also hold for silence, so loud samples are counted too.
            // The ramp spends about 60 % of its range beyond 4000, some 14400 of 24000 samples at
            // full level, which leaves room for a lower gain in the conversion.
            loud += std::abs(sampleAt(chunk, i)) > 4000;
        }
        frames += chunk.size() / 2;
    }
    EXPECT_EQ(frames, 24000u);
    EXPECT_GT(loud, 10000);
}

TEST(TSMediaLoaderAudio, SixChannelsAreMixedDownToStereo)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("six.wav");
    ASSERT_TRUE(writeTestClip(audioOnly(path, 6)));
    TSMediaLoaderWindows loader;
    ASSERT_TRUE(loader.open(path));
    std::vector<int> chunk;
    VideoLoaderSaverTime time;
    std::size_t elements = 0;
    bool differ = false;
    while (loader.readAudio(chunk, time) == kMediaDelivered) {
        elements += chunk.size();
        // The exact mix is not checked, just that left and right are not copies of one channel.
        for (std::size_t i = 0; i < chunk.size(); i += 2)
            differ = differ || chunk[i] != chunk[i + 1];
    }
    EXPECT_EQ(elements, 48000u); // 24000 stereo sample frames, not 6-channel ones
    EXPECT_TRUE(differ);
}

TEST(TSMediaLoaderAudio, SkippingVideoReadsEveryChunkInOrder)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("clip.mov");
    ASSERT_TRUE(writeTestClip(videoWithAudio(path)));
    TSMediaLoaderWindows loader;
    // Set before open, so that reading audio is not interrupted by decoded frames. The file still
    // reports that it has video.
    loader.setSkipVideo(true);
    ASSERT_TRUE(loader.open(path));
    EXPECT_TRUE(loader.hasVideo());
    std::vector<int> chunk;
    VideoLoaderSaverTime time;
    std::int64_t next = 0;
    int result = 0;
    while ((result = loader.readAudio(chunk, time)) == kMediaDelivered) {
        // Times are checked against a running count of sample frames, so a lost, repeated or
        // reordered chunk fails here or in the sample comparison.
        EXPECT_DOUBLE_EQ(time.seconds(), next / 48000.0);
        for (std::size_t i = 0; i < chunk.size(); i += 2)
            ASSERT_EQ(sampleAt(chunk, i), testClipSample(next + static_cast<std::int64_t>(i / 2), 0));
        next += static_cast<std::int64_t>(chunk.size() / 2);
    }
    EXPECT_EQ(result, kMediaEnd);
    EXPECT_EQ(next, 19200); // 0.4 s
    IntImage image;
    // Reading the audio through has used up the file, so no skipped picture is left to deliver.
    EXPECT_EQ(loader.readVideoFrame(image, time), kMediaEnd);
}

TEST(TSMediaLoaderVideo, FramesInOrderWithTheAudioDrained)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("clip.mov");
    ASSERT_TRUE(writeTestClip(videoWithAudio(path)));
    std::unique_ptr<TSMediaLoader> loader(TSMediaLoader::create());
    ASSERT_TRUE(loader->open(path));
    EXPECT_TRUE(loader->hasVideo());
    EXPECT_TRUE(loader->hasAudio());
    EXPECT_DOUBLE_EQ(loader->duration().seconds(), 0.4);
    // Starts with the wrong size, layout and depth on purpose: the loader has to reshape the image
    // it is given into 64 x 48 RGB with 16 bits.
    IntImage image(5, 5, IntImage::RGBA, IntImage::Depth8);
    VideoLoaderSaverTime time;
    std::vector<int> scratch;
    int k = 0;
    while (loader->readVideoFrameSkippingAudio(image, time, scratch) == kMediaDelivered) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        EXPECT_DOUBLE_EQ(time.seconds(), k / 25.0);
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 48);
        EXPECT_EQ(image.layout, IntImage::RGB);
        EXPECT_EQ(image.depth, IntImage::Depth16);
        std::uint16_t pixel[4];
        image.pixel16(32, 24, pixel);
        // Dividing by 257 brings 16-bit values onto the 0..255 scale. Neighbouring frames differ
        // by 7 * 255 / 219, about 8.15, so a tolerance of 2.5 absorbs coding loss without
        // accepting the wrong frame.
        EXPECT_NEAR(pixel[0] / 257.0, testClipGrey(k), 2.5);
        EXPECT_EQ(pixel[0], pixel[1]);
        ++k;
    }
    EXPECT_EQ(k, 10); // the last frame out of the decoder's delay included
    // Shows that the skipped audio really passed through the scratch buffer.
    EXPECT_FALSE(scratch.empty());
}

TEST(TSMediaLoaderVideo, AFrameDecodedWhileReadingAudioWaitsForReadVideoFrame)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("clip.mov");
    ASSERT_TRUE(writeTestClip(videoWithAudio(path)));
    TSMediaLoaderWindows loader;
    ASSERT_TRUE(loader.open(path));
    std::vector<int> chunk;
    VideoLoaderSaverTime time;
    int result = 0;
    int chunks = 0;
    while ((result = loader.readAudio(chunk, time)) == kMediaDelivered)
        ++chunks;
    // The first frame decoded stops the audio and is the one readVideoFrame delivers.
    ASSERT_EQ(result, kMediaOtherStreamWaiting);
    EXPECT_GT(chunks, 0);
    IntImage image;
    ASSERT_EQ(loader.readVideoFrame(image, time), kMediaDelivered);
    // Time 0 and the grey of frame 0 prove that the frame decoded during readAudio was kept, not
    // dropped in favour of the next one.
    EXPECT_EQ(time.value, 0);
    std::uint16_t pixel[4];
    image.pixel16(0, 0, pixel);
    EXPECT_NEAR(pixel[0] / 257.0, testClipGrey(0), 2.5);
}

TEST(TSMediaLoaderOpen, FilesWithoutStreamsAndMissingFiles)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string subtitles = folder.path("words.srt");
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nAgain\n";
    TSMediaLoaderWindows loader;
    // A subtitle file is a container FFmpeg can open, so open succeeds although there is nothing
    // to see or hear.
    ASSERT_TRUE(loader.open(subtitles));
    EXPECT_TRUE(loader.isOpen());
    EXPECT_FALSE(loader.hasVideo());
    EXPECT_FALSE(loader.hasAudio());
    IntImage image;
    std::vector<int> chunk;
    VideoLoaderSaverTime time;
    testing::internal::CaptureStdout();
    // This first read passes over both subtitle packets, at 0 and 2000 ms, before reaching the
    // end. The audio read after it therefore adds just its own end message.
    EXPECT_EQ(loader.readVideoFrame(image, time), kMediaEnd);
    EXPECT_EQ(loader.readAudio(chunk, time), kMediaEnd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "DECODING ignoring packet at time 0\nDECODING ignoring packet at time 2000\n"
        "reached end of stream video\nreached end of stream audio\n");

    // The loader still has the subtitle file open at this point, so the failed open must also
    // leave it closed.
    EXPECT_FALSE(loader.open(folder.path("missing.mp4")));
    EXPECT_FALSE(loader.isOpen());
    EXPECT_EQ(loader.readVideoFrame(image, time), kMediaEnd);

    // A closed loader keeps nothing of its last file.
    const std::string clip = folder.path("clip.mov");
    ASSERT_TRUE(writeTestClip(videoWithAudio(clip)));
    ASSERT_TRUE(loader.open(clip));
    // Stops after one chunk, leaving the file part read, so that close has pending data to
    // discard.
    ASSERT_EQ(loader.readAudio(chunk, time), kMediaDelivered);
    loader.close();
    EXPECT_FALSE(loader.isOpen());
    EXPECT_FALSE(loader.hasAudio());
    EXPECT_EQ(loader.readAudio(chunk, time), kMediaEnd);
}

TEST(TSMediaLoaderVideo, ColourProfileOfTheVideoStream)
{
    VideoTestFolder folder;
    ASSERT_TRUE(folder.ok());
    TestClipSettings tagged = videoWithAudio(folder.path("tagged.mov"));
    tagged.iccProfile = getAdobeRgbIccProfile();
    // An empty profile would make the writer skip the tag, and the comparison below would then
    // pass by matching empty with empty.
    ASSERT_FALSE(tagged.iccProfile.empty());
    ASSERT_TRUE(writeTestClip(tagged));
    const TestClipSettings plain = videoWithAudio(folder.path("plain.mov"));
    ASSERT_TRUE(writeTestClip(plain));

    TSMediaLoaderWindows loader;
    ASSERT_TRUE(loader.open(tagged.path));
    EXPECT_EQ(loader.iccProfile(), tagged.iccProfile);
    // The same loader is reused without closing, so a profile left over from the tagged file would
    // show here.
    ASSERT_TRUE(loader.open(plain.path));
    EXPECT_TRUE(loader.iccProfile().empty());
    ASSERT_TRUE(loader.open(tagged.path));
    loader.close();
    EXPECT_TRUE(loader.iccProfile().empty());
}
