#pragma once

// The one video encoding interface of the render loop: float RGB frames and 16-bit
// stereo audio chunks in, one video file out. A saver is used on the thread that
// opened it.

#include "media/videoloadersavertime.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

class FloatImage;

class VideoSaver
{
public:
    virtual ~VideoSaver();

    // frameRate is read as {frames, seconds}: frames per second = value / timescale.
    // timescale and formatInformation are not used by the savers of this program.
    virtual bool open(const GrowString& path, int width, int height, VideoLoaderSaverTime frameRate, int timescale,
        bool hasAudio, int audioSampleRate, float quality, int codec, void* formatInformation) = 0;
    virtual bool writeVideoFrame(const FloatImage& image, VideoLoaderSaverTime time) = 0;
    // Later frames are accepted and dropped.
    virtual void endVideo() = 0;
    // Samples are interleaved stereo, the low 16 bits of each element.
    virtual bool writeAudio(const GrowArray<int>& samples, VideoLoaderSaverTime time) = 0;
    virtual void endAudio() = 0;
    // True only when the file was completed and is in place.
    virtual bool finish() = 0;
};
