#pragma once

// Reads R3D camera clips through the R3D SDK layer: one frame per read, on the SDK's GPU
// decoder when it has one and on the processor otherwise, at half resolution when the
// caller needs no more, turned by the orientation and delivered as float RGB. No audio.

#include "media/videoloader.h"

#include <atomic>
#include <cstdint>
#include <memory>

class R3dClip;
class R3dGpuDecoder;
struct R3dDecodeJob;

class VideoLoaderR3D : public VideoLoader
{
public:
    VideoLoaderR3D();
    ~VideoLoaderR3D() override;
    VideoLoaderR3D(const VideoLoaderR3D&) = delete;
    VideoLoaderR3D& operator=(const VideoLoaderR3D&) = delete;

    bool open(const GrowString& path) override;
    bool isOpen() override;
    void close() override;
    bool hasAudio() override;
    bool seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp) override;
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

private:
    int createGpuDecoder();
    void waitForJob() const;
    bool frameAt(std::int64_t position) const; // a frame starts at or after position
    bool allocateFrameBuffer(std::size_t size);
    void freeFrameBuffer();
    // Turns the decoded frame by the orientation into the image; false when the image
    // could not be sized.
    bool convertFrame(FloatImage& image, int frameWidth, int frameHeight) const;

    std::uint16_t* fFrameBuffer = nullptr; // 16-byte aligned inside fFrameAllocation
    void* fFrameAllocation = nullptr;
    std::size_t fFrameAllocationSize = 0;
    std::unique_ptr<R3dClip> fClip;
    int fWidth = 0;
    int fHeight = 0;
    int fOrientation = 1;
    int fMaxNeededWidth = 0;
    int fMaxNeededHeight = 0;
    int fFrameCount = 0;
    float fFramesPerSecond = 0.0f;
    int fAudioSampleRate = 0;
    std::int64_t fFrameDuration = 0;
    int fTimescale = 0;
    VideoLoaderSaverTime fDuration;
    VideoLoaderSaverTime fLastFrameTime;
    VideoLoaderSaverTime fPosition;
    std::atomic<std::uint8_t> fJobDone{1}; // 0 while a GPU decode runs
    std::unique_ptr<R3dGpuDecoder> fGpuDecoder;
    std::unique_ptr<R3dDecodeJob> fGpuJob;
};
