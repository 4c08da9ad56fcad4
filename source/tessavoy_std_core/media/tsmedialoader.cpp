/*
 * Holds what is common to the sequential readers: the factory, the lists of readable audio and
 * video types, and a video read that gets past waiting audio. That read is built only on the
 * virtual readVideoFrame and readAudio, so it works for whatever reader create returns.
 */
#include "media/tsmedialoader.h"

#include "media/tsmedialoaderwindows.h"

TSMediaLoader* TSMediaLoader::create()
{
    return new TSMediaLoaderWindows();
}

void TSMediaLoader::getAudioFormats(std::vector<TSString>& extensions, std::vector<TSString>* descriptions)
{
    static const char* const formats[][2] = {{"mp3", "MP3 Audio"}, {"wav", "Wav Audio"}, {"aiff aif", "AIFF Audio"},
        {"aac", "AAC Audio"}, {"m4a", "M4A Audio"}, {"mp4", "MP4 Audio"}};
    for (const auto& format : formats) {
        extensions.emplace_back(format[0]);
        if (descriptions)
            descriptions->emplace_back(format[1]);
    }
}

void TSMediaLoader::getVideoFormats(std::vector<TSString>& extensions, std::vector<TSString>* descriptions)
{
    static const char* const formats[][2] = {{"mov", "Quicktime MOV Video"}, {"m4v", "Quicktime M4V Video"},
        {"mp4", "MP4 Video"}, {"mpeg mpg", "MPEG Video"}, {"avi", "Microsoft AVI Video"}};
    for (const auto& format : formats) {
        extensions.emplace_back(format[0]);
        if (descriptions)
            descriptions->emplace_back(format[1]);
    }
}

TSMediaLoader::~TSMediaLoader() = default;

// Each readAudio empties the one-slot audio queue, which lets the next readVideoFrame decode
// further. Audio drained this way is lost to the caller, as scratch is refilled on each turn.
int TSMediaLoader::readVideoFrameSkippingAudio(IntImage& image, VideoLoaderSaverTime& time, std::vector<int>& scratch)
{
    int result = readVideoFrame(image, time);
    while (result == kMediaOtherStreamWaiting) {
        VideoLoaderSaverTime audioTime;
        // Leaving when no chunk arrives keeps the loop from spinning on a queue that never
        // empties.
        if (readAudio(scratch, audioTime) != kMediaDelivered)
            return kMediaOtherStreamWaiting;
        result = readVideoFrame(image, time);
    }
    return result;
}
