/*
 * Covers three filters that correct or change colour: one that turns a picked colour grey, one
 * that shifts the picture toward a colour, and one that changes saturation only for hues near a
 * chosen one. Each is checked for its settings first and then on single pixels whose results
 * follow from the luminance weights 0.299, 0.587 and 0.114 or from the mean of the colour. Several
 * pixel tests pass a mask of zero, which would undo the change if the filter read it. Later steps
 * in a test reuse the filter with new values, so their order matters.
 */
#include "filters/colour/imagemodselectivecolor.h"
#include "filters/colour/imagemodwhitebalance.h"
#include "filters/colour/imagemodwhitepoint.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace filtertest;

TEST(ImageModWhitePoint, SettingsAndReset)
{
    ImageModWhitePoint filter(ColorRGBA(200, 150, 100, 40));
    EXPECT_EQ(filter.name, GrowString("White Point"));
    // The title shown is the same as that of the White Balance filter further down, so only the
    // name tells the two apart.
    EXPECT_EQ(filter.title(), GrowString("White Balance"));
    EXPECT_EQ(filter.description, GrowString("Correct the white balance of an image by choosing a color from the "
                                             "image that should be a neutral white or grey."));
    ASSERT_EQ(filter.variables.count, 2);
    const ImageModVariable* neutral = filter.variableAt(0);
    EXPECT_EQ(neutral->name, GrowString("Neutral Color"));
    EXPECT_EQ(neutral->controlStyle, 7);
    EXPECT_EQ(neutral->helpText, GrowString("Select a pixel which ought to be a neutral color (white or grey)."));
    const ImageModVariable* reset = filter.variableAt(1);
    EXPECT_EQ(reset->name, GrowString("Reset"));
    ASSERT_NE(reset->buttonData(), nullptr);
    EXPECT_EQ(reset->buttonData()->id, 0);
    EXPECT_EQ(filter.animators.count, 0);
    // Zero at black and at white, near its argument up to the middle.
    EXPECT_EQ(filter.fWeightCurve.lookup(0.0f), 0.0f);
    EXPECT_EQ(filter.fWeightCurve.lookup(1.0f), 0.0f);
    EXPECT_NEAR(filter.fWeightCurve.lookup(0.25f), 0.25f, 0.02f);

    // Variable 0 is the colour itself, and reporting a change to it must not touch the stored
    // value. Variable 1 is the button, and reporting that one is what performs the reset.
    filter.variableChanged(0);
    EXPECT_EQ(filter.colorAt(0).r, 200.0f);
    filter.variableChanged(1);
    const ColorRGBA white = filter.colorAt(0);
    EXPECT_EQ(white.r, 255.0f);
    EXPECT_EQ(white.g, 255.0f);
    EXPECT_EQ(white.b, 255.0f);
    // The reset writes only red, green and blue; the alpha of 40 given to the constructor stays.
    EXPECT_EQ(white.a, 40.0f);

    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_TRUE(copy->equals(ImageModWhitePoint(ColorRGBA(255, 255, 255, 255))));
}

