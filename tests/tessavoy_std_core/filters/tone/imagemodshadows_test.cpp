/*
 * Covers the Shadows and Highlights filters, which bend one end of the tonal range and leave the
 * other nearly alone. Amount runs to 2 with 1 as neutral; values below darken and values above
 * brighten. Version 2 looks up the HSV value in curves the filter builds for itself, while version
 * 1 bends the luminance through a point set by Amount. Both filters are mostly reached through one
 * helper, so the same checks run for each kind and version, on colour, grey and one-channel
 * pictures.
 */
#include "filters/tone/imagemodshadows.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tonetest;

namespace {

// Builds either filter behind the base type. ImageModHighlights is made without an Amount, so slot
// 0 is written afterwards for both kinds, and the version is set last.
std::unique_ptr<ImageMod> toneEnd(bool shadows, float amount, int version)
{
    std::unique_ptr<ImageMod> filter;
    if (shadows)
        filter = std::make_unique<ImageModShadows>(amount);
    else
        filter = std::make_unique<ImageModHighlights>();
    filter->variableAt(0)->floatData()->value = amount;
    filter->setVersion(version);
    return filter;
}

// Makes a single pixel with v in up to three channels. A fourth channel gets 90, a value that
// differs from the greys used, so a filter that touched alpha would show.
FloatImage grey(float v, int channels = 3)
{
    FloatImage image(1, 1, channels);
    for (int k = 0; k < channels; ++k)
        image.buffer[k] = k < 3 ? v : 90.0f;
    return image;
}

} // namespace

TEST(ImageModShadows, SettingsAndTheirOwnCurves)
{
    ImageModShadows shadows(0.4f);
    ImageModHighlights highlights;
    EXPECT_EQ(shadows.title(), GrowString("Shadows"));
    EXPECT_EQ(highlights.title(), GrowString("Highlights"));
    EXPECT_EQ(shadows.floatAt(0), 0.4f);
    // The default of 1 is the neutral setting, so a new Highlights filter leaves the picture as it
    // is.
    EXPECT_EQ(highlights.floatAt(0), 1.0f);
    EXPECT_EQ(shadows.version, 2);
    EXPECT_EQ(highlights.version, 2);
    EXPECT_EQ(shadows.variableAt(0)->floatData()->maximum, 2.0f);
    EXPECT_EQ(shadows.brightenCurve.points.count, 7);
    EXPECT_EQ(shadows.darkenCurve.points.count, 7);
    EXPECT_EQ(highlights.brightenCurve.points.count, 6);
    EXPECT_EQ(highlights.darkenCurve.points.count, 7);
    EXPECT_FLOAT_EQ(highlights.brightenCurve.points[3].y, 0.802174f);
    // The curves are the filter's own, not settings: a copy builds its own.
    const std::unique_ptr<ImageMod> copy = copyOf(shadows);
    EXPECT_EQ(copy->floatAt(0), 0.4f);
    // One setting, Amount, is all there is to carry over. The curves are not in the list, so the
    // copy's matching brightenCurve must come from its own construction.
    EXPECT_EQ(copy->variables.count, 1);
    EXPECT_TRUE(static_cast<ImageModShadows&>(*copy).brightenCurve == shadows.brightenCurve);
}

TEST(ImageModShadows, NeutralAmountAndWhiteStay)
{
    const FloatImage colours = picture<FloatImage>(4);
    for (bool shadows : {true, false})
        for (int version : {1, 2}) {
            // At Amount 1 the match is exact, which a trip through HSV and back with rounding
            // could not promise.
            EXPECT_TRUE(identical(rendered(*toneEnd(shadows, 1.0f, version), colours), colours));
            for (float amount : {0.0f, 0.5f, 1.5f, 2.0f}) {
                const std::unique_ptr<ImageMod> filter = toneEnd(shadows, amount, version);
                // White is a fixed point at each Amount tried, for both filters and both versions,
                // so neither darkening nor brightening may shift it. The fourth sample checks
                // alpha at the same time.
                const FloatImage white = rendered(*filter, grey(255.0f, 4));
                const ByteImage whiteBytes = rendered(*filter, pixel<ByteImage>({255, 255, 255}));
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(white.buffer[k], 255.0f) << shadows << version << amount;
                    EXPECT_EQ(whiteBytes.buffer[k], 255) << shadows << version << amount;
                }
                EXPECT_EQ(white.buffer[3], 90.0f);
            }
        }
}

