#pragma once

// TSMediaLoader over FFmpeg: the first video stream (cover art excepted) into 16-bit
// RGB frames at the stream's shown size, the first audio stream into 16-bit stereo at
// its own rate. Times carry each stream's time-base denominator.

#include "media/ffmpegmediadecoder.h"
#include "media/tsmedialoader.h"
#include "utilities/intimage.h"

#include <vector>

class TSMediaLoaderWindows : public TSMediaLoader
{
public:
    TSMediaLoaderWindows();
    ~TSMediaLoaderWindows() override;
    TSMediaLoaderWindows(const TSMediaLoaderWindows&) = delete;
    TSMediaLoaderWindows& operator=(const TSMediaLoaderWindows&) = delete;

    bool open(const TSString& path) override;
    int readVideoFrame(IntImage& image, VideoLoaderSaverTime& time) override;
    int readAudio(std::vector<int>& samples, VideoLoaderSaverTime& time) override;
    void close() override;
    bool isOpen() override;
    std::vector<std::uint8_t> iccProfile() override;
    bool hasAudio() override;
    bool hasVideo() override;
    int audioSampleRate() override;
    VideoLoaderSaverTime duration() override;
    void setSkipVideo(bool skip) override;

private:
    // Decodes until one frame or chunk is queued (kMediaDelivered) or the end (kMediaEnd).
    int readStep();
    bool queueFrame();
    bool queueChunk();

    bool fIsOpen = false;
    std::vector<std::uint8_t> fIccProfile;
    VideoLoaderSaverTime fDuration;
    int fAudioSampleRate = 0; // kept by close
    bool fSkipVideo = false;
    IntImage fQueuedFrame{0, 0, IntImage::RGB, IntImage::Depth16};
    bool fFrameQueued = false;
    VideoLoaderSaverTime fVideoTime;
    std::vector<int> fAudioQueue;
    VideoLoaderSaverTime fAudioTime;
    FFmpegMediaDecoder fDecoder{true}; // says which packets it drops
};
