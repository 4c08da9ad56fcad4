#pragma once

// TSMediaLoader over FFmpeg: the first video stream (cover art excepted) into 16-bit
// RGB frames at the stream's shown size, the first audio stream into 16-bit stereo at
// its own rate. Times carry each stream's time-base denominator.

#include "media/tsmedialoader.h"
#include "utilities/intimage.h"

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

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
    bool hasAudio() override;
    bool hasVideo() override;
    int audioSampleRate() override;
    VideoLoaderSaverTime duration() override;
    void setSkipVideo(bool skip) override;

private:
    // A decoder fed by send and drained by receive.
    struct StreamDecoder
    {
        AVCodecContext* context = nullptr;
        bool mayHaveOutput = false; // a packet went in since the last empty receive
        bool draining = false;      // the end of the file was signalled
    };

    bool openAudio(int streamIndex);
    bool openVideo(int streamIndex);
    bool configureScaler(int sourceWidth, int sourceHeight, int sourceFormat);
    bool configureResampler(const AVFrame* frame);
    bool receive(StreamDecoder& decoder);
    // Decodes until one frame or chunk is queued (kMediaDelivered) or the end (kMediaEnd).
    int readStep();
    bool queueFrame();
    bool queueChunk();

    bool fIsOpen = false;
    VideoLoaderSaverTime fDuration;
    int fAudioSampleRate = 0;
    bool fHasAudio = false;
    bool fHasVideo = false;
    bool fSkipVideo = false;
    int fWidth = 0;
    int fHeight = 0;
    IntImage fQueuedFrame{0, 0, IntImage::RGB, IntImage::Depth16};
    bool fFrameQueued = false;
    VideoLoaderSaverTime fVideoTime;
    std::vector<int> fAudioQueue;
    VideoLoaderSaverTime fAudioTime;
    VideoLoaderSaverTime fVideoTimeBase; // {numerator, denominator}
    VideoLoaderSaverTime fAudioTimeBase;

    AVFormatContext* fDemuxer = nullptr;
    AVPacket* fPacket = nullptr;
    AVFrame* fDecodedFrame = nullptr;
    StreamDecoder fVideo;
    StreamDecoder fAudio;
    int fVideoStream = -1;
    int fAudioStream = -1;
    bool fDemuxerEnded = false;
    SwsContext* fScaler = nullptr;
    int fScalerSource[3] = {0, 0, -1}; // width, height and pixel format the scaler reads
    SwrContext* fResampler = nullptr;
    int fResamplerSource[3] = {0, 0, -1}; // channels, sample rate and format it reads
};
