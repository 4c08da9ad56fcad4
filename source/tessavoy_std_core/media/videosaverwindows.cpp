#include "media/videosaverwindows.h"

#include "platform/parallel.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

namespace {

// How far from a whole number a single-precision value must lie to truncate as the
// double formula does, for samples within kExactRange: the two differ by well under a
// ten-thousandth there.
constexpr float kWholeMargin = 1.0f / 1024.0f;
constexpr float kExactRange = 1024.0f;

inline bool clearOfWhole(float v)
{
    const float f = std::fabs(v - static_cast<float>(static_cast<int>(v)));
    return f > kWholeMargin && f < 1.0f - kWholeMargin;
}

inline bool inExactRange(float r, float g, float b)
{
    return std::fabs(r) <= kExactRange && std::fabs(g) <= kExactRange && std::fabs(b) <= kExactRange;
}

inline std::uint8_t toSample(float v)
{
    return static_cast<std::uint8_t>(clampFloat(v, 0.0f, 255.0f));
}

// The formulas of rgbPairToYuy2 in single precision.
inline float lumaOf(float r, float g, float b)
{
    return 0.257f * r + 0.504f * g + 0.098f * b + 16.0f;
}
inline float blueDifferenceOf(float r, float g, float b)
{
    return 0.439f * b - (0.291f * g + 0.148f * r) + 128.0f;
}
inline float redDifferenceOf(float r, float g, float b)
{
    return 0.439f * r - 0.368f * g - 0.071f * b + 128.0f;
}

// Y, U and V of one pixel as the YUY2 formulas give them.
inline std::uint8_t exactLuma(double r, double g, double b)
{
    return yuy2Sample(0.257 * r + 0.504 * g + 0.098 * b + 16.0);
}
inline std::uint8_t exactBlueDifference(double r, double g, double b)
{
    return yuy2Sample(0.439 * b - (0.291 * g + 0.148 * r) + 128.0);
}
inline std::uint8_t exactRedDifference(double r, double g, double b)
{
    return yuy2Sample(0.439 * r - 0.368 * g - 0.071 * b + 128.0);
}

// Row y of the image as packed RGB, width pixels: black outside the image, grey images
// read as grey.
void rgbRow(const FloatImage& image, int y, int width, float* out)
{
    int inside = 0;
    if (image.buffer && y < image.height) {
        inside = std::min(width, image.width);
        const float* p = image.row(y);
        const int c = image.channels;
        if (c == 3) {
            std::copy(p, p + 3 * inside, out);
        } else {
            for (int x = 0; x < inside; ++x, p += c) {
                out[3 * x] = p[0];
                out[3 * x + 1] = c >= 3 ? p[1] : p[0];
                out[3 * x + 2] = c >= 3 ? p[2] : p[0];
            }
        }
    }
    std::fill(out + 3 * inside, out + 3 * width, 0.0f);
}

// Y of a row of packed RGB; the pixels single precision cannot settle are done again.
void lumaRow(const float* rgb, int width, std::uint8_t* out)
{
    bool unsettled = false;
    for (int x = 0; x < width; ++x) {
        const float r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
        const float y = lumaOf(r, g, b);
        out[x] = toSample(y);
        unsettled |= !(clearOfWhole(y) && inExactRange(r, g, b));
    }
    if (!unsettled)
        return;
    for (int x = 0; x < width; ++x) {
        const float r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
        if (!(clearOfWhole(lumaOf(r, g, b)) && inExactRange(r, g, b)))
            out[x] = exactLuma(r, g, b);
    }
}

// U and V of the first pixel of each pair, averaged over rows a and b.
void chromaRow(const float* a, const float* b, int pairs, std::uint8_t* u, std::uint8_t* v)
{
    for (int i = 0; i < pairs; ++i) {
        const float* p = a + 6 * i;
        const float* q = b + 6 * i;
        const float ua = blueDifferenceOf(p[0], p[1], p[2]);
        const float ub = blueDifferenceOf(q[0], q[1], q[2]);
        const float va = redDifferenceOf(p[0], p[1], p[2]);
        const float vb = redDifferenceOf(q[0], q[1], q[2]);
        int uA = toSample(ua), uB = toSample(ub), vA = toSample(va), vB = toSample(vb);
        if (!(inExactRange(p[0], p[1], p[2]) && clearOfWhole(ua) && clearOfWhole(va))) {
            uA = exactBlueDifference(p[0], p[1], p[2]);
            vA = exactRedDifference(p[0], p[1], p[2]);
        }
        if (!(inExactRange(q[0], q[1], q[2]) && clearOfWhole(ub) && clearOfWhole(vb))) {
            uB = exactBlueDifference(q[0], q[1], q[2]);
            vB = exactRedDifference(q[0], q[1], q[2]);
        }
        u[i] = static_cast<std::uint8_t>((uA + uB + 1) >> 1);
        v[i] = static_cast<std::uint8_t>((vA + vB + 1) >> 1);
    }
}

} // namespace

void floatImageToYuv420(const FloatImage& image, const MediaSinkPicture& picture)
{
    const int width = picture.width;
    const int pairs = width / 2;
    parallelForBlocks(0, picture.height / 2, [&](int first, int end) {
        std::vector<float> a(static_cast<std::size_t>(width) * 3), b(a.size());
        for (int r = first; r < end; ++r) {
            rgbRow(image, 2 * r, width, a.data());
            rgbRow(image, 2 * r + 1, width, b.data());
            lumaRow(a.data(), width, picture.y + 2 * r * picture.yStride);
            lumaRow(b.data(), width, picture.y + (2 * r + 1) * picture.yStride);
            chromaRow(a.data(), b.data(), pairs, picture.u + r * picture.uStride, picture.v + r * picture.vStride);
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
    MediaSinkPicture picture;
    if (!fWriter.videoPicture(picture))
        return false;
    floatImageToYuv420(image, picture);
    return fWriter.writeVideoPicture(time.value, time.timescale);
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
    fAudioBuffer = std::vector<std::int16_t>();
    return ok;
}
