/*
 * Supplies the seek arithmetic and the default answers for decoders that do not override them.
 * seekToFraction and seekToSeconds turn a float into ticks and pass them to the virtual seek,
 * while seekPosition works out where such a request lands.
 */
#include "media/videoloader.h"

#include <limits>

namespace {

// trunc(v) as a tick count, saturating; NaN gives 0.
std::int64_t truncateToTicks(float v)
{
    // Casting a float outside the 64-bit range is undefined, so both ends are caught first; 2^63
    // is exact as a float, while the largest tick count is not.
    constexpr float kLimit = 9223372036854775808.0f; // 2^63
    if (!(v == v))
        return 0;
    if (v >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace

VideoLoader::~VideoLoader() = default;

bool VideoLoader::seekToFraction(float fraction, bool snapToFrame, bool clamp)
{
    const VideoLoaderSaverTime d = duration();
    // A duration of 90000 ticks and a fraction of 0.5 give 45000. Floats hold whole numbers
    // exactly only up to 2^24, so longer clips land on a nearby tick.
    return seek(truncateToTicks(static_cast<float>(d.value) * fraction), d.timescale, snapToFrame, clamp);
}

bool VideoLoader::seekToSeconds(float seconds, bool snapToFrame, bool clamp)
{
    const int t = timescale();
    return seek(truncateToTicks(static_cast<float>(t) * seconds), t, snapToFrame, clamp);
}

bool VideoLoader::hasMoreAudio()
{
    return true;
}

bool VideoLoader::hasMoreVideo()
{
    return true;
}

void VideoLoader::setMaxFrameSizeNeeded(int, int) {}

int VideoLoader::bitDepth()
{
    return 0;
}

bool VideoLoader::seekPosition(std::int64_t value, int timescale, bool snapToFrame, bool clamp, int loaderTimescale,
    std::int64_t frameDuration, std::int64_t durationValue, std::int64_t lastFrameValue, std::int64_t& position)
{
    if (timescale <= 0)
        return false;
    std::int64_t p = rescaleMediaTicks(value, timescale, loaderTimescale);
    // With a duration of 300 and a last frame at 290, a request for 400 becomes 300 and then 290.
    if (clamp) {
        if (p > durationValue)
            p = durationValue;
        if (p < 0)
            p = 0;
        else if (p > lastFrameValue)
            p = lastFrameValue;
    }
    // Snapping comes after clamping, so a clamped position can only move down to a frame start, as
    // 295 does to 290 with 10-tick frames.
    if (snapToFrame && frameDuration > 0)
        p -= p % frameDuration;
    position = p;
    return true;
}
