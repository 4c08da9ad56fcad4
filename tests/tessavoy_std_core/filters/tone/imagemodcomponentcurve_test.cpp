/*
 * Tests two curve filters, one that bends chosen colour channels and one that bends luminance and
 * carries the colour along. Curve points are written as x y pairs from 0 to 1, while samples run
 * from 0 to 255. The component curve multiplies its Amount by the mask weight; the luminance curve
 * ignores the mask.
 */
#include "filters/tone/imagemodcomponentcurve.h"

#include "filters/engine/pixelops.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tonetest;

namespace {

// The points go in through the constructor; Amount is setting 0 and the channel choice setting 2.
std::unique_ptr<ImageModComponentCurve> componentCurve(const char* points, int components, float amount = 1.0f)
{
    auto filter = std::make_unique<ImageModComponentCurve>(Curve(GrowString(points)));
    filter->variableAt(0)->floatData()->value = amount;
    filter->variableAt(2)->choiceData()->selectedIndex = components;
    return filter;
}

} // namespace

TEST(ImageModComponentCurve, CurvesOnlyTheChosenChannels)
{
    // Red, Green, Blue, Red+Green, Green+Blue, Blue+Red; anything else none.
    const bool chosen[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {0, 0, 0}};
    for (int index = 0; index < 7; ++index) {
        // Inverting lifts a black channel to 255, so a single black pixel shows which channels
        // were curved.
        const auto invert = componentCurve("0 1 1 0", index);
        const ByteImage p = rendered(*invert, pixel<ByteImage>({0, 0, 0, 9}));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(p.buffer[c], chosen[index][c] ? 255 : 0) << index << " " << c;
        EXPECT_EQ(p.buffer[3], 9);
        // On a one-channel picture only the choices with red change anything.
        const FloatImage grey = picture<FloatImage>(1);
        // The single sample counts as red, so choices 0, 3 and 5 change it.
        EXPECT_EQ(identical(rendered(*invert, grey), grey), !chosen[index][0]) << index;
    }
    const FloatImage source = picture<FloatImage>(4);
    // Two ways to change nothing: a straight curve at full Amount, and an inverting one at Amount
    // 0.
    const auto identity = componentCurve("0 0 1 1", 4);
    const auto off = componentCurve("0 1 1 0", 4, 0.0f);
    EXPECT_TRUE(identical(rendered(*identity, source), source));
    EXPECT_TRUE(identical(rendered(*off, source), source));
}

TEST(ImageModComponentCurve, TheMaskWeightMultipliesAmount)
{
    const auto curve = componentCurve("0 .2 .6 .5 1 .9", 4);
    const auto halfAmount = componentCurve("0 .2 .6 .5 1 .9", 4, 0.5f);
    FlatMask half(0.5f);
    const FilterRenderContext ctx = masked(&half);
    const FloatImage source = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);
    // Weight 0.5 x Amount 1 must match Amount 0.5 without a mask exactly, not just closely.
    EXPECT_TRUE(identical(rendered(*curve, source, &ctx), rendered(*halfAmount, source)));
    EXPECT_TRUE(identical(rendered(*curve, bytes, &ctx), rendered(*halfAmount, bytes)));
    expectMaskEnds(*curve, source);
    expectMaskEnds(*curve, bytes);
    expectWeightsPerPixel(*halfAmount, source);
    expectWeightsPerPixel(*halfAmount, bytes);
}

TEST(ImageModLuminanceCurve, CurvesTheLuminanceAndKeepsTheColour)
{
    const Curve lift(GrowString("0 0 .5 .8 1 1"));
    ImageModLuminanceCurve curve(1.0f, lift);
    const FloatImage grey = rendered(curve, pixel<FloatImage>({100, 100, 100, 5}));
    // 0.003921569 is about 1 / 255 and brings the sample to the curve's scale: 100 is looked up at
    // about 0.392.
    EXPECT_NEAR(grey.buffer[0], 255.0f * lift.lookup(100.0f * 0.003921569f), 1e-3f);
    // The channels must be exactly equal, since even a rounding difference would tint a grey.
    EXPECT_EQ(grey.buffer[0], grey.buffer[1]);
    EXPECT_EQ(grey.buffer[1], grey.buffer[2]);
    EXPECT_EQ(grey.buffer[3], 5.0f);

    // Pinned at 0 every pixel goes black at Amount 1, to half its luminance at 0.5.
    const FloatImage colours = picture<FloatImage>(3);
    ImageModLuminanceCurve black(1.0f, Curve(GrowString("0 0 1 0")));
    const FloatImage out = rendered(black, colours);
    for (std::size_t i = 0; i < out.sampleCount(); ++i)
        EXPECT_EQ(out.buffer[i], 0.0f) << i;
    ImageModLuminanceCurve halfway(0.5f, Curve(GrowString("0 0 1 0")));
    const FloatImage half = rendered(halfway, colours);
    // Luminance is compared and not single samples: a pixel of luminance 120 must come out near
    // 60.
    for (int i = 0; i < half.width * half.height; ++i)
        EXPECT_NEAR(pixelLuminance(half.buffer + 3 * i, 3), pixelLuminance(colours.buffer + 3 * i, 3) * 0.5f, 1e-3f)
            << i;
    const ByteImage bytes = rendered(black, picture<ByteImage>(4));
    // Every fourth byte is the extra channel and keeps its source value. The check needs picture
    // to return the same samples on each call.
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        EXPECT_EQ(bytes.buffer[i], i % 4 == 3 ? picture<ByteImage>(4).buffer[i] : 0) << i;

    // Amount 0, the identity, or no mask to honour.
    ImageModLuminanceCurve off(0.0f, lift), identity(1.0f, Curve());
    EXPECT_TRUE(identical(rendered(off, colours), colours));
    EXPECT_TRUE(identical(rendered(identity, colours), colours));
    FlatMask none(0.0f);
    const FilterRenderContext ctx = masked(&none);
    // A filter that heeded the mask would leave the picture unchanged at weight 0, so equal
    // results show that the mask plays no part.
    EXPECT_TRUE(identical(rendered(curve, colours, &ctx), rendered(curve, colours)));
}
