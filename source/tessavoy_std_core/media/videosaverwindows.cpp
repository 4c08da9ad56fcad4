#include "media/videosaverwindows.h"

#include "platform/parallel.h"
#include "utilities/floatimage.h"

#include <cmath>
#include <cstdio>

namespace {

// The AAC stream of this saver is always at this rate; other input rates are resampled.
constexpr int kOutputSampleRate = 44100;
constexpr int kWmvCodec = 5;

} // namespace

std::uint32_t videoMeanBitRate(int width, int height, float quality)
{
    const std::int64_t pixels = std::int64_t(width) * height;
    const float g = static_cast<float>(std::trunc(static_cast<double>(pixels) * 0.3));
    const float q = std::sqrt(quality) * quality;
    const float rate = (10.0f * static_cast<float>(pixels) - g) * q + g;
    if (!(rate > 0.0f))
        return 0;
    return rate >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(rate);
}

int videoGopSize(float framesPerSecond, float quality)
{
    const float q = std::sqrt(quality) * quality;
    const float f = std::trunc(framesPerSecond + framesPerSecond);
    const float quarter = std::trunc(framesPerSecond * 0.25f);
    const float gop = std::trunc(f - (f - quarter) * q);
    if (!(gop > 0.0f))
        return 0;
    return gop >= 2147483647.0f ? 2147483647 : static_cast<int>(gop);
}

std::size_t yuy2RowBytes(int width)
{
    return width > 0 ? static_cast<std::size_t>(width / 2) * 4 : 0;
}

std::size_t yuy2FrameBytes(int width, int height)
{
    return height > 0 ? yuy2RowBytes(width) * static_cast<std::size_t>(height) : 0;
}

void floatImageToYuy2(const FloatImage& image, int width, int height, std::uint8_t* frame)
{
    const int pairs = width / 2;
    const std::size_t rowBytes = yuy2RowBytes(width);
    const int channels = image.channels;
    const bool colour = channels >= 3;
    parallelFor(0, height, [&](int y) {
        std::uint8_t* out = frame + rowBytes * static_cast<std::size_t>(y);
        int inside = 0; // pairs whose two pixels lie in the image
        if (image.buffer && y < image.height)
            inside = std::min(pairs, image.width / 2);
        if (inside > 0) {
            const float* row = image.row(y);
            for (int i = 0; i < inside; ++i) {
                const float* p0 = row + static_cast<std::ptrdiff_t>(2 * i) * channels;
                const float* p1 = p0 + channels;
                if (colour)
                    rgbPairToYuy2(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], out + 4 * i);
                else
                    rgbPairToYuy2(p0[0], p0[0], p0[0], p1[0], p1[0], p1[0], out + 4 * i);
            }
        }
        for (int i = inside; i < pairs; ++i) {
            // An odd image's last pixel still shows beside a black one.
            const int x0 = 2 * i;
            if (image.buffer && y < image.height && x0 < image.width) {
                const float* p0 = image.row(y) + static_cast<std::ptrdiff_t>(x0) * channels;
                const double r = p0[0], g = colour ? p0[1] : p0[0], b = colour ? p0[2] : p0[0];
                rgbPairToYuy2(r, g, b, 0.0, 0.0, 0.0, out + 4 * i);
            } else {
                rgbPairToYuy2(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, out + 4 * i);
            }
        }
    });
}

bool VideoSaverWindows::open(const GrowString& path, int width, int height, VideoLoaderSaverTime frameRate, int,
    bool hasAudio, int audioSampleRate, float quality, int codec, void*)
{
    fWmv = codec == kWmvCodec;
    fWriter.abandon();
    fVideoEnded = false;
    fWidth = width;
    fHeight = height;
    fFrameRateNumerator = static_cast<int>(static_cast<std::uint32_t>(frameRate.value));
    fFrameRateDenominator = frameRate.timescale;
    fQuality = quality;
    fAudioSampleRate = audioSampleRate;
    fHasAudio = hasAudio;
    fFramesPerSecond = fFrameRateDenominator > 0 ? static_cast<float>(fFrameRateNumerator / fFrameRateDenominator) : 0.0f;

    MediaSinkVideoFormat video;
    video.width = width;
    video.height = height;
    video.frameRateNumerator = fFrameRateNumerator;
    video.frameRateDenominator = fFrameRateDenominator;
    video.wmv = fWmv;
    video.meanBitRate = meanBitRate();
    video.gopSize = static_cast<std::uint32_t>(gopSize());
    MediaSinkAudioFormat audio;
    audio.inputSampleRate = audioSampleRate;
    audio.outputSampleRate = kOutputSampleRate;
    if (!fWriter.begin(path.c_str(), video, hasAudio ? &audio : nullptr)) {
        std::fputs("could not initialize sink writer...\n", stdout);
        return false;
    }
    return true;
}

bool VideoSaverWindows::writeVideoFrame(const FloatImage& image, VideoLoaderSaverTime time)
{
    if (fVideoEnded)
        return true;
    if (!fWriter.isWriting())
        return false;
    const std::size_t length = yuy2FrameBytes(fWidth, fHeight);
    if (fVideoBuffer.size() != length)
        fVideoBuffer.assign(length, 0);
    floatImageToYuy2(image, fWidth, fHeight, fVideoBuffer.data());
    return fWriter.writeVideo(fVideoBuffer.data(), time.value, time.timescale);
}

void VideoSaverWindows::endVideo()
{
    fVideoEnded = true;
}

bool VideoSaverWindows::writeAudio(const GrowArray<int>& samples, VideoLoaderSaverTime time)
{
    if (!fHasAudio || samples.count <= 0)
        return true;
    const std::size_t pairs = static_cast<std::size_t>(samples.count / 2);
    fAudioBuffer.resize(pairs * 2);
    for (std::size_t i = 0; i < pairs * 2; ++i)
        fAudioBuffer[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(samples.items[i]));
    return fWriter.writeAudio(fAudioBuffer.data(), pairs, time.value, time.timescale);
}

void VideoSaverWindows::endAudio() {}

bool VideoSaverWindows::finish()
{
    const bool ok = fWriter.finish();
    fVideoBuffer = std::vector<std::uint8_t>();
    fAudioBuffer = std::vector<std::int16_t>();
    return ok;
}
