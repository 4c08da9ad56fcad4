/*
 * Encodes integer images and 16-bit stereo samples through one sink writer. open sets the format
 * and zeroes two counters, which are the only clocks: videoTime derives from the frames written
 * and audioTime from the samples. Each write takes its time before advancing its counter, so both
 * streams start at 0. Images pass through intImageToYuy2 into a reused buffer, and finish
 * completes the file and frees the buffers.
 */
#include "media/tsmediasaverwindows.h"

#include "media/videosaverwindows.h"
#include "platform/parallel.h"
#include "utilities/intimage.h"

#include <cstdio>

namespace {

constexpr int kWmvCodec = 3;

// Sample is the stored type; shift brings it to a byte.
template <typename Sample, int Shift>
void convertRows(const Sample* samples, const IntImage& image, int width, int height, std::uint8_t* frame)
{
    // YUY2 packs two pixels into 4 bytes with shared colour, so all the work is done in pairs.
    const int pairs = width / 2;
    const std::size_t rowBytes = yuy2RowBytes(width);
    const int channels = image.channels;
    // Index 0 for green and blue lets the single grey channel stand for all three.
    const int green = image.layout == IntImage::Grey ? 0 : 1;
    const int blue = image.layout == IntImage::Grey ? 0 : 2;
    // Each row writes only its own rowBytes of the frame, so rows can run in parallel without
    // locking.
    parallelFor(0, height, [&](int y) {
        std::uint8_t* out = frame + rowBytes * static_cast<std::size_t>(y);
        int inside = 0;
        // An image 101 wide in a frame 200 wide gives min(100, 50) = 50 pairs, so its last column
        // is dropped. Rows below the image, or an image without samples, give 0.
        if (samples && y < image.height)
            inside = std::min(pairs, image.width / 2);
        if (inside > 0) {
            const Sample* row = samples + static_cast<std::size_t>(y) * image.width * channels;
            for (int j = 0; j < inside; ++j) {
                const Sample* p0 = row + static_cast<std::ptrdiff_t>(2 * j) * channels;
                const Sample* p1 = p0 + channels;
                rgbPairToYuy2(p0[0] >> Shift, p0[green] >> Shift, p0[blue] >> Shift, p1[0] >> Shift,
                    p1[green] >> Shift, p1[blue] >> Shift, out + 4 * j);
            }
        }
        // Black has to be converted as well: zero bytes are not black in YUY2, whose neutral
        // colour value is 128, and the reused buffer still holds the previous frame.
        for (int j = inside; j < pairs; ++j)
            rgbPairToYuy2(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, out + 4 * j);
    });
}

} // namespace

void intImageToYuy2(const IntImage& image, int width, int height, std::uint8_t* frame)
{
    if (image.depth == IntImage::Depth16)
        convertRows<std::uint16_t, 8>(image.data16(), image, width, height, frame);
    else
        convertRows<std::uint8_t, 0>(image.data8(), image, width, height, frame);
}

// The result of this finish is lost; a caller who needs to know that the file is complete calls
// finish itself.
TSMediaSaverWindows::~TSMediaSaverWindows()
{
    if (fWriter.isWriting())
        fWriter.finish();
}

