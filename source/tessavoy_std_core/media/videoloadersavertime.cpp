/*
 * Converts media tick counts to seconds or to another timescale, and registers the time type with
 * Qt.
 */
#include "media/videoloadersavertime.h"

#include <limits>

double VideoLoaderSaverTime::seconds() const
{
    if (timescale == 0)
        return 0.0;
    return static_cast<double>(value) / static_cast<double>(timescale);
}

void registerVideoLoaderSaverTimeMetaType()
{
    qRegisterMetaType<VideoLoaderSaverTime>("VideoLoaderSaverTime");
}

std::int64_t rescaleMediaTicks(std::int64_t value, std::int64_t fromTimescale, std::int64_t toTimescale)
{
    if (fromTimescale <= 0)
        return 0;
    // Multiplying before dividing keeps the precision: 1001 ticks at 24000 become 1001 * 90000 /
    // 24000 = 3753.75, cut to 3753, at 90000.
    const __int128 ticks = static_cast<__int128>(value) * toTimescale / fromTimescale;
    if (ticks > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (ticks < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(ticks);
}
