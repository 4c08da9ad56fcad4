#pragma once

// The video saver of the render loop over the platform's media encoder: H.264 Main in
// mov, mp4 or m4v (the container follows the extension) or, for codec 5, WMV, with AAC
// stereo audio at 44100 Hz. Frames are converted with the BT.601 studio-range
// formulas of packed YUY2 straight into the encoder's 4:2:0 picture.

#include "media/videosaver.h"
#include "platform/mediasinkwriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Encoder settings from the output size, the frame rate and a quality on 0..1.
std::uint32_t videoMeanBitRate(int width, int height, float quality);
int videoGopSize(float framesPerSecond, float quality);

// One packed YUY2 row holds width / 2 pairs of four bytes.
std::size_t yuy2RowBytes(int width);
std::size_t yuy2FrameBytes(int width, int height);

// A pair of RGB pixels (0..255) as Y0, U, Y1, V; the chroma comes from the first pixel.
// Each value is limited to 0..255 and truncated.
inline std::uint8_t yuy2Sample(double value)
{
    const float v = static_cast<float>(value);
    if (!(v > 0.0f))
        return 0; // below 0 or not a number
    return v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

inline void rgbPairToYuy2(double r0, double g0, double b0, double r1, double g1, double b1, std::uint8_t* out)
{
    out[0] = yuy2Sample(0.257 * r0 + 0.504 * g0 + 0.098 * b0 + 16.0);
    out[1] = yuy2Sample(0.439 * b0 - (0.291 * g0 + 0.148 * r0) + 128.0);
    out[2] = yuy2Sample(0.257 * r1 + 0.504 * g1 + 0.098 * b1 + 16.0);
    out[3] = yuy2Sample(0.439 * r0 - 0.368 * g0 - 0.071 * b0 + 128.0);
}

// The image into a YUY2 frame of width x height (rows in parallel). Pixels outside the
// image are black; an image of one or two channels is read as grey.
void floatImageToYuy2(const FloatImage& image, int width, int height, std::uint8_t* frame);

// The image straight into a 4:2:0 picture: the values the YUY2 frame gives, its chroma
// averaged over each pair of rows ((a + b + 1) / 2) as the encoder's input is made.
// Row pairs in parallel, each row split into planes so that the formulas above run
// vectorised.
void floatImageToYuv420(const FloatImage& image, const MediaSinkPicture& picture);

class VideoSaverWindows : public VideoSaver
{
public:
    VideoSaverWindows() = default;
    ~VideoSaverWindows() override = default;
    VideoSaverWindows(const VideoSaverWindows&) = delete;
    VideoSaverWindows& operator=(const VideoSaverWindows&) = delete;

    bool open(const GrowString& path, int width, int height, VideoLoaderSaverTime frameRate, int timescale,
        bool hasAudio, int audioSampleRate, float quality, int codec, void* formatInformation) override;
    bool writeVideoFrame(const FloatImage& image, VideoLoaderSaverTime time) override;
    void endVideo() override;
    bool writeAudio(const GrowArray<int>& samples, VideoLoaderSaverTime time) override;
    void endAudio() override;
    bool finish() override;

    // The settings the last open gave the encoder.
    float framesPerSecond() const { return fFramesPerSecond; }
    std::uint32_t meanBitRate() const { return videoMeanBitRate(fWidth, fHeight, fQuality); }
    int gopSize() const { return videoGopSize(fFramesPerSecond, fQuality); }

private:
    MediaSinkWriter fWriter;
    bool fVideoEnded = false;
    bool fHasAudio = true;
    bool fWmv = false;
    int fWidth = 0;
    int fHeight = 0;
    float fFramesPerSecond = 30.0f;
    int fFrameRateNumerator = 0;
    int fFrameRateDenominator = 0;
    int fAudioSampleRate = 44100;
    float fQuality = 1.0f;
    std::vector<std::int16_t> fAudioBuffer;
};