bool TSMediaSaverWindows::open(const TSString& path, int width, int height, VideoLoaderSaverTime frameDuration,
    int hasAudio, int audioSampleRate, float quality, int codec)
{
    // Gives up any file still in progress before its settings and counters are overwritten.
    fWriter.abandon();
    fCodec = codec;
    fFramesWritten = 0;
    fSamplesWritten = 0;
    // Whole pixel pairs are needed, so a width of 1281 becomes 1280.
    fWidth = width % 2 != 0 ? width - 1 : width;
    fHeight = height;
    fFrameDurationValue = static_cast<int>(frameDuration.value);
    fFrameDurationTimescale = frameDuration.timescale;
    fFramesPerSecond = fFrameDurationValue != 0
        ? static_cast<float>(fFrameDurationTimescale) / static_cast<float>(fFrameDurationValue)
        : 0.0f;
    fQuality = quality;
    fAudioSampleRate = audioSampleRate;
    fHasAudio = hasAudio == 1;

    MediaSinkVideoFormat video;
    video.width = fWidth;
    video.height = fHeight;
    // The rate is the inverse of the frame duration, hence the swap: 1001/30000 s a frame is
    // 30000/1001, about 29.97 frames a second.
    video.frameRateNumerator = fFrameDurationTimescale;
    video.frameRateDenominator = fFrameDurationValue;
    video.wmv = fCodec == kWmvCodec;
    video.meanBitRate = videoMeanBitRate(fWidth, fHeight, fQuality);
    // gopSize reads fFramesPerSecond and fQuality, so both must be set before this call.
    video.gopSize = static_cast<std::uint32_t>(gopSize());
    // The AAC stream keeps the source's rate: a rate the encoder does not offer fails.
    MediaSinkAudioFormat audio;
    audio.inputSampleRate = fAudioSampleRate;
    audio.outputSampleRate = fAudioSampleRate;
    if (!fWriter.begin(path, video, fHasAudio ? &audio : nullptr)) {
        std::fputs("could not initialize sink writer...\n", stdout);
        return false;
    }
    return true;
}

int TSMediaSaverWindows::gopSize() const
{
    return videoGopSize(fFramesPerSecond, fQuality);
}

VideoLoaderSaverTime TSMediaSaverWindows::videoTime()
{
    // Multiplied in 64 bits so that long films do not overflow an int: 300 frames of 1001/30000
    // give 300300/30000, or 10.01 s.
    return VideoLoaderSaverTime(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(fFrameDurationValue) * fFramesWritten),
        fFrameDurationTimescale);
}

VideoLoaderSaverTime TSMediaSaverWindows::audioTime()
{
    // The counter holds single samples of both channels: 88200 of them are 44100 sample frames,
    // one second at 44100 Hz.
    return VideoLoaderSaverTime(
        static_cast<std::int64_t>(fSamplesWritten / static_cast<std::uint64_t>(fAudioChannels)), fAudioSampleRate);
}

bool TSMediaSaverWindows::writeVideoFrame(const IntImage& image)
{
    const VideoLoaderSaverTime t = videoTime();
    // Counted before anything can fail, so the video clock advances on every call, written or not.
    ++fFramesWritten;
    if (!fWriter.isWriting())
        return false;
    const std::size_t length = yuy2FrameBytes(fWidth, fHeight);
    if (fVideoBuffer.size() != length)
        fVideoBuffer.assign(length, 0);
    intImageToYuy2(image, fWidth, fHeight, fVideoBuffer.data());
    return fWriter.writeVideo(fVideoBuffer.data(), t.value, t.timescale);
}

bool TSMediaSaverWindows::writeAudio(const std::vector<int>& samples)
{
    // Nothing is counted here, so without audio audioTime stays at 0 and isAudioBehindVideo stays
    // true once a frame has been counted; a caller must not wait on it for a silent file.
    if (!fHasAudio || samples.empty())
        return true;
    const VideoLoaderSaverTime t = audioTime();
    fSamplesWritten += samples.size();
    // Samples must come in whole stereo pairs; only pairs reach the writer.
    const std::size_t pairs = samples.size() / 2;
    fAudioBuffer.resize(pairs * 2);
    // Restores the sign from the stored bit pattern: 65535 becomes -1.
    for (std::size_t i = 0; i < pairs * 2; ++i)
        fAudioBuffer[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[i]));
    if (!fWriter.writeAudio(fAudioBuffer.data(), pairs, t.value, t.timescale)) {
        std::fputs("writing audio failed\n", stdout);
        return false;
    }
    return true;
}

bool TSMediaSaverWindows::finish()
{
    const bool ok = fWriter.finish();
    // Assigning new vectors gives the memory back, where clear would keep the capacity.
    fVideoBuffer = std::vector<std::uint8_t>();
    fAudioBuffer = std::vector<std::int16_t>();
    return ok;
}
