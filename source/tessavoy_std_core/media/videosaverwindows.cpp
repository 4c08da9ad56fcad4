/*
 * Turns float RGB frames and integer stereo samples into the input of the platform's
 * MediaSinkWriter. open stores the settings, derives bit rate and GOP size from them and begins
 * the writer, so it comes before the writes. A video frame borrows a picture from the writer, is
 * converted into it by row pairs in parallel and is handed back with its time; audio is first
 * narrowed to 16 bits in a buffer the saver keeps. finish completes the file and reports whether
 * that worked. The packed YUY2 conversion is not called by the saver; it sets the values the
 * planar one reproduces.
 */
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
constexpr int kConversionThreads = 4;

} // namespace

// Runs from 0.3 bits per second for each pixel at quality 0 to 10 at quality 1, along quality to
// the power 1.5; the frame rate plays no part. For 1920 x 1080 (2073600 pixels) g is 622080:
// quality 0.25 gives q = 0.125 and a rate of 3136320, quality 1 gives 20736000.
std::uint32_t videoMeanBitRate(int width, int height, float quality)
{
    // Widened before the multiplication, so that large sizes do not overflow int.
    const std::int64_t pixels = std::int64_t(width) * height;
    const float g = static_cast<float>(std::trunc(static_cast<double>(pixels) * 0.3));
    const float q = std::sqrt(quality) * quality;
    const float rate = (10.0f * static_cast<float>(pixels) - g) * q + g;
    // The negated test also catches NaN, which the square root of a negative quality gives.
    if (!(rate > 0.0f))
        return 0;
    // As a float the limit rounds up to 2^32, so a rate that would not fit is caught before the
    // cast, which is undefined for it.
    return rate >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(rate);
}

// Falls from two seconds of frames at quality 0 to a quarter of a second at quality 1. At 30
// frames per second f is 60 and quarter is 7, so quality 0.25 gives 60 - 53 * 0.125 = 53.375, cut
// to 53.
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

// An odd last column has no partner and is left out: width 5 gives 2 pairs, 8 bytes.
std::size_t yuy2RowBytes(int width)
{
    return width > 0 ? static_cast<std::size_t>(width / 2) * 4 : 0;
}

std::size_t yuy2FrameBytes(int width, int height)
{
    return height > 0 ? yuy2RowBytes(width) * static_cast<std::size_t>(height) : 0;
}

// The caller provides yuy2FrameBytes(width, height) bytes. A row writes only its own span of them,
// which is what lets the rows run in parallel.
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
        // With an image 5 pixels wide and a frame 8 wide, the loop above fills pairs 0 and 1, pair
        // 2 joins pixel 4 with black, and pair 3 is black altogether.
        for (int i = inside; i < pairs; ++i) {
            // An odd image's last pixel still shows beside a black one.
            const int x0 = 2 * i;
            if (image.buffer && y < image.height && x0 < image.width) {
                const float* p0 = image.row(y) + static_cast<std::ptrdiff_t>(x0) * channels;
                const double r = p0[0], g = colour ? p0[1] : p0[0], b = colour ? p0[2] : p0[0];
                rgbPairToYuy2(r, g, b, 0.0, 0.0, 0.0, out + 4 * i);
            } else {
                // Black is not zero bytes here: the offsets in the formulas make it 16, 128, 16,
                // 128.
                rgbPairToYuy2(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, out + 4 * i);
            }
        }
    });
}

namespace {

// The YUY2 formulas of rgbPairToYuy2 over rows of planar samples: the same double
// arithmetic on the same float inputs, stored as yuy2Sample stores it (to single
// precision, limited to 0..255, truncated), in loops that vectorise. The row helpers
// are always inlined, so that they are built for each processor of convertRowPair.
[[gnu::always_inline]] inline std::uint8_t toSample(double v)
{
    return static_cast<std::uint8_t>(clampFloat(static_cast<float>(v), 0.0f, 255.0f));
}

// One row of the picture as three planes of width samples: black outside the image,
// grey images read as grey.
struct RowPlanes
{
    explicit RowPlanes(int width) : r(width), g(width), b(width) {}

