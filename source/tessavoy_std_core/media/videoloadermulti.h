#pragma once

// The video loader every caller holds: it owns one concrete decoder, chosen by the
// file's extension at open ("r3d" in any case: the R3D loader, anything else: FFmpeg),
// and forwards every other operation to it.

#include "media/videoloader.h"

class VideoLoaderMulti : public VideoLoader
{
public:
    VideoLoaderMulti() = default;
    ~VideoLoaderMulti() override;
    VideoLoaderMulti(const VideoLoaderMulti&) = delete;
    VideoLoaderMulti& operator=(const VideoLoaderMulti&) = delete;

    bool open(const GrowString& path) override;
    bool isOpen() override;
    void close() override;
    bool hasAudio() override;
    bool seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp) override;
    bool seekToFraction(float fraction, bool snapToFrame, bool clamp) override;
    bool seekToSeconds(float seconds, bool snapToFrame, bool clamp) override;
    int readFrame(FloatImage& image, GrowArray<int>* audio, VideoLoaderSaverTime* time) override;
    int readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time) override;
    int readAudio(GrowArray<int>& audio, VideoLoaderSaverTime* time) override;
    bool hasMoreAudio() override;
    bool hasMoreVideo() override;
    int frameCount() override;
    float framesPerSecond() override;
    int audioSampleRate() override;
    std::int64_t frameDurationValue() override;
    int timescale() override;
    VideoLoaderSaverTime duration() override;
    VideoLoaderSaverTime lastFrameTime() override;
    int width(bool oriented) override;
    int height(bool oriented) override;
    int orientation() override;
    bool rotate(bool clockwise) override;
    void setMaxFrameSizeNeeded(int width, int height) override;
    void* getFormatInformation() override;
    int bitDepth() override;

private:
    enum Kind { kNone = 0, kFfmpeg = 1, kR3d = 2 };

    VideoLoader* fLoader = nullptr; // owned
    int fKind = kNone;
};
