/*
 * Tests brightness as a straight remap that moves one end of the sample range, and a matte filter
 * that must equal an exposure curve followed by that brightness. Expected samples come from a
 * formula or from rendering the simpler filters one after the other. Masks arrive through a render
 * context, and their weight scales the strength of the effect.
 */
#include "filters/tone/imagemodbrightness.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

using namespace tonetest;

TEST(ImageModBrightness, MovesTheBlackOrWhitePoint)
{
    struct Case
    {
        float amount;
        float from, to; // what 0 and 255 become
    };
    // Up to Amount 1 white becomes Amount x 255, above it black becomes (Amount - 1) x 255: 0.5
    // gives 0 to 127.5, 1.5 gives 127.5 to 255.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{0.5f, 0, 127.5f}, Case{1.5f, 127.5f, 255}, Case{2.0f, 255, 255}}) {
        ImageModBrightness brightness(c.amount);
        const FloatImage p = rendered(brightness, pixel<FloatImage>({0, 255, 100, 33}));
        EXPECT_FLOAT_EQ(p.buffer[0], c.from) << c.amount;
        EXPECT_FLOAT_EQ(p.buffer[1], c.to) << c.amount;
        // Samples in between stay on the straight line: at 1.5, 100 becomes 127.5 + 127.5 x 100 /
        // 255 = 177.5.
        EXPECT_NEAR(p.buffer[2], c.from + (c.to - c.from) * 100.0f / 255.0f, 1e-3f) << c.amount;
        EXPECT_EQ(p.buffer[3], 33.0f) << c.amount;
        const ByteImage b = rendered(brightness, pixel<ByteImage>({0, 255, 100, 33}));
        // Bytes drop the fraction, so 127.5 is stored as 127.
        EXPECT_EQ(b.buffer[0], static_cast<uint8_t>(c.from)) << c.amount;
        EXPECT_EQ(b.buffer[1], static_cast<uint8_t>(c.to)) << c.amount;
        EXPECT_NEAR(b.buffer[2], c.from + (c.to - c.from) * 100.0f / 255.0f, 1.0f) << c.amount;
        EXPECT_EQ(b.buffer[3], 33) << c.amount;
    }
    ImageModBrightness neutral(1.0f);
    FlatMask full(1.0f);
    const FilterRenderContext ctx = masked(&full);
    const FloatImage source = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(neutral, source), source));
    EXPECT_TRUE(identical(rendered(neutral, source, &ctx), source));
}

TEST(ImageModBrightness, TheMaskWeightIsTheStrength)
{
    ImageModBrightness black(0.0f);
    FlatMask half(0.5f);
    const FilterRenderContext ctx = masked(&half);
    const FloatImage p = rendered(black, pixel<FloatImage>({200, 100, 51}), &ctx);
    // Weight 0.5 goes half of the way to black: 200 becomes 100 and 51 becomes 25.5.
    EXPECT_EQ(p.buffer[0], 100.0f);
    EXPECT_EQ(p.buffer[2], 25.5f);
    ImageModBrightness brighter(1.4f);
    expectMaskEnds(brighter, picture<FloatImage>(4));
    expectMaskEnds(brighter, picture<ByteImage>(3));
    expectWeightsPerPixel(brighter, picture<FloatImage>(3));
    expectWeightsPerPixel(brighter, picture<ByteImage>(4));
}

TEST(ImageModMatte, ExposureCurveThenBrightness)
{
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    struct Case
    {
        float amount, bias;
        float exposure; // the exposure curve's Amount
    };
    // At bias 0 the curve takes the matte's own Amount. Bias -1 raises 0.3 to 1, and bias 1 lowers
    // it to 0.
    for (const Case& c : {Case{1.0f, 0.0f, 1.0f}, Case{0.3f, -1.0f, 1.0f}, Case{0.3f, 1.0f, 0.0f},
                          Case{0.6f, 0.0f, 0.6f}}) {
        ImageModMatte matte;
        matte.variableAt(0)->floatData()->value = c.amount;
        matte.variableAt(1)->floatData()->value = c.bias;
        ImageModExposureCurve exposure(Curve(GrowString("0 0 1 .5")));
        exposure.variableAt(0)->floatData()->value = c.exposure;
        // Brightness follows Amount alone, never the bias: 0.3 gives about 1.083.
        ImageModBrightness brightness(c.amount * 0.27699995f + 1.0f);
        for (const FilterRenderContext* context : {static_cast<const FilterRenderContext*>(nullptr), &ctx}) {
            const FloatImage source = picture<FloatImage>(4);
            FloatImage expected = rendered(exposure, source, context);
            // Works in place on the exposure curve's output, under the same mask, so the order of
            // the two steps is part of what is tested.
            render(brightness, expected, context);
            EXPECT_TRUE(identical(rendered(matte, source, context), expected)) << c.amount << " " << c.bias;
            const ByteImage bytes = picture<ByteImage>(3);
            ByteImage expectedBytes = rendered(exposure, bytes, context);
            render(brightness, expectedBytes, context);
            EXPECT_TRUE(identical(rendered(matte, bytes, context), expectedBytes)) << c.amount << " " << c.bias;
        }
    }
    // The black point of Amount 1 rises to about 0.277.
    ImageModMatte full;
    full.variableAt(0)->floatData()->value = 1.0f;
    // The exposure curve keeps 0 at 0, so the lift to about 70.6 comes from brightness alone.
    EXPECT_NEAR(rendered(full, pixel<FloatImage>({0, 0, 0})).buffer[0], 255.0f * 0.277f, 0.01f);
    // Amount 0 renders nothing, whatever the bias.
    ImageModMatte off;
    // Only the bias is set, so this relies on a new filter starting at Amount 0.
    off.variableAt(1)->floatData()->value = -0.7f;
    const FloatImage source = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(off, source), source));
}
