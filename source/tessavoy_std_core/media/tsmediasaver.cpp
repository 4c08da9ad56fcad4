/*
 * Holds the saver's factory, its format list and the two questions a caller asks to interleave
 * audio with video. Both compare audioTime with videoTime in seconds, because the two carry
 * different timescales.
 */
#include "media/tsmediasaver.h"

#include "media/tsmediasaverwindows.h"

#include <cstdint>

namespace {

// The times' values as unsigned counts, as the saver keeps them.
double countSeconds(const VideoLoaderSaverTime& t)
{
    // A time without a timescale counts as 0 seconds, which avoids a division by zero.
    return t.timescale == 0 ? 0.0 : static_cast<double>(static_cast<std::uint64_t>(t.value)) / t.timescale;
}

} // namespace

TSMediaSaver* TSMediaSaver::create()
{
    return new TSMediaSaverWindows();
}

void TSMediaSaver::getFormats(std::vector<TSString>& extensions, std::vector<TSString>* names,
    std::vector<FileFormatOption>* options)
{
    for (const char* extension : {"mov", "m4v", "mp4"}) {
        extensions.emplace_back(extension);
        if (names)
            names->push_back(TSString("h.264 (") + extension + ")");
        if (options)
            options->push_back(FileFormatOption{1, 8, 1});
    }
}

TSMediaSaver::~TSMediaSaver() = default;

// With 44100 sample frames at 44100 Hz and 31 frames at 30 per second, 1.0 is less than 1.033, so
// audio is due.
bool TSMediaSaver::isAudioBehindVideo()
{
    return countSeconds(audioTime()) < countSeconds(videoTime());
}

// Equal times count as not behind.
bool TSMediaSaver::isAudioNotBehindVideo()
{
    return countSeconds(audioTime()) >= countSeconds(videoTime());
}
