/*
 * Checks media times held as a tick count over a timescale: their value in seconds, exact integer
 * rescaling from one timescale to another, and the trip through a QVariant. The rescale table
 * holds inputs where doubles or 64-bit products would go wrong.
 */
#include "media/videoloadersavertime.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <limits>

namespace {

TEST(VideoLoaderSaverTime, DefaultsToZeroInThirtyThousandths)
{
    const VideoLoaderSaverTime t;
    EXPECT_EQ(t.value, 0);
    EXPECT_EQ(t.timescale, 30000);
    EXPECT_EQ(VideoLoaderSaverTime(1001, 30000).seconds(), 1001.0 / 30000.0);
    // A zero timescale gives 0.0 rather than an infinity from 5 / 0.
    EXPECT_EQ(VideoLoaderSaverTime(5, 0).seconds(), 0.0);
}

TEST(VideoLoaderSaverTime, RescalesExactlyTowardZero)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        std::int64_t value, from, to, expected;
    } cases[] = {
        {1001, 30000, 90000, 3003},
        {49, 49, 1, 1},          // (1 / 49) * 49 in double is just below 1
        {145, 29, 12800, 64000}, // in double 63999
        {-5, 2, 1, -2},          // toward zero
        {-1, 3, 2, 0},
        {kMax, 1000, 1000, kMax}, // the product needs more than 64 bits
        {kMax, 1, 2, kMax},       // saturates
        {7, 0, 30000, 0},         // no timescale to convert from
    };
    for (const Case& c : cases)
        EXPECT_EQ(rescaleMediaTicks(c.value, c.from, c.to), c.expected) << c.value << " " << c.from << " " << c.to;
}

TEST(VideoLoaderSaverTime, TravelsInAQVariantUnderItsName)
{
    registerVideoLoaderSaverTimeMetaType();
    // Registering a second time must change nothing: the name still has to resolve to the same
    // type id.
    registerVideoLoaderSaverTimeMetaType();
    EXPECT_EQ(QMetaType::type("VideoLoaderSaverTime"), qMetaTypeId<VideoLoaderSaverTime>());
    const QVariant v = QVariant::fromValue(VideoLoaderSaverTime(1001, 24000));
    EXPECT_EQ(v.value<VideoLoaderSaverTime>(), VideoLoaderSaverTime(1001, 24000));
}

} // namespace