// Version 2 moves only the HSV value: a grey stays grey, a colour keeps its hue.
TEST(ImageModShadows, VersionTwoBendsTheValue)
{
    ImageModShadows shadows(2.0f);
    const FloatImage lifted = rendered(shadows, grey(0.3f * 255.0f));
    // At Amount 2 the result is the brightening curve itself, with nothing of the original mixed
    // in. The grey is 76.5, scaled to 0.3 for the lookup and back to 255 afterwards.
    EXPECT_FLOAT_EQ(lifted.buffer[0], shadows.brightenCurve.lookup(0.3f * 255.0f * 0.003921569f) * 255.0f);
    EXPECT_GT(lifted.buffer[0], 100.0f);
    EXPECT_EQ(lifted.buffer[1], lifted.buffer[0]);
    EXPECT_EQ(lifted.buffer[2], lifted.buffer[0]);

    // The channels stand at 1, 0.5 and 0.25 of the largest. Changing only the HSV value scales all
    // three alike, so these ratios must survive while red rises above 80.
    const FloatImage orange = rendered(shadows, pixel<FloatImage>({80, 40, 20}));
    EXPECT_GT(orange.buffer[0], 80.0f);
    EXPECT_NEAR(orange.buffer[1] / orange.buffer[0], 0.5f, 1e-5f);
    EXPECT_NEAR(orange.buffer[2] / orange.buffer[0], 0.25f, 1e-5f);

    // Each curve keeps to the diagonal at the other end of the range.
    for (float amount : {0.0f, 2.0f}) {
        const std::unique_ptr<ImageMod> low = toneEnd(true, amount, 2);
        const std::unique_ptr<ImageMod> high = toneEnd(false, amount, 2);
        for (int v = 0; v <= 255; ++v) {
            // Shadows must leave values from 192 up within half a level, as 0.75 * 255 is 191.25.
            if (v >= 0.75f * 255.0f) {
                EXPECT_NEAR(rendered(*low, grey(static_cast<float>(v))).buffer[0], v, 0.5f) << amount << " " << v;
            }
            // Highlights must leave values up to 62 almost untouched, as 0.245 * 255 is 62.475.
            // The limit is much tighter than for Shadows.
            if (v <= 0.245f * 255.0f) {
                EXPECT_NEAR(rendered(*high, grey(static_cast<float>(v))).buffer[0], v, 0.01f) << amount << " " << v;
            }
        }
    }
}

// The older versions curve the luminance through a point Amount places: Shadows at 0
// crushes the darkest quarter and keeps the light half.
TEST(ImageModShadows, OlderVersionsCurveTheLuminance)
{
    // Dark greys collapse (25 ends below 2, and 50 below 12), while 200 stays within one level.
    const std::unique_ptr<ImageMod> crush = toneEnd(true, 0.0f, 1);
    EXPECT_LT(rendered(*crush, grey(25.0f)).buffer[0], 2.0f);
    EXPECT_LT(rendered(*crush, grey(50.0f)).buffer[0], 12.0f);
    EXPECT_NEAR(rendered(*crush, grey(200.0f)).buffer[0], 200.0f, 1.0f);
    // The mirror case: Highlights at full Amount lifts 191 above 220 and leaves 40 within one
    // level.
    const std::unique_ptr<ImageMod> lift = toneEnd(false, 2.0f, 1);
    EXPECT_GT(rendered(*lift, grey(191.0f)).buffer[0], 220.0f);
    EXPECT_NEAR(rendered(*lift, grey(40.0f)).buffer[0], 40.0f, 1.0f);
    // The channel ratios are kept.
    const FloatImage colour = rendered(*lift, pixel<FloatImage>({200, 150, 100}));
    EXPECT_GT(colour.buffer[0], 200.0f);
    // What stays constant here is the ratio of the distances to white, not of the samples
    // themselves. Green starts 255 - 150 = 105 away and red 255 - 200 = 55, so the quotient stays
    // near 1.909 as both move towards 255. That way no channel passes white.
    EXPECT_NEAR((255.0f - colour.buffer[1]) / (255.0f - colour.buffer[0]), 105.0f / 55.0f, 1e-3f);
}

TEST(ImageModShadows, MaskWeightsAndOneChannel)
{
    for (bool shadows : {true, false})
        for (int version : {1, 2}) {
            const std::unique_ptr<ImageMod> filter = toneEnd(shadows, 0.3f, version);
            expectMaskEnds(*filter, picture<FloatImage>(4));
            expectMaskEnds(*filter, picture<ByteImage>(3));
            expectWeightsPerPixel(*filter, picture<FloatImage>(3));
            expectWeightsPerPixel(*filter, picture<ByteImage>(4));
            // A one-channel pixel is the grey of its value.
            const std::unique_ptr<ImageMod> bright = toneEnd(shadows, 1.7f, version);
            // One value each from the dark, middle and light part of the range.
            for (float v : {30.0f, 100.0f, 220.0f}) {
                const float one = rendered(*bright, grey(v, 1)).buffer[0];
                EXPECT_EQ(one, rendered(*bright, grey(v)).buffer[0]) << shadows << version << v;
                // Guards the equality above: if neither path did anything, the two results would
                // agree without proving much.
                EXPECT_NE(one, v) << shadows << version << v;
            }
        }
}
