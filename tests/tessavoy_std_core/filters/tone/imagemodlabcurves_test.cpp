/*
 * Renders small float and byte pictures through the Lab curves filter and compares the samples
 * that come back. The helpers from tonetestsupport.h make the input, and a filter is built fresh
 * in each test from three curves in the order L, a, b, with Amount as a fourth setting. Expected
 * values come either from the L* formula, from the input itself, or from a second rendering of the
 * same filter, as when a one-channel result is compared with the luminance of a three-channel one.
 * Float results get tight tolerances, while byte results may be a level off because they hold
 * whole numbers.
 */
#include "filters/tone/imagemodlabcurves.h"

#include "filters/engine/pixelops.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

using namespace tonetest;

namespace {

// Halves L*: white (L* 100) comes back as the grey of L* 50.
Curve halfLightness()
{
    // The string lists x y pairs, here (0, 0) and (1, .5), so the top of the L* range is sent to
    // its middle and black stays put.
    return Curve(GrowString("0 0 1 .5"));
}

} // namespace

TEST(ImageModLabCurves, Settings)
{
    ImageModLabCurves lab(halfLightness(), Curve(), Curve());
    EXPECT_EQ(lab.name, GrowString("Lab Curves"));
    EXPECT_EQ(lab.title(), GrowString("L,a,b Curves"));
    // The count is asserted, not just expected, so that a shorter list ends the test before slot 3
    // is read.
    ASSERT_EQ(lab.variables.count, 4);
    EXPECT_EQ(lab.variableAt(3)->name, GrowString("Amount"));
    EXPECT_EQ(lab.floatAt(3), 1.0f);
    EXPECT_TRUE(*lab.curveAt(0) == halfLightness());
    // clone() gives a filter whose first curve is the default one, not the halving curve of its
    // source, so code that needs the settings as well has to copy them separately.
    const std::unique_ptr<ImageMod> copy(lab.clone());
    EXPECT_TRUE(*copy->curveAt(0) == Curve());
}

TEST(ImageModLabCurves, AmountIsAnOnOffSwitch)
{
    ImageModLabCurves lab(halfLightness(), Curve(GrowString("0 .2 1 .7")), Curve());
    const FloatImage colours = picture<FloatImage>(4);
    const FloatImage full = rendered(lab, colours);
    EXPECT_FALSE(identical(full, colours));
    // Amount is not a blend factor here: 0.3 must give bit for bit the picture that 1 gave, and 0
    // alone of the values tried turns the filter off.
    lab.variableAt(3)->floatData()->value = 0.3f;
    EXPECT_TRUE(identical(rendered(lab, colours), full));
    lab.variableAt(3)->floatData()->value = 0.0f;
    EXPECT_TRUE(identical(rendered(lab, colours), colours));
    EXPECT_TRUE(identical(rendered(lab, picture<ByteImage>(3)), picture<ByteImage>(3)));
}

// Identity curves skip no pixel: the round trip loses a little, never more than a level.
TEST(ImageModLabCurves, IdentityCurvesStillConvert)
{
    // Braces are needed: with round brackets this line would declare a function taking three
    // parameters, because Curve() can also be read as a type.
    ImageModLabCurves lab{Curve(), Curve(), Curve()};
    const FloatImage floats = picture<FloatImage>(4, 40, 20);
    const FloatImage f = rendered(lab, floats);
    EXPECT_FALSE(identical(f, floats));
    const ByteImage bytes = picture<ByteImage>(4, 40, 20);
    const ByteImage b = rendered(lab, bytes);
    EXPECT_FALSE(identical(b, bytes));
    for (std::size_t i = 0; i < floats.sampleCount(); ++i) {
        // In a four-channel picture indexes 3, 7, 11 and so on are alpha, which skips the
        // conversion and must match exactly.
        if (i % 4 == 3) {
            EXPECT_EQ(f.buffer[i], floats.buffer[i]);
            EXPECT_EQ(b.buffer[i], bytes.buffer[i]);
            continue;
        }
        EXPECT_NEAR(f.buffer[i], floats.buffer[i], 0.01f) << i;
        // Together the two checks allow the old level or the one just below it: an input of 100
        // may return as 100 or 99, but not as 101. The sum is done in int, so 255 + 1 does not
        // wrap.
        EXPECT_LE(b.buffer[i], bytes.buffer[i]) << i;
        EXPECT_GE(b.buffer[i] + 1, bytes.buffer[i]) << i;
    }
}

