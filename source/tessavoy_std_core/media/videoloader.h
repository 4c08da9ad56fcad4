#pragma once

// The one video decoding interface. Callers hold a VideoLoaderMulti, which picks the
// concrete decoder by the file's extension. A loader takes no lock: one thread at a time.
//
// Times a loader returns carry its own timescale (timescale()); audio chunk times carry
// the audio stream's. Audio is interleaved stereo, one 16-bit sample per element held
// as its unsigned bit pattern (a negative s is stored as s + 65536).

#include "media/videoloadersavertime.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <cstdint>

class FloatImage;

// Read results.
constexpr int kVideoReadAudio = 0;   // an audio chunk was appended
constexpr int kVideoReadVideo = 1;   // a video frame was written into the image
constexpr int kVideoReadEnd = 3;     // nothing more can be read
constexpr int kVideoReadFailed = 4;  // a decode failed, or no decoder is held

class VideoLoader
{
public:
    virtual ~VideoLoader();

    virtual bool open(const GrowString& path) = 0;
    virtual bool isOpen() = 0;
    virtual void close() = 0;
    virtual bool hasAudio() = 0;

    // Moves the position to value ticks of timescale, converted into the loader's
    // timescale; with clamp the position is kept inside the clip, with snap it is
    // lowered to a whole frame. False for a timescale that is not positive.
    virtual bool seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp) = 0;
    // seek to trunc(duration value * fraction) of the duration's timescale.
    virtual bool seekToFraction(float fraction, bool snapToFrame, bool clamp);
    // seek to trunc(timescale() * seconds) of the loader's timescale.
    virtual bool seekToSeconds(float seconds, bool snapToFrame, bool clamp);

    // The next video frame or audio chunk, whichever comes first in the file; a null
    // audio array reads video only. The time, when asked, receives the time of what
    // was delivered. Images are resized to the frame, keeping their channel count.
    virtual int readFrame(FloatImage& image, GrowArray<int>* audio, VideoLoaderSaverTime* time) = 0;
    virtual int readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time) = 0;
    virtual int readAudio(GrowArray<int>& audio, VideoLoaderSaverTime* time) = 0;

    // False once the stream has nothing more to deliver, so the render loop can end
    // that stream of its output early.
    virtual bool hasMoreAudio();
    virtual bool hasMoreVideo();

    virtual int frameCount() = 0;
    virtual float framesPerSecond() = 0;
    virtual int audioSampleRate() = 0;
    virtual std::int64_t frameDurationValue() = 0;
    virtual int timescale() = 0;
    virtual VideoLoaderSaverTime duration() = 0;
    virtual VideoLoaderSaverTime lastFrameTime() = 0; // the latest position a clamped seek reaches

    // Frame size, after turning by the orientation when oriented is true.
    virtual int width(bool oriented) = 0;
    virtual int height(bool oriented) = 0;
    // 1 upright, 3 half turn, 6 quarter turn clockwise, 8 quarter turn counter-clockwise.
    virtual int orientation() = 0;
    // Turns the orientation a quarter turn; false when the loader cannot turn frames.
    virtual bool rotate(bool clockwise) = 0;
    // The largest frame the caller will show, so a decoder may decode smaller frames.
    virtual void setMaxFrameSizeNeeded(int width, int height);
    // No loader has format information to give; the video saver ignores it.
    virtual void* getFormatInformation() = 0;
    virtual int bitDepth();

protected:
    // The position a seek request lands on, in ticks of loaderTimescale: the request
    // rescaled exactly, then with clamp limited to the duration, to 0 from below and to
    // the last-frame time from above, then with snap lowered to a multiple of the frame
    // duration (when that is positive). False when the request's timescale is not positive.
    static bool seekPosition(std::int64_t value, int timescale, bool snapToFrame, bool clamp, int loaderTimescale,
        std::int64_t frameDuration, std::int64_t durationValue, std::int64_t lastFrameValue, std::int64_t& position);
};