    // Rewrites all samples of the three planes, so a scratch used for an earlier row leaves
    // nothing behind. For a row below the image, inside stays 0 and the fills make the whole row
    // black.
    [[gnu::always_inline]] inline void load(const FloatImage& image, int y)
    {
        const int width = static_cast<int>(r.size());
        int inside = 0;
        if (image.buffer && y < image.height) {
            inside = std::min(width, image.width);
            const float* __restrict p = image.row(y);
            const int c = image.channels;
            if (c == 3) {
                split<3>(p, inside);
            } else if (c == 4) {
                split<4>(p, inside);
            } else {
                for (int x = 0; x < inside; ++x) {
                    r[x] = p[x * c];
                    g[x] = p[x * c];
                    b[x] = p[x * c];
                }
            }
        }
        std::fill(r.begin() + inside, r.end(), 0.0f);
        std::fill(g.begin() + inside, g.end(), 0.0f);
        std::fill(b.begin() + inside, b.end(), 0.0f);
    }

    // The channel count is a template argument so that the stride is a constant in the loop, which
    // helps it vectorise.
    template <int Channels>
    [[gnu::always_inline]] inline void split(const float* __restrict p, int n)
    {
        float* __restrict rr = r.data();
        float* __restrict gg = g.data();
        float* __restrict bb = b.data();
        for (int x = 0; x < n; ++x) {
            rr[x] = p[Channels * x];
            gg[x] = p[Channels * x + 1];
            bb[x] = p[Channels * x + 2];
        }
    }

    std::vector<float> r, g, b;
};

[[gnu::always_inline]] inline void lumaRow(const RowPlanes& p, std::uint8_t* __restrict out)
{
    const int width = static_cast<int>(p.r.size());
    const float* __restrict r = p.r.data();
    const float* __restrict g = p.g.data();
    const float* __restrict b = p.b.data();
    for (int x = 0; x < width; ++x)
        out[x] = toSample(0.257 * r[x] + 0.504 * g[x] + 0.098 * b[x] + 16.0);
}

// U and V of the first pixel of each pair of one row.
[[gnu::always_inline]] inline void chromaRow(const RowPlanes& p, int pairs, std::uint8_t* __restrict u, std::uint8_t* __restrict v)
{
    const float* __restrict r = p.r.data();
    const float* __restrict g = p.g.data();
    const float* __restrict b = p.b.data();
    for (int i = 0; i < pairs; ++i)
        u[i] = toSample(0.439 * b[2 * i] - (0.291 * g[2 * i] + 0.148 * r[2 * i]) + 128.0);
    for (int i = 0; i < pairs; ++i)
        v[i] = toSample(0.439 * r[2 * i] - 0.368 * g[2 * i] - 0.071 * b[2 * i] + 128.0);
}

// (a + b + 1) / 2, the chroma of a pair of rows.
[[gnu::always_inline]] inline void averageRows(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, int n, std::uint8_t* __restrict out)
{
    // The sum is computed as int, so 255 + 255 + 1 does not wrap. Halves round up: 100 and 101
    // give 101.
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((a[i] + b[i] + 1) >> 1);
}

} // namespace

