#pragma once

// A point in media time: a tick count in a timescale of ticks per second. Values are
// never normalised; two times with different timescales compare through seconds().

#include <QMetaType>

#include <cstdint>

struct VideoLoaderSaverTime
{
    std::int64_t value = 0;
    std::int32_t timescale = 30000;

    VideoLoaderSaverTime() = default;
    VideoLoaderSaverTime(std::int64_t value, std::int32_t timescale) : value(value), timescale(timescale) {}

    // value / timescale in double precision; 0 for a zero timescale (a closed loader).
    double seconds() const;

    bool operator==(const VideoLoaderSaverTime& other) const = default;
};

Q_DECLARE_METATYPE(VideoLoaderSaverTime)

// Registers the type for queued signals under the name "VideoLoaderSaverTime". Safe to
// call more than once; call it before the first queued connection carries a time.
void registerVideoLoaderSaverTimeMetaType();

// value ticks of fromTimescale expressed in ticks of toTimescale, exactly: the product
// is formed in 128 bits and truncated toward zero, saturating to the 64-bit range.
// A fromTimescale that is not positive gives 0.
std::int64_t rescaleMediaTicks(std::int64_t value, std::int64_t fromTimescale, std::int64_t toTimescale);
