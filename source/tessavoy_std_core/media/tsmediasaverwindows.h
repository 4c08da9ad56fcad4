#pragma once

// TSMediaSaver over the platform's media encoder: H.264 Main (or WMV for codec 3)
// with AAC stereo at the source's own sample rate. Frame times come from a frame
// counter, audio times from the samples written.

#include "media/tsmediasaver.h"
#include "platform/mediasinkwriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The image into a YUY2 frame of width x height (rows in parallel), each sample taken
// as a byte (the high byte of a 16-bit sample, grey for all three channels). A pair of
// pixels that does not lie wholly inside the image is black.
void intImageToYuy2(const IntImage& image, int width, int height, std::uint8_t* frame);

class TSMediaSaverWindows : public TSMediaSaver
{
public:
    TSMediaSaverWindows() = default;
    ~TSMediaSaverWindows() override; // completes a file still being written
    TSMediaSaverWindows(const TSMediaSaverWindows&) = delete;
    TSMediaSaverWindows& operator=(const TSMediaSaverWindows&) = delete;

    bool open(const TSString& path, int width, int height, VideoLoaderSaverTime frameDuration, int hasAudio,
        int audioSampleRate, float quality, int codec) override;
    bool writeVideoFrame(const IntImage& image) override;
    VideoLoaderSaverTime videoTime() override;
    bool writeAudio(const std::vector<int>& samples) override;
    VideoLoaderSaverTime audioTime() override;
    bool finish() override;

    // The output size and encoder settings of the last open.
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    float framesPerSecond() const { return fFramesPerSecond; }
    int gopSize() const;

private:
    MediaSinkWriter fWriter;
    bool fHasAudio = true;
    int fCodec = 1;
    int fWidth = 0;
    int fHeight = 0;
    float fFramesPerSecond = 30.0f;
    int fFrameDurationValue = 0;
    int fFrameDurationTimescale = 0;
    int fAudioSampleRate = 44100;
    int fAudioChannels = 2;
    float fQuality = 1.0f;
    std::uint64_t fFramesWritten = 0;
    std::uint64_t fSamplesWritten = 0;
    std::vector<std::uint8_t> fVideoBuffer;
    std::vector<std::int16_t> fAudioBuffer;
};
