/*
 * Checks a filter whose curve decides, by a pixel's luminance, whether it gets darker or brighter.
 * Height 0.5 is neutral, lower darkens and higher brightens, and Amount times mask weight scales
 * the effect. The tests start from curves with a known outcome, then compare the two versions in
 * title and result, and finally trade Amount against mask weight to show that the two are
 * interchangeable.
 */
#include "filters/tone/imagemodexposurecurve.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tonetest;

TEST(ImageModExposureCurve, FlatCurveAndAmountZeroChangeNothing)
{
    const FloatImage source = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);
    ImageModExposureCurve flat(Curve(GrowString("0 .5 1 .5")));
    EXPECT_TRUE(identical(rendered(flat, source), source));
    EXPECT_TRUE(identical(rendered(flat, bytes), bytes));
    // This curve does change pictures, so it is Amount 0 alone that must stop it. The full-weight
    // mask makes sure the masked path also multiplies down to nothing: 1 x 0 = 0.
    ImageModExposureCurve off(Curve(GrowString("0 0 1 1")));
    off.variableAt(0)->floatData()->value = 0.0f;
    FlatMask full(1.0f);
    const FilterRenderContext ctx = masked(&full);
    EXPECT_TRUE(identical(rendered(off, source, &ctx), source));
    EXPECT_TRUE(identical(rendered(off, bytes, &ctx), bytes));
}

TEST(ImageModExposureCurve, DiagonalDarkensShadowsAndBrightensHighlights)
{
    for (int version : {2, 1}) {
        ImageModExposureCurve diagonal(Curve(GrowString("0 0 1 1")));
        diagonal.setVersion(version);
        // On the diagonal the height equals the luminance: 30 / 255 is about 0.12, below the
        // neutral 0.5, so the pixel darkens. 220 / 255 is about 0.86, so it brightens.
        EXPECT_LT(rendered(diagonal, pixel<FloatImage>({30, 30, 30})).buffer[0], 30.0f) << version;
        EXPECT_GT(rendered(diagonal, pixel<FloatImage>({200, 220, 210})).buffer[1], 220.0f) << version;
        EXPECT_LT(rendered(diagonal, pixel<ByteImage>({30, 30, 30})).buffer[0], 30) << version;
        EXPECT_GT(rendered(diagonal, pixel<ByteImage>({220, 220, 220})).buffer[0], 220) << version;
        // A one-channel picture uses its sample as the luminance.
        const FloatImage single = rendered(diagonal, pixel<FloatImage>({30}));
        const FloatImage grey = rendered(diagonal, pixel<FloatImage>({30, 30, 30}));
        EXPECT_EQ(single.buffer[0], grey.buffer[0]) << version;
    }
}

TEST(ImageModExposureCurve, VersionsDifferInTitleAndResult)
{
    ImageModExposureCurve curve(Curve(GrowString("0 .2 .5 .3 1 .6")));
    EXPECT_EQ(curve.version, 2);
    EXPECT_EQ(curve.title(), GrowString("Gamma Curve"));
    EXPECT_EQ(curve.description, GrowString("Adjust gamma using a horizontal curve editor."));
    const FloatImage source = picture<FloatImage>(3);
    const FloatImage gamma = rendered(curve, source);
    // The version is changed on a live filter, and title, description and rendering have to follow
    // together. The copy below is then taken at version 1, which differs from the constructor's 2,
    // so a version lost in copying would show.
    curve.setVersion(1);
    EXPECT_EQ(curve.title(), GrowString("Exposure Curve"));
    EXPECT_EQ(curve.description, GrowString("Adjust exposure using a horizontal curve editor."));
    EXPECT_FALSE(identical(rendered(curve, source), gamma));
    // The copy carries version, title and description.
    std::unique_ptr<ImageMod> copy = copyOf(curve);
    EXPECT_EQ(copy->title(), GrowString("Exposure Curve"));
    EXPECT_TRUE(identical(rendered(*copy, source), rendered(curve, source)));
}

TEST(ImageModExposureCurve, TheMaskWeightMultipliesAmount)
{
    for (int version : {2, 1}) {
        ImageModExposureCurve curve(Curve(GrowString("0 .1 .5 .7 1 .8")));
        curve.setVersion(version);
        ImageModExposureCurve halfAmount(Curve(GrowString("0 .1 .5 .7 1 .8")));
        halfAmount.setVersion(version);
        halfAmount.variableAt(0)->floatData()->value = 0.5f;
        // The curve keeps its default Amount of 1, so weight 0.5 gives 1 x 0.5, the same strength
        // as Amount 0.5 without a mask. The factor 0.5 is exact in binary, which allows a
        // bit-for-bit comparison. The curve passes through heights below and above 0.5, so
        // darkening and brightening are both covered.
        FlatMask half(0.5f);
        const FilterRenderContext ctx = masked(&half);
        const FloatImage source = picture<FloatImage>(4);
        const ByteImage bytes = picture<ByteImage>(4);
        EXPECT_TRUE(identical(rendered(curve, source, &ctx), rendered(halfAmount, source)));
        EXPECT_TRUE(identical(rendered(curve, bytes, &ctx), rendered(halfAmount, bytes)));
        expectMaskEnds(curve, source);
        expectMaskEnds(curve, bytes);
        expectWeightsPerPixel(curve, source);
        expectWeightsPerPixel(curve, bytes);
    }
}