namespace {

// Scratch of one block of row pairs: the two rows' planes and their chroma.
struct PairScratch
{
    // The chroma buffer holds four strips of width / 2 bytes: U of both rows, then V of both rows.
    explicit PairScratch(int width) : a(width), b(width), chroma(static_cast<std::size_t>(width / 2) * 4) {}
    RowPlanes a, b;
    std::vector<std::uint8_t> chroma;
};

// Row pair r of the picture; built also for processors with AVX-512 and with AVX2 (the
// same operations on wider registers), chosen when the program starts.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void convertRowPair(const FloatImage& image,
                                                                       const MediaSinkPicture& picture, int r,
                                                                       PairScratch& s)
{
    const int pairs = picture.width / 2;
    std::uint8_t* ua = s.chroma.data();
    std::uint8_t* ub = ua + pairs;
    std::uint8_t* va = ub + pairs;
    std::uint8_t* vb = va + pairs;
    // Pair r = 3 reads image rows 6 and 7 and writes luma rows 6 and 7 and chroma row 3. No two
    // pairs share an output row, so they can run at the same time as long as each thread has its
    // own scratch.
    s.a.load(image, 2 * r);
    s.b.load(image, 2 * r + 1);
    lumaRow(s.a, picture.y + 2 * r * picture.yStride);
    lumaRow(s.b, picture.y + (2 * r + 1) * picture.yStride);
    chromaRow(s.a, pairs, ua, va);
    chromaRow(s.b, pairs, ub, vb);
    averageRows(ua, ub, pairs, picture.u + r * picture.uStride);
    averageRows(va, vb, pairs, picture.v + r * picture.vStride);
}

} // namespace

void floatImageToYuv420(const FloatImage& image, const MediaSinkPicture& picture)
{
    parallelForBlocks(0, picture.height / 2, [&](int first, int end) {
        // One scratch for each block: never shared between threads, and allocated once for many
        // row pairs.
        PairScratch scratch(picture.width);
        for (int r = first; r < end; ++r)
            convertRowPair(image, picture, r, scratch);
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
    // Only the low 32 bits of the 64-bit value are kept.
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
    // meanBitRate and gopSize read the members, so size, quality and frame rate must be stored
    // before this point. A timescale of 0 or less leaves 0 frames per second and with it a GOP
    // size of 0.
    video.meanBitRate = meanBitRate();
    video.gopSize = static_cast<std::uint32_t>(gopSize());
    MediaSinkAudioFormat audio;
    audio.inputSampleRate = audioSampleRate;
    audio.outputSampleRate = kOutputSampleRate;
    // A null audio format asks for a file without sound; writeAudio then drops its samples because
    // fHasAudio is false.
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
    // The picture points into memory of the writer, so it has to be fetched before the conversion
    // and filled completely before writeVideoPicture submits it.
    MediaSinkPicture picture;
    if (!fWriter.videoPicture(picture))
        return false;
    // x264's threads encode the frames before this one meanwhile; a few convert it.
    static ParallelShare conversion(kConversionThreads);
    conversion.run([&] { floatImageToYuv420(image, picture); });
    return fWriter.writeVideoPicture(time.value, time.timescale);
}

void VideoSaverWindows::endVideo()
{
    // Only sets the flag that writeVideoFrame tests; the writer hears nothing until finish.
    fVideoEnded = true;
}

bool VideoSaverWindows::writeAudio(const GrowArray<int>& samples, VideoLoaderSaverTime time)
{
    // Having nothing to write counts as success, so the caller need not check for sound first.
    if (!fHasAudio || samples.count <= 0)
        return true;
    // A stereo pair is two elements; an odd last one is left out.
    const std::size_t pairs = static_cast<std::size_t>(samples.count / 2);
    fAudioBuffer.resize(pairs * 2);
    // Going through uint16_t keeps the low 16 bits and then reads them as signed: 65535 becomes
    // -1.
    for (std::size_t i = 0; i < pairs * 2; ++i)
        fAudioBuffer[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(samples.items[i]));
    return fWriter.writeAudio(fAudioBuffer.data(), pairs, time.value, time.timescale);
}

// Nothing to record: writeAudio tests no end mark, and completing the file is left to finish.
void VideoSaverWindows::endAudio() {}

bool VideoSaverWindows::finish()
{
    const bool ok = fWriter.finish();
    // Assigning a new vector gives the memory back, where clear would keep the capacity.
    fAudioBuffer = std::vector<std::int16_t>();
    return ok;
}
