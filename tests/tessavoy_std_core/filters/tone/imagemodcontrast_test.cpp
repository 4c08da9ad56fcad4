/*
 * Tests the contrast filters, which move samples away from a pivot or towards it by a power curve
 * on each side. The plain filter bends each sample, while the advanced one bends the quantity its
 * method setting names. The luminance filter and the one that adds saturation are checked by
 * rendering the same picture with the filters they must equal. Many cases use Amount 1.5, where
 * the exponent is 2 and results can be worked by hand. Amount 1 is neutral, and a mask weight
 * pulls the Amount towards it.
 */
#include "filters/tone/imagemodcontrast.h"

#include "filters/engine/pixelops.h"
#include "filters/tone/imagemodsaturation.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tonetest;

namespace {

// Setting 2 must hold a choice, as it does in the advanced contrast filter, the only kind passed
// here.
void setMethod(ImageMod& filter, int method)
{
    filter.variableAt(2)->choiceData()->selectedIndex = method;
}

// In the filters below, setting 0 is the Amount and setting 1 the pivot; the setting at index must
// hold a float.
void setFloat(ImageMod& filter, int index, float value)
{
    filter.variableAt(index)->floatData()->value = value;
}

} // namespace

TEST(ImageModContrast, VersionsDecideThePivotAndTheCenterSlider)
{
    const FloatImage source = picture<FloatImage>(4);
    ImageModContrast at90(1.5f, 90.0f, 2), at200(1.5f, 200.0f, 2);
    // Version 2 pivots at 90 whatever Center says, so 90 and 200 render alike and the slider stays
    // hidden.
    EXPECT_TRUE(identical(rendered(at90, source), rendered(at200, source)));
    EXPECT_FALSE(at200.variableAt(1)->shownInPanel);
    EXPECT_EQ(at200.description, GrowString("Adjust contrast between the light and dark regions of your image."));

    // Version 1 pivots at Center; a later version shows Center but keeps the pivot 90.
    ImageModContrast older(1.5f, 200.0f, 1);
    EXPECT_FALSE(identical(rendered(older, source), rendered(at90, source)));
    EXPECT_TRUE(older.variableAt(1)->shownInPanel);
    ImageModContrast later(1.5f, 200.0f, 3);
    EXPECT_TRUE(later.variableAt(1)->shownInPanel);
    EXPECT_EQ(later.description, older.description);
    EXPECT_TRUE(identical(rendered(later, source), rendered(at90, source)));

    // A clone takes the prototype's version, slider and description with it.
    std::unique_ptr<ImageMod> copy(older.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_TRUE(copy->variableAt(1)->shownInPanel);
    // Changing the version of an existing filter must update the slider and the description as
    // well as the number.
    older.setVersion(2);
    EXPECT_FALSE(older.variableAt(1)->shownInPanel);
    EXPECT_EQ(older.description, at200.description);
}

TEST(ImageModContrast, PowerCurveOnEachSideOfThePivot)
{
    // Amount 1.5 squares the distances, each as a fraction of its side.
    ImageModContrast contrast(1.5f, 90.0f, 2);
    const FloatImage p = rendered(contrast, pixel<FloatImage>({200, 45, 90, 12}));
    // 200 is 55 below white on a side 165 long: a third, squared to a ninth, gives 255 - 165 / 9,
    // about 236.7.
    EXPECT_NEAR(p.buffer[0], 255.0f - 165.0f * (55.0f / 165.0f) * (55.0f / 165.0f), 1e-3f);
    // 45 is half of the lower side; half squared is a quarter, and a quarter of 90 is 22.5.
    EXPECT_EQ(p.buffer[1], 22.5f);
    EXPECT_EQ(p.buffer[2], 90.0f);
    EXPECT_EQ(p.buffer[3], 12.0f);

    // A sample at the pivot keeps its value at every Amount, in both image types.
    for (float amount : {0.0f, 0.5f, 1.5f, 2.0f}) {
        // Version 1, so that the 100 passed as Center really is the pivot.
        ImageModContrast pivoted(amount, 100.0f, 1);
        EXPECT_EQ(rendered(pivoted, pixel<FloatImage>({100, 100, 100})).buffer[1], 100.0f) << amount;
        EXPECT_EQ(rendered(pivoted, pixel<ByteImage>({100, 100, 100})).buffer[1], 100) << amount;
    }
}

TEST(ImageModContrast, EndsOfTheAmountInBytes)
{
    ByteImage ramp(256, 1, 1);
    for (int v = 0; v < 256; ++v)
        ramp.buffer[v] = static_cast<uint8_t>(v);
    // Amount 2: an infinite exponent sends each side to its end.
    ImageModContrast steepest(2.0f, 90.0f, 2);
    const ByteImage steep = rendered(steepest, ramp);
    // A fraction below 1 vanishes under an infinite power, so 89 goes to 0 and 91 to 255. At 90
    // the fraction is exactly 1 and stays 1, which keeps the pivot in place.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(steep.buffer[v], v < 90 ? 0 : v > 90 ? 255 : 90) << v;
    // Amount 0: everything becomes the pivot, truncated.
    ImageModContrast flat(0.0f, 90.0f, 2), flatHalf(0.0f, 127.5f, 1);
    // flatHalf has version 1 so that its Center counts; 127.5 is stored as 127.
    const ByteImage flat90 = rendered(flat, ramp), flat127 = rendered(flatHalf, ramp);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(flat90.buffer[v], 90) << v;
        EXPECT_EQ(flat127.buffer[v], 127) << v;
    }
}

