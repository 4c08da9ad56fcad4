#pragma once

// Reads every video file that is not an R3D clip through FFmpeg: the first video stream
// into float RGB frames, the first audio stream into 16-bit stereo. Seeks go back to a
// key frame and decode forward to the target; the sound met on the way from the target
// on is kept for the reads that follow, so audio read after a seek starts at the target
// too. Times are in ticks of the video stream's time-base denominator (audio chunk times
// in the audio stream's).

#include "media/ffmpegmediadecoder.h"
#include "media/videoloader.h"

#include <cstdint>
#include <deque>

struct AVFrame;

class VideoLoaderWindows : public VideoLoader
{
public:
    VideoLoaderWindows();
    ~VideoLoaderWindows() override;
    VideoLoaderWindows(const VideoLoaderWindows&) = delete;
    VideoLoaderWindows& operator=(const VideoLoaderWindows&) = delete;

    bool open(const GrowString& path) override;
    bool isOpen() override;
    void close() override;
    bool hasAudio() override;
    bool seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp) override;
    int readFrame(FloatImage& image, GrowArray<int>* audio, VideoLoaderSaverTime* time) override;
    int readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time) override;
    int readAudio(GrowArray<int>& audio, VideoLoaderSaverTime* time) override;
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
    void* getFormatInformation() override;

private:
    void releaseClip();
    void resetDecoding();
    void dropHeldAudio();
    // The stream time stamp from which a seek to the position (ticks of d) decodes audio.
    std::int64_t audioDecodingStart(std::int64_t position, int d) const;
    // Keeps the decoded audio frame when it reaches the position (ticks of d) or later.
    void holdAudioFrom(std::int64_t position, int d);
    int read(FloatImage* image, GrowArray<int>* audio, VideoLoaderSaverTime* time);
    // The decoded picture into the image: a read result, or -1 when the picture cannot
    // be converted and is skipped.
    int convertPicture(FloatImage& image);
    bool appendAudio(GrowArray<int>& audio);
    std::int64_t videoTicks(std::int64_t timestamp) const;

    VideoLoaderSaverTime fDuration;
    VideoLoaderSaverTime fLastFrameTime;
    int fFrameCount = 0;
    float fFramesPerSecond = 0.0f;
    VideoLoaderSaverTime fPosition;
    VideoLoaderSaverTime fFrameDuration;
    bool fHoldsFrame = false; // fHeldFrame is the picture a seek stopped at
    bool fOpened = false;     // the last open succeeded
    FFmpegMediaDecoder fDecoder;
    AVFrame* fHeldFrame = nullptr;
    std::deque<AVFrame*> fHeldAudio; // decoded by a seek, oldest first
    AVFrame* fConvertedFrame = nullptr;
    std::uint8_t* fConversionBuffer = nullptr;
};
