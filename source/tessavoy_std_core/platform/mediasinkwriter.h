#pragma once

// The platform's media encoder: writes one file of H.264 (Main, 4:2:0) or WMV video
// with optional AAC stereo audio, the container chosen by the path's extension (mov,
// mp4, m4v, wmv). It is fed packed YUY2 frames (BT.601 matrix, studio range 16..235,
// as the savers compute them) and interleaved 16-bit stereo samples, each with its
// time as a tick count of its own timescale; times are rescaled exactly.
//
// The file is written beside its target and renamed over it only by a successful
// finish(), so a failed or abandoned file never damages an existing one. After any
// failure of the encoder or the file every later call fails at once. Every failure
// sets the failure reason (platform/failurereason.h): the system's or FFmpeg's words
// for a file that cannot be written ("No space left on device").
//
// The encoders and the file are worked on a thread of the writer's own, in the order
// of the calls: a frame or audio chunk accepted is encoded while the caller makes the
// next, and a failure while encoding it is reported by the calls after it (at the
// latest by finish()). The caller fills one picture while the one before is encoded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct MediaSinkVideoFormat
{
    int width = 0; // of the YUY2 frames; odd sizes are encoded without their last column or row
    int height = 0;
    int frameRateNumerator = 0; // frames per second = numerator / denominator
    int frameRateDenominator = 0;
    bool wmv = false;              // WMV in asf; otherwise H.264 Main
    std::uint32_t meanBitRate = 0; // bits per second
    std::uint32_t gopSize = 0;     // frames from one key frame to the next (at least 1 is used)
};

// The encoder's own 4:2:0 picture for the next frame, to be written in place: luma of
// width x height (the encoded, even size), each chroma plane half of that both ways.
struct MediaSinkPicture
{
    std::uint8_t* y = nullptr;
    std::uint8_t* u = nullptr;
    std::uint8_t* v = nullptr;
    std::ptrdiff_t yStride = 0;
    std::ptrdiff_t uStride = 0;
    std::ptrdiff_t vStride = 0;
    int width = 0;
    int height = 0;
};

struct MediaSinkAudioFormat
{
    int inputSampleRate = 44100; // of the samples written
    int outputSampleRate = 44100; // of the AAC stream; must be one the encoder offers
};

class MediaSinkWriter
{
public:
    MediaSinkWriter();
    ~MediaSinkWriter(); // an unfinished file is removed
    MediaSinkWriter(const MediaSinkWriter&) = delete;
    MediaSinkWriter& operator=(const MediaSinkWriter&) = delete;

    // True when the AAC encoder offers stereo output at this rate.
    static bool aacSampleRateAvailable(int rate);

    // Abandons any file in progress and begins a new one; false when the target's
    // folder cannot take the file or an encoder refuses the format.
    bool begin(const std::string& path, const MediaSinkVideoFormat& video, const MediaSinkAudioFormat* audio);
    bool isWriting() const;

    // One frame of (width / 2) * height * 4 bytes. False when a frame at or before the
    // previous frame's time, or once the encoder or the file has failed.
    bool writeVideo(const std::uint8_t* yuy2, std::int64_t timeValue, std::int64_t timescale);

    // The same without YUY2: videoPicture hands out the next picture to fill (false when
    // nothing is being written or the encoder failed; it waits while that picture is
    // still being encoded), writeVideoPicture sends it with the checks of writeVideo.
    bool videoPicture(MediaSinkPicture& picture);
    bool writeVideoPicture(std::int64_t timeValue, std::int64_t timescale);

    // frames stereo sample pairs. The first chunk's time places the audio (samples
    // before time 0 are dropped); a later chunk that starts after the end of the
    // previous one is preceded by silence up to its time.
    bool writeAudio(const std::int16_t* samples, std::size_t frames, std::int64_t timeValue, std::int64_t timescale);

    // Flushes the encoders, completes the file and puts it in place of the target.
    // True only when the whole file was written; otherwise the target is untouched.
    bool finish();

    // Drops the file in progress without touching the target.
    void abandon();

private:
    struct Session;
    std::unique_ptr<Session> session;
};