TEST(ImageModAdvancedContrast, LuminanceKeepsGreyAndColourRatios)
{
    // The pivot is left at its default, and the expected values below count on that being 90.
    ImageModAdvancedContrast contrast;
    setFloat(contrast, 0, 1.5f);
    setMethod(contrast, kContrastLuminance);
    // A grey of 100 has luminance 100, above the pivot: 155 / 165 squared is about 0.882, which
    // leaves it 145.6 below white.
    const float expected = 255.0f - 165.0f * std::pow(155.0f / 165.0f, 2.0f);
    EXPECT_NEAR(expected, 109.4f, 0.05f);
    const FloatImage grey = rendered(contrast, pixel<FloatImage>({100, 100, 100, 3}));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(grey.buffer[k], expected, 1e-3f);
    EXPECT_EQ(grey.buffer[0], grey.buffer[1]);
    EXPECT_EQ(grey.buffer[1], grey.buffer[2]);
    EXPECT_EQ(grey.buffer[3], 3.0f);
    const ByteImage greyBytes = rendered(contrast, pixel<ByteImage>({100, 100, 100}));
    EXPECT_EQ(greyBytes.buffer[0], 109);
    EXPECT_EQ(greyBytes.buffer[2], 109);

    // Below the pivot every channel is scaled by the same factor.
    const FloatImage dark = pixel<FloatImage>({60, 30, 15});
    const float l = pixelLuminance(dark.buffer, 3);
    const FloatImage colour = rendered(contrast, dark);
    EXPECT_NEAR(colour.buffer[0] / colour.buffer[1], 2.0f, 1e-5f);
    // Only the luminance follows the power curve: 45 would fall to 90 x 0.25 = 22.5.
    EXPECT_NEAR(pixelLuminance(colour.buffer, 3), 90.0f * std::pow(l / 90.0f, 2.0f), 1e-3f);
}

TEST(ImageModAdvancedContrast, ValueAndLightnessKeepHueAndSaturation)
{
    for (int method : {kContrastValue, kContrastLightness}) {
        ImageModAdvancedContrast contrast;
        setFloat(contrast, 0, 1.5f);
        setMethod(contrast, method);
        const FloatImage before = pixel<FloatImage>({200, 120, 40, 9});
        const FloatImage after = rendered(contrast, before);
        // m0 and m1 take value or lightness as the method asks, so one set of checks serves both.
        float h0, s0, m0, h1, s1, m1;
        if (method == kContrastValue) {
            rgbToHsv(before.buffer, h0, s0, m0);
            rgbToHsv(after.buffer, h1, s1, m1);
        } else {
            rgbToHslFloat(before.buffer, h0, s0, m0);
            rgbToHslFloat(after.buffer, h1, s1, m1);
        }
        // The pivot on the 0 to 1 scale of value and lightness, about 0.353.
        const float pivot = 90.0f * 0.003921569f;
        EXPECT_NEAR(h1, h0, 1e-2f) << method;
        EXPECT_NEAR(s1, s0, 1e-4f) << method;
        // This is the curve's upper side, so the pixel must lie above the pivot in both measures:
        // its value is 200 / 255, about 0.784, and its lightness 120 / 255, about 0.471.
        EXPECT_NEAR(m1, 1.0f - (1.0f - pivot) * std::pow((1.0f - m0) / (1.0f - pivot), 2.0f), 1e-4f) << method;
        EXPECT_EQ(after.buffer[3], 9.0f);
        // A one-channel picture is read as grey and keeps to its one sample.
        const FloatImage single = rendered(contrast, pixel<FloatImage>({200}));
        // The value and the lightness of a grey both equal its sample, so 200 gives the same 236.7
        // as in the plain filter.
        EXPECT_NEAR(single.buffer[0], 255.0f - 165.0f * std::pow(55.0f / 165.0f, 2.0f), 1e-2f) << method;
        const ByteImage singleByte = rendered(contrast, pixel<ByteImage>({200}));
        EXPECT_NEAR(singleByte.buffer[0], 236, 1) << method;
    }
    // No such method: nothing changes.
    ImageModAdvancedContrast unknown;
    setFloat(unknown, 0, 1.5f);
    // Outside the methods 0 to 3 that the mask test below runs through.
    setMethod(unknown, 7);
    const FloatImage source = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(unknown, source), source));
}