// The picked colour becomes its own grey; black and white keep; the mask is not read.
TEST(ImageModWhitePoint, PickedColourTurnsGrey)
{
    ImageModWhitePoint filter(ColorRGBA(200, 150, 100, 255));
    FlatMask none(0.0f);
    const FilterRenderContext ctx = masked(&none);
    FloatImage floats = pixel<FloatImage>({200, 150, 100, 12});
    filter.processFloat(floats, &ctx);
    // The grey is the luminance of the picked colour: 0.299 x 200 + 0.587 x 150 + 0.114 x 100 =
    // 159.25. The byte kernel truncates it to 159.
    expectSamples(floats, {159.25f, 159.25f, 159.25f, 12}, 0.01f, "neutral");
    ByteImage bytes = pixel<ByteImage>({200, 150, 100});
    filter.processByte(bytes, &ctx);
    expectSamples(bytes, {159, 159, 159}, "neutral bytes");
    // The weight curve is zero at both ends, so black and white come through exactly, with no
    // tolerance, however strong the cast is.
    for (float level : {0.0f, 255.0f}) {
        expectSamples(rendered(filter, pixel<FloatImage>({level, level, level})), {level, level, level}, 0.0f, "ends");
        const int l = static_cast<int>(level);
        expectSamples(rendered(filter, pixel<ByteImage>({level, level, level})), {l, l, l}, "byte ends");
    }

    // White, the default, needs no correction; the float picture is only clamped.
    ImageModWhitePoint white(ColorRGBA(255, 255, 255, 255));
    const FloatImage picture4 = picture<FloatImage>(4);
    EXPECT_TRUE(identical(rendered(white, picture4), picture4));
    // Three samples lie out of range on purpose. Even with nothing to correct the float kernel
    // clamps, and it includes the fourth channel, where 400 becomes 255.
    FloatImage outside = pixel<FloatImage>({-20, 300, 40, 400});
    white.processFloat(outside, nullptr);
    expectSamples(outside, {0, 255, 40, 255}, 0.0f, "clamped, alpha too");
}

// A strong cast drives 8-bit samples past both ends: they saturate as the clamped float
// results truncate, never wrapping.
TEST(ImageModWhitePoint, StrongCastSaturatesBytes)
{
    // The luminance of this colour is about 111.5, far from both its red of 255 and its blue of 0,
    // so red is pushed down and blue up strongly enough to leave the range.
    ImageModWhitePoint filter(ColorRGBA(255, 60, 0, 255));
    const ByteImage bytes = picture<ByteImage>(3, 23, 11);
    FloatImage floats;
    floats.assignFromBytes(bytes);
    const FloatImage expected = rendered(filter, floats);
    const ByteImage out = rendered(filter, bytes);
    int low = 0, high = 0;
    for (std::size_t i = 0; i < out.sampleCount(); ++i) {
        // The float result is already clamped to 0..255, so the cast only drops the fraction. A
        // byte kernel that wrapped would store 260 as 4 and fail here.
        ASSERT_EQ(out.buffer[i], static_cast<int>(expected.buffer[i])) << i;
        // Counts only samples that were moved to an end, not those that started there, so the
        // limits below prove that the picture really exercised both kinds of saturation.
        low += out.buffer[i] == 0 && bytes.buffer[i] > 0;
        high += out.buffer[i] == 255 && bytes.buffer[i] < 255;
    }
    EXPECT_GT(low, 10);
    EXPECT_GT(high, 10);
}

