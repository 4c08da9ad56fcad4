#pragma once

// The encoder of the slideshow builder and of the video-from-a-still wizard: integer
// frames at a fixed frame duration, interleaved with 16-bit stereo audio chunks, the
// caller asking whether the audio written so far lags behind the video.

#include "media/videoloadersavertime.h"
#include "utilities/fileformatoption.h"
#include "utilities/tsstring.h"

#include <vector>

class IntImage;

class TSMediaSaver
{
public:
    // A new platform saver, owned by the caller.
    static TSMediaSaver* create();

    // Appends the formats this saver writes: "mov", "m4v", "mp4" with their names and
    // options when those lists are given.
    static void getFormats(std::vector<TSString>& extensions, std::vector<TSString>* names,
        std::vector<FileFormatOption>* options);

    virtual ~TSMediaSaver();

    // Audio is written only when hasAudio is 1. Codec 3 is WMV, anything else H.264.
    virtual bool open(const TSString& path, int width, int height, VideoLoaderSaverTime frameDuration, int hasAudio,
        int audioSampleRate, float quality, int codec) = 0;
    // One frame at the next frame time; the image is placed at the top left, not scaled.
    virtual bool writeVideoFrame(const IntImage& image) = 0;
    // {frame-duration value * frames written, frame-duration timescale}
    virtual VideoLoaderSaverTime videoTime() = 0;
    // Interleaved stereo, the low 16 bits of each element.
    virtual bool writeAudio(const std::vector<int>& samples) = 0;
    // {sample frames written, audio sample rate}
    virtual VideoLoaderSaverTime audioTime() = 0;
    // True only when the file was completed and is in place.
    virtual bool finish() = 0;

    bool isAudioBehindVideo();
    bool isAudioNotBehindVideo();
};
