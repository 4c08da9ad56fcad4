#pragma once

// The FFmpeg decoding both media loaders share: the container, its first video stream
// (cover art excepted) and first audio stream, their decoders fed by send and drained
// by receive, a scaler to RGB48LE at the video's shown size that honours the stream's
// colour matrix and range, and a resampler to interleaved 16-bit stereo at the audio
// stream's own rate.

#include "media/videoloadersavertime.h"

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

// a x b, saturating to the 64-bit range.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b);

// A stream time stamp (time-base units) in ticks of the time-base denominator; a
// missing time stamp passes unchanged.
std::int64_t streamTicks(std::int64_t timestamp, std::int64_t timeBaseNumerator);

// A stream's duration in ticks of its time-base denominator; the container's when the
// stream states none.
VideoLoaderSaverTime streamDuration(const AVFormatContext* demuxer, const AVStream* stream);

class FFmpegMediaDecoder
{
public:
    enum class Decoded { Video, Audio, End };

    // reportOtherPackets: print a line for each packet of a stream no decoder reads.
    explicit FFmpegMediaDecoder(bool reportOtherPackets = false);
    ~FFmpegMediaDecoder();
    FFmpegMediaDecoder(const FFmpegMediaDecoder&) = delete;
    FFmpegMediaDecoder& operator=(const FFmpegMediaDecoder&) = delete;

    // Frees everything; the decoder is as new.
    void release();
    // The open operations record why they failed as the failure reason
    // (platform/failurereason.h).
    // Opens the container and finds the streams; no decoder is opened yet.
    bool openInput(const char* path);
    // Open the found stream's decoder and its scaler or resampler. False also when no
    // such stream was found.
    bool openVideo();
    bool openAudio();

    AVFormatContext* demuxer() const { return fDemuxer; }
    int videoStreamIndex() const { return fVideoStream; } // -1 when none
    int audioStreamIndex() const { return fAudioStream; }
    AVStream* videoStream() const;
    AVStream* audioStream() const;
    bool hasVideo() const { return fVideo.context != nullptr; } // its decoder is open
    bool hasAudio() const { return fAudio.context != nullptr; }
    // The shown size: the decoded width times the sample aspect ratio, within reason.
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    int audioSampleRate() const { return fAudioSampleRate; }
    // {numerator, denominator} of each stream's time base.
    VideoLoaderSaverTime videoTimeBase() const { return fVideoTimeBase; }
    VideoLoaderSaverTime audioTimeBase() const { return fAudioTimeBase; }

    // Decodes until a frame of a wanted stream is in frame(), or the end of both.
    // Packets of streams not wanted are dropped.
    Decoded decodeNext(bool wantVideo, bool wantAudio);
    // Audio packets that end before this stream time stamp (audio time-base units) are
    // dropped undecoded, as if audio were not wanted; INT64_MIN keeps them all.
    void skipAudioBefore(std::int64_t timestamp) { fAudioSkipBefore = timestamp; }
    AVFrame* frame() const { return fFrame; }
    // Empties the decoders and forgets the end of the file, for a seek.
    void flush();

    // The picture in frame() as RGB48LE of width() x height() into the planes given.
    bool scalePicture(std::uint8_t* const destination[], const int destinationStride[]);
    // The samples in frame() as interleaved stereo, valid until the next call; null
    // when none come out.
    const std::int16_t* resampleAudio(int& sampleFrames);

private:
    struct StreamDecoder
    {
        AVCodecContext* context = nullptr;
        bool mayHaveOutput = false; // a packet went in since the last empty receive
        bool draining = false;      // the end of the file was signalled
    };

    bool configureScaler(int sourceWidth, int sourceHeight, int sourceFormat, int colourSpace, int colourRange);
    bool configureResampler(const AVFrame* frame);
    bool receive(StreamDecoder& decoder);

    bool fReportOtherPackets = false;
    AVFormatContext* fDemuxer = nullptr;
    AVPacket* fPacket = nullptr;
    AVFrame* fFrame = nullptr;
    StreamDecoder fVideo;
    StreamDecoder fAudio;
    int fVideoStream = -1;
    int fAudioStream = -1;
    bool fDemuxerEnded = false; // av_read_frame found the end of the file
    std::int64_t fAudioSkipBefore = INT64_MIN;
    int fWidth = 0;
    int fHeight = 0;
    int fAudioSampleRate = 0;
    VideoLoaderSaverTime fVideoTimeBase;
    VideoLoaderSaverTime fAudioTimeBase;
    SwsContext* fScaler = nullptr;
    // Width, height, pixel format, colour space and range the scaler reads.
    int fScalerSource[5] = {0, 0, -1, -1, -1};
    SwrContext* fResampler = nullptr;
    int fResamplerSource[3] = {0, 0, -1}; // channels, sample rate and format it reads
    std::uint8_t* fAudioBuffer = nullptr;
    int fAudioBufferFrames = 0;
};