TEST(ImageModWhiteBalance, MovesTowardTheColour)
{
    ImageModWhiteBalance filter(ColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(filter.name, GrowString("White Balance"));
    EXPECT_EQ(filter.title(), GrowString("White Balance"));
    EXPECT_EQ(filter.description,
              GrowString("Correct the overall color of an image, particularly if surfaces which should be white "
                         "appear tinted. Use the color picker to select a hue which should represent white."));
    ASSERT_EQ(filter.variables.count, 2);
    EXPECT_EQ(filter.floatAt(0), 0.1f);
    EXPECT_TRUE(filter.variableAt(0)->floatData()->useDisplayRange);
    EXPECT_EQ(filter.variableAt(1)->name, GrowString("Color"));
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_TRUE(copy->equals(filter));

    FlatMask none(0.0f);
    const FilterRenderContext ctx = masked(&none);
    // The mean of pure red is 85, so at amount 0.1 red moves by 0.1 x (255 - 85) = 17 to 145, and
    // green and blue by 0.1 x (0 - 85) = -8.5 to 119.5.
    expectSamples(rendered(filter, pixel<FloatImage>({128, 128, 128, 3}), &ctx), {145, 119.5f, 119.5f, 3}, 0.0f,
                  "grey");
    expectSamples(rendered(filter, pixel<ByteImage>({128, 128, 128, 3}), &ctx), {145, 119, 119, 3}, "grey bytes");
    // The same shifts take 250 to 267 and 5 to -3.5, which are held to 255 and 0.
    expectSamples(rendered(filter, pixel<FloatImage>({250, 5, 128})), {255, 0, 119.5f}, 0.0f, "clamped");

    const FloatImage floats = picture<FloatImage>(3);
    // A grey colour equals its own mean in each channel, so every shift is zero whatever the
    // amount.
    ImageModWhiteBalance grey(ColorRGBA(90, 90, 90, 255));
    EXPECT_TRUE(identical(rendered(grey, floats), floats));
    filter.variableAt(0)->ensureFloat()->value = 0.0f;
    EXPECT_TRUE(identical(rendered(filter, floats), floats));
}

TEST(ImageModSelectiveColor, ChangesHuesNearTheColour)
{
    ImageModSelectiveColor filter(ColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(filter.name, GrowString("Selective Saturation"));
    EXPECT_EQ(filter.title(), GrowString("Selective Saturation"));
    EXPECT_EQ(filter.description, GrowString("Adjust the saturation of a specific hue only."));
    ASSERT_EQ(filter.variables.count, 3);
    EXPECT_EQ(filter.variableAt(1)->name, GrowString("Tolerance"));
    EXPECT_EQ(filter.floatAt(1), 20.0f);
    EXPECT_EQ(filter.variableAt(2)->name, GrowString("Saturation"));
    EXPECT_EQ(filter.floatAt(2), 0.3f);
    EXPECT_TRUE(filter.variableAt(2)->floatData()->useDisplayRange);

    // With saturation 0 a colour fully inside the band becomes its luminance, which makes the
    // band's weight readable from the result.
    filter.variableAt(2)->ensureFloat()->value = 0.0f;
    struct Case
    {
        const char* what;
        std::initializer_list<float> in;
        std::initializer_list<float> out;
    };
    // The band is 36 degrees wide either side, fading out until 54.
    const Case cases[] = {
        {"hue 30, inside: grey", {255, 127.5f, 0, 8}, {151.09f, 151.09f, 151.09f, 8}},
        {"hue 45, halfway", {255, 191.25f, 0}, {221.75f, 189.88f, 94.25f}},
        {"hue 60, outside", {255, 255, 0}, {255, 255, 0}},
        {"hue 330, inside", {255, 0, 127.5f}, {90.78f, 90.78f, 90.78f}},
        {"grey counts as red and stays", {80, 80, 80}, {80, 80, 80}},
    };
    FlatMask none(0.0f);
    const FilterRenderContext ctx = masked(&none);
    for (const Case& c : cases)
        expectSamples(rendered(filter, pixel<FloatImage>(c.in), &ctx), c.out, 0.05f, c.what);
    // The luminance is 0.299 x 255 + 0.587 x 127 = 150.79, truncated to 150.
    expectSamples(rendered(filter, pixel<ByteImage>({255, 127, 0})), {150, 150, 150}, "bytes");

    // Saturation 2 drives the band's colours to the extremes; 1 changes nothing.
    filter.variableAt(2)->ensureFloat()->value = 2.0f;
    expectSamples(rendered(filter, pixel<FloatImage>({200, 120, 100})), {255, 0, 0}, 0.0f, "saturated");
    filter.variableAt(2)->ensureFloat()->value = 1.0f;
    const FloatImage floats = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(filter, floats), floats));

    // Tolerance 0 keeps only the colour's own hue.
    filter.variableAt(1)->ensureFloat()->value = 0.0f;
    filter.variableAt(2)->ensureFloat()->value = 0.0f;
    expectSamples(rendered(filter, pixel<FloatImage>({255, 0, 0})), {76.245f, 76.245f, 76.245f}, 0.001f, "own hue");
    // Two steps of green turn the hue by less than half a degree (60 x 2 / 255 = 0.47), and that
    // is already outside a band of no width.
    expectSamples(rendered(filter, pixel<FloatImage>({255, 2, 0})), {255, 2, 0}, 0.0f, "next hue");
}