TEST(ImageModLuminanceContrast, IsTheLuminanceMethodOnOneThread)
{
    ImageModLuminanceContrast serial(0.4f, 120.0f);
    ImageModAdvancedContrast parallel;
    setFloat(parallel, 0, 0.4f);
    setFloat(parallel, 1, 120.0f);
    setMethod(parallel, kContrastLuminance);
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    const FloatImage source = picture<FloatImage>(4, 37, 11);
    // Exact equality, so any change to the luminance arithmetic of one filter has to hold for the
    // other too, with and without a mask.
    EXPECT_TRUE(identical(rendered(serial, source), rendered(parallel, source)));
    EXPECT_TRUE(identical(rendered(serial, source, &ctx), rendered(parallel, source, &ctx)));
    const ByteImage bytes = picture<ByteImage>(3, 37, 11);
    EXPECT_TRUE(identical(rendered(serial, bytes, &ctx), rendered(parallel, bytes, &ctx)));

    // A first setting of another kind reads as Amount 0 and the kernel runs.
    serial.variableAt(0)->setTag(GrowString("not a number"));
    ImageModLuminanceContrast zero(0.0f, 120.0f);
    // Amount 0 flattens the picture, so an unreadable setting does not act like the neutral 1.
    EXPECT_TRUE(identical(rendered(serial, source), rendered(zero, source)));
}

TEST(ImageModContrast, MaskScalesTheStrength)
{
    ImageModContrast contrast(0.5f, 90.0f, 2);
    ImageModLuminanceContrast luminance(1.6f, 90.0f);
    // The two filters differ in class, so the list holds base pointers to run both through the
    // same checks.
    for (ImageMod* filter : std::initializer_list<ImageMod*>{&contrast, &luminance}) {
        expectMaskEnds(*filter, picture<FloatImage>(4));
        expectMaskEnds(*filter, picture<ByteImage>(3));
        expectWeightsPerPixel(*filter, picture<FloatImage>(3));
        expectWeightsPerPixel(*filter, picture<ByteImage>(4));
    }
    for (int method = 0; method < 4; ++method) {
        ImageModAdvancedContrast advanced;
        setFloat(advanced, 0, 1.6f);
        setMethod(advanced, method);
        expectMaskEnds(advanced, picture<FloatImage>(4));
        expectMaskEnds(advanced, picture<ByteImage>(3));
        expectWeightsPerPixel(advanced, picture<FloatImage>(4));
        expectWeightsPerPixel(advanced, picture<ByteImage>(3));
    }
    // Amount 0 behind weight 0.5 is Amount 0.5.
    FlatMask half(0.5f);
    const FilterRenderContext ctx = masked(&half);
    ImageModContrast zero(0.0f, 90.0f, 2), direct(0.5f, 90.0f, 2);
    const FloatImage source = picture<FloatImage>(3);
    // The weight moves the Amount towards 1: 1 + (0 - 1) x 0.5 = 0.5. Mixing the finished pixels
    // with the source half and half would give a different picture.
    EXPECT_TRUE(identical(rendered(zero, source, &ctx), rendered(direct, source)));
}

TEST(ImageModContrastAndSaturation, SaturationFollowsTheContrast)
{
    struct Case
    {
        float amount;
        float saturation;
    };
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    // Saturation falls as contrast rises, by 1.44 - 0.44 x Amount: 0.5 gives 1.22 and 2 gives
    // 0.56.
    for (const Case& c : {Case{0.5f, 1.22f}, Case{2.0f, 0.56f}, Case{0.0f, 1.44f}}) {
        ImageModContrastAndSaturation both;
        setFloat(both, 0, c.amount);
        setFloat(both, 1, 120.0f);
        // Version 1 again, so that Center 120 is the pivot, as it must be in the combined filter.
        ImageModContrast contrast(c.amount, 120.0f, 1);
        ImageModSaturation saturation(c.saturation, 1);
        for (const FilterRenderContext* context : {static_cast<const FilterRenderContext*>(nullptr), &ctx}) {
            const FloatImage source = picture<FloatImage>(4);
            FloatImage expected = rendered(contrast, source, context);
            // Saturation works on the contrast's output, and the mask applies to each step in
            // turn, not once to the end result.
            render(saturation, expected, context);
            EXPECT_TRUE(identical(rendered(both, source, context), expected)) << c.amount;
            const ByteImage bytes = picture<ByteImage>(3);
            ByteImage expectedBytes = rendered(contrast, bytes, context);
            render(saturation, expectedBytes, context);
            EXPECT_TRUE(identical(rendered(both, bytes, context), expectedBytes)) << c.amount;
        }
    }
    // Amount 0.5 saturates by 1 / (2 - 1.22).
    EXPECT_NEAR(1.0f / (2.0f - 1.22f), 1.28f, 0.01f);
    // A new filter must start out neutral: at Amount 1 the saturation is 1.44 - 0.44 = 1 as well.
    ImageModContrastAndSaturation neutral;
    const FloatImage source = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(neutral, source), source));
}
