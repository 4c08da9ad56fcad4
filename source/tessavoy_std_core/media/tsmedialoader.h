#pragma once

// The strictly sequential reader of the thumbnail cache and the video wizard: reads a
// file once from start to end, frames as 16-bit RGB images and audio as 16-bit
// stereo, and accepts files with audio only. Each stream has a one-slot queue, so a
// caller reading one stream learns when the other has data waiting.

#include "media/videoloadersavertime.h"
#include "utilities/tsstring.h"

#include <cstdint>
#include <vector>

class IntImage;

// Media results.
constexpr int kMediaOtherStreamWaiting = 1; // read the other stream first
constexpr int kMediaEnd = 2;
constexpr int kMediaDelivered = 3;

class TSMediaLoader
{
public:
    // A new FFmpeg reader, owned by the caller.
    static TSMediaLoader* create();

    // The readable types: one entry per format, an entry may hold several extensions
    // separated by a blank; descriptions in the same order when asked for.
    static void getAudioFormats(std::vector<TSString>& extensions, std::vector<TSString>* descriptions);
    static void getVideoFormats(std::vector<TSString>& extensions, std::vector<TSString>* descriptions);

    virtual ~TSMediaLoader();

    virtual bool open(const TSString& path) = 0;
    virtual int readVideoFrame(IntImage& image, VideoLoaderSaverTime& time) = 0;
    // readVideoFrame, draining audio that waits in the way into scratch.
    int readVideoFrameSkippingAudio(IntImage& image, VideoLoaderSaverTime& time, std::vector<int>& scratch);
    // Replaces samples by the next chunk: interleaved stereo, one 16-bit sample per
    // element as its unsigned bit pattern.
    virtual int readAudio(std::vector<int>& samples, VideoLoaderSaverTime& time) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // The colour profile the open file gives its pictures; empty when it names none.
    virtual std::vector<std::uint8_t> iccProfile() = 0;
    virtual bool hasAudio() = 0;
    virtual bool hasVideo() = 0;
    virtual int audioSampleRate() = 0;
    virtual VideoLoaderSaverTime duration() = 0;
    // While set, video packets are passed over undecoded.
    virtual void setSkipVideo(bool skip) = 0;
};
