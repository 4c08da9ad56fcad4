/*
 * Checks a look that sends each colour channel through its own curve and mixes the result with the
 * input by Amount. The curves are built from Variation alone, so the tests fetch them directly and
 * work out the expected samples themselves. Float results are compared closely, while bytes get
 * room for rounding. Further tests cover grey and alpha channels, masks, and Variation values
 * beyond the slider.
 */
#include "filters/looks/imagemodcolorcross.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using filtertest::identical;
using filtertest::rendered;

TEST(ImageModColorcrossTest, AmountMixesTheCurvesWithTheInput)
{
    Curve curves[3];
    ImageModColorcross::channelCurves(37.0f, curves);
    const FloatImage floats = filtertest::picture<FloatImage>(3, 20, 10);
    ImageModColorcross full(1.0f, 37.0f);
    ImageModColorcross half(0.5f, 37.0f);
    const FloatImage byFull = rendered(full, floats);
    const FloatImage byHalf = rendered(half, floats);
    bool changed = false;
    for (std::size_t i = 0; i < floats.sampleCount(); ++i) {
        const float s = floats.buffer[i];
        // Amount 1 is 255 x curve(s / 255) in the sample's own channel's curve.
        EXPECT_FLOAT_EQ(byFull.buffer[i], 255.0f * curves[i % 3].lookup(s * 0.003921569f)) << i;
        EXPECT_NEAR(byHalf.buffer[i], (byFull.buffer[i] + s) * 0.5f, 1e-4) << i;
        changed = changed || byFull.buffer[i] != s;
    }
    // Without this, curves that changed nothing would pass the half-amount comparison too.
    EXPECT_TRUE(changed);

    const ByteImage bytes = filtertest::picture<ByteImage>(3, 20, 10);
    const ByteImage bytesFull = rendered(full, bytes);
    const ByteImage bytesHalf = rendered(half, bytes);
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        EXPECT_LE(std::abs(bytesHalf.buffer[i] - (bytesFull.buffer[i] + bytes.buffer[i]) / 2), 1) << i;
}

TEST(ImageModColorcrossTest, CurvesFollowVariationOnly)
{
    Curve a[3];
    Curve b[3];
    ImageModColorcross::channelCurves(12.5f, a);
    ImageModColorcross::channelCurves(12.5f, b);
    Curve c[3];
    ImageModColorcross::channelCurves(4999.06f, c);
    for (int k = 0; k < 3; ++k) {
        // The loop below reads points up to index 4, so a wrong count must stop the test first.
        ASSERT_EQ(a[k].points.count, 5);
        EXPECT_TRUE(a[k] == b[k]);
        EXPECT_FALSE(a[k] == c[k]);
        // Ends pinned, inner points in order.
        EXPECT_EQ(a[k].points[0].x, 0.0f);
        EXPECT_EQ(a[k].points[4].y, 1.0f);
        for (int j = 1; j < 5; ++j) {
            // Equal neighbours are allowed; a point that went backwards would break the curve's
            // order.
            EXPECT_GE(a[k].points[j].x, a[k].points[j - 1].x);
            EXPECT_GE(a[k].points[j].y, a[k].points[j - 1].y);
        }
    }
    EXPECT_FALSE(a[0] == a[1]);
    // Two Amounts run the same curves: the change of each sample scales with Amount.
    const FloatImage picture = filtertest::picture<FloatImage>(3, 20, 10);
    ImageModColorcross more(0.9f, 12.5f);
    ImageModColorcross less(0.3f, 12.5f);
    const FloatImage byMore = rendered(more, picture);
    const FloatImage byLess = rendered(less, picture);
    for (std::size_t i = 0; i < picture.sampleCount(); ++i)
        EXPECT_NEAR((byMore.buffer[i] - picture.buffer[i]) / 0.9f, (byLess.buffer[i] - picture.buffer[i]) / 0.3f, 1e-3);
}

TEST(ImageModColorcrossTest, GreyTakesTheRedCurveAlphaAndMasksAreIgnored)
{
    Curve curves[3];
    ImageModColorcross::channelCurves(0.0f, curves);
    ImageModColorcross look(1.0f, 0.0f);
    const FloatImage grey = filtertest::picture<FloatImage>(1, 16, 4);
    const FloatImage byGrey = rendered(look, grey);
    for (std::size_t i = 0; i < grey.sampleCount(); ++i)
        EXPECT_FLOAT_EQ(byGrey.buffer[i], 255.0f * curves[0].lookup(grey.buffer[i] * 0.003921569f));

    const FloatImage rgba = filtertest::picture<FloatImage>(4, 16, 4);
    filtertest::LeftHalfMask mask;
    const FilterRenderContext ctx = filtertest::masked(&mask);
    const FloatImage plain = rendered(look, rgba);
    // The mask would cover only half the picture, so equality with the unmasked render shows that
    // it has no influence.
    EXPECT_TRUE(identical(rendered(look, rgba, &ctx), plain));
    // Alpha is every fourth sample starting at 3, and has to come through exactly.
    for (std::size_t i = 3; i < rgba.sampleCount(); i += 4)
        EXPECT_EQ(plain.buffer[i], rgba.buffer[i]);
    const ByteImage bytes = filtertest::picture<ByteImage>(4, 16, 4);
    const ByteImage plainBytes = rendered(look, bytes);
    EXPECT_TRUE(identical(rendered(look, bytes, &ctx), plainBytes));
    for (std::size_t i = 3; i < bytes.sampleCount(); i += 4)
        EXPECT_EQ(plainBytes.buffer[i], bytes.buffer[i]);
}

TEST(ImageModColorcrossTest, BuiltWithItsSettingsAndVersion)
{
    ImageModColorcross look(0.25f, 4000.0f);
    EXPECT_EQ(look.floatAt(0), 0.25f);
    EXPECT_EQ(look.floatAt(1), 4000.0f);
    EXPECT_EQ(look.version, 2);
    // Far outside 0 .. 100, Variation is used as it is.
    const FloatImage picture = filtertest::picture<FloatImage>(3, 20, 10);
    ImageModColorcross near(0.25f, 100.0f);
    // If Variation were clamped to the slider's end, 4000 and 100 would render alike.
    EXPECT_FALSE(identical(rendered(look, picture), rendered(near, picture)));
}

} // namespace