TEST(ImageModLabCurves, WhiteIsLightnessOneHundredBlackZero)
{
    ImageModLabCurves lab(halfLightness(), Curve(), Curve());
    // L* 50: Y = (66 / 116)^3, the same on every channel for a neutral colour.
    const float grey = static_cast<float>(std::pow(66.0 / 116.0, 3.0) * 255.0);
    // 66 / 116 is (50 + 16) / 116, and its cube is about 0.184, so white should land near 46.97. Y
    // is multiplied by 255 with no gamma step, which means the samples are taken as linear. The
    // fourth sample, 17, is alpha.
    const FloatImage white = rendered(lab, pixel<FloatImage>({255, 255, 255, 17}));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(white.buffer[k], grey, 0.05f) << k;
    EXPECT_EQ(white.buffer[3], 17.0f);
    // Black has L* 0, which the curve maps to 0, so the result is compared exactly and not within
    // a tolerance.
    const FloatImage black = rendered(lab, pixel<FloatImage>({0, 0, 0}));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(black.buffer[k], 0.0f);
    const ByteImage whiteByte = rendered(lab, pixel<ByteImage>({255, 255, 255}));
    EXPECT_NEAR(whiteByte.buffer[0], grey, 1.0f);
}

TEST(ImageModLabCurves, ResultsOutsideTheRangeClamp)
{
    // Every a* and b* to +64: strong reds leave the RGB range on both sides.
    ImageModLabCurves lab(Curve(), Curve(GrowString("0 1 1 1")), Curve(GrowString("0 1 1 1")));
    const FloatImage image = rendered(lab, picture<FloatImage>(3, 40, 20));
    // The range checks alone would also pass for a picture that never came near the limits. The
    // two flags prove that samples really were stopped at 0 and at 255.
    bool low = false, high = false;
    for (std::size_t i = 0; i < image.sampleCount(); ++i) {
        ASSERT_GE(image.buffer[i], 0.0f);
        ASSERT_LE(image.buffer[i], 255.0f);
        low = low || image.buffer[i] == 0.0f;
        high = high || image.buffer[i] == 255.0f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
    // No number comes back as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only red is not a number, yet all three results must be 0, since the trip through Lab mixes
    // the channels. Ordinary comparisons with NaN are false, so a clamp has to be written with
    // this case in mind.
    const FloatImage odd = rendered(lab, pixel<FloatImage>({nan, 100, 100}));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(odd.buffer[k], 0.0f) << k;
}

// A one-channel picture is read as grey and keeps only the luminance of the result.
TEST(ImageModLabCurves, OneChannelGetsTheLuminanceOfItsGrey)
{
    ImageModLabCurves lab(halfLightness(), Curve(GrowString("0 .3 1 .8")), Curve());
    for (float v : {0.0f, 60.0f, 190.0f, 255.0f}) {
        const FloatImage colour = rendered(lab, pixel<FloatImage>({v, v, v}));
        // The float comparison is exact: the one-channel path must do the same arithmetic as
        // rendering the grey in colour and then taking pixelLuminance of the result.
        EXPECT_EQ(rendered(lab, pixel<FloatImage>({v})).buffer[0], pixelLuminance(colour.buffer, 3)) << v;
        // The tint is demanded only above black. Without this check an a* curve that had no effect
        // would go unnoticed, because the luminance of an untinted grey would match as well.
        if (v > 0.0f) {
            EXPECT_NE(colour.buffer[0], colour.buffer[1]) << v; // the a* curve tints the grey
        }
        const ByteImage colourBytes = rendered(lab, pixel<ByteImage>({v, v, v}));
        const float bytesLuminance = pixelLuminance(colourBytes.buffer, 3);
        // The colour bytes have already become whole levels before their luminance is taken,
        // whereas the single channel is stored just once, so the two may differ by up to a level.
        EXPECT_NEAR(rendered(lab, pixel<ByteImage>({v})).buffer[0], bytesLuminance, 1.0f) << v;
    }
}
