/*
 * Stands between callers and the two concrete decoders, so that one object can open files of
 * either kind in turn. open alone creates or replaces the decoder, and the other operations hand
 * their arguments on to it. Before the first open there is none, and they answer with failure,
 * zero or another neutral value instead. Once created, a decoder stays held through close and
 * failed opens until a file of the other kind arrives.
 */
#include "media/videoloadermulti.h"

#include "media/videoloaderr3d.h"
#include "media/videoloaderwindows.h"
#include "platform/failurereason.h"

namespace {

bool isR3dExtension(const GrowString& extension)
{
    const char* e = extension.c_str();
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The length is tested first, so the characters are read only when there are three. "R3D" and
    // "r3D" match, "r3dx" does not.
    return extension.length() == 3 && lower(e[0]) == 'r' && e[1] == '3' && lower(e[2]) == 'd';
}

} // namespace

VideoLoaderMulti::~VideoLoaderMulti()
{
    if (fLoader)
        fLoader->close();
    delete fLoader;
}

bool VideoLoaderMulti::open(const GrowString& path)
{
    const int wanted = isR3dExtension(path.fileExtension()) ? kR3d : kFfmpeg;
    // fKind starts as kNone, which never equals wanted, so the first open always creates a
    // decoder. Two files of the same kind in a row share one, and its own open has to deal with
    // the earlier file.
    if (wanted != fKind) {
        if (fLoader)
            fLoader->close();
        delete fLoader;
        fLoader = nullptr;
        if (wanted == kR3d)
            fLoader = new VideoLoaderR3D();
        else
            fLoader = new VideoLoaderWindows();
        // From here on fLoader is set, which is why the open below needs no null test.
        fKind = wanted;
    }
    // The one place a failed open is reported: the loaders leave their reason.
    clearFailureReason();
    if (fLoader->open(path))
        return true;
    // The general text fills in only when the decoder gave no reason, so a more exact one is kept.
    // The reason was cleared before the attempt, so an old one cannot pass for this failure.
    if (failureReason().empty())
        setFailureReason("the file cannot be read as a video");
    return false;
}

bool VideoLoaderMulti::isOpen()
{
    return fLoader && fLoader->isOpen();
}

// The decoder and its kind are kept, so later queries still go to it and not to the fallback
// values.
void VideoLoaderMulti::close()
{
    if (fLoader)
        fLoader->close();
}

bool VideoLoaderMulti::hasAudio()
{
    return fLoader && fLoader->hasAudio();
}

bool VideoLoaderMulti::seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp)
{
    return fLoader && fLoader->seek(value, timescale, snapToFrame, clamp);
}

// Forwarded whole so that a decoder's own version is used; the inherited one would do the sum here
// and bypass it.
bool VideoLoaderMulti::seekToFraction(float fraction, bool snapToFrame, bool clamp)
{
    return fLoader && fLoader->seekToFraction(fraction, snapToFrame, clamp);
}

bool VideoLoaderMulti::seekToSeconds(float seconds, bool snapToFrame, bool clamp)
{
    return fLoader && fLoader->seekToSeconds(seconds, snapToFrame, clamp);
}

// Without a decoder the image, the audio array and the time are left as they were.
int VideoLoaderMulti::readFrame(FloatImage& image, GrowArray<int>* audio, VideoLoaderSaverTime* time)
{
    return fLoader ? fLoader->readFrame(image, audio, time) : kVideoReadFailed;
}

int VideoLoaderMulti::readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time)
{
    return fLoader ? fLoader->readVideoFrame(image, time) : kVideoReadFailed;
}

int VideoLoaderMulti::readAudio(GrowArray<int>& audio, VideoLoaderSaverTime* time)
{
    return fLoader ? fLoader->readAudio(audio, time) : kVideoReadFailed;
}

// False without a decoder, unlike the base class's true, so a loop that waits for more audio ends.
bool VideoLoaderMulti::hasMoreAudio()
{
    return fLoader && fLoader->hasMoreAudio();
}

bool VideoLoaderMulti::hasMoreVideo()
{
    return fLoader && fLoader->hasMoreVideo();
}

int VideoLoaderMulti::frameCount()
{
    return fLoader ? fLoader->frameCount() : 0;
}

float VideoLoaderMulti::framesPerSecond()
{
    return fLoader ? fLoader->framesPerSecond() : 0.0f;
}

int VideoLoaderMulti::audioSampleRate()
{
    return fLoader ? fLoader->audioSampleRate() : 0;
}

std::int64_t VideoLoaderMulti::frameDurationValue()
{
    return fLoader ? fLoader->frameDurationValue() : 0;
}

int VideoLoaderMulti::timescale()
{
    // A positive fallback keeps times built from it valid to divide by; duration and lastFrameTime
    // then give 0/30.
    return fLoader ? fLoader->timescale() : 30;
}

VideoLoaderSaverTime VideoLoaderMulti::duration()
{
    return fLoader ? fLoader->duration() : VideoLoaderSaverTime(0, timescale());
}

VideoLoaderSaverTime VideoLoaderMulti::lastFrameTime()
{
    return fLoader ? fLoader->lastFrameTime() : VideoLoaderSaverTime(0, timescale());
}

int VideoLoaderMulti::width(bool oriented)
{
    return fLoader ? fLoader->width(oriented) : 0;
}

int VideoLoaderMulti::height(bool oriented)
{
    return fLoader ? fLoader->height(oriented) : 0;
}

int VideoLoaderMulti::orientation()
{
    // Upright, so a caller turns nothing when no decoder is held.
    return fLoader ? fLoader->orientation() : 1;
}

bool VideoLoaderMulti::rotate(bool clockwise)
{
    return fLoader && fLoader->rotate(clockwise);
}

// The limit is not remembered here: it is dropped before the first open and not passed on to a
// decoder created later, so set it after open.
void VideoLoaderMulti::setMaxFrameSizeNeeded(int width, int height)
{
    if (fLoader)
        fLoader->setMaxFrameSizeNeeded(width, height);
}

void* VideoLoaderMulti::getFormatInformation()
{
    return fLoader ? fLoader->getFormatInformation() : nullptr;
}

// Answers 0 whichever decoder is held, without asking it.
int VideoLoaderMulti::bitDepth()
{
    return 0;
}
