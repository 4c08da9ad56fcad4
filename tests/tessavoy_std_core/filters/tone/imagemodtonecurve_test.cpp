/*
 * Runs the tone curve filter through its four methods, and then the Shadows, Midtones and
 * Highlights filter that drives a tone curve of its own. The first holds Amount, the curve and the
 * method in slots 0, 1 and 2; a mask weight multiplies its Amount. The second turns three sliders
 * into the middle points of a five-point inner curve, but does so when variableChanged is called,
 * not when a slider is written. Tests therefore set the sliders first, then report the change, and
 * read or render the inner curve after that.
 */
#include "filters/tone/imagemodtonecurve.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tonetest;

namespace {

// The curve goes in through the constructor, while Amount and the method are written into slots 0
// and 2. method is an index into the choice list, so the kTone constants and plain numbers from 0
// to 3 both work.
std::unique_ptr<ImageModToneCurve> toneCurve(const char* points, int method, float amount = 1.0f)
{
    auto filter = std::make_unique<ImageModToneCurve>(Curve(GrowString(points)));
    filter->variableAt(0)->floatData()->value = amount;
    filter->variableAt(2)->choiceData()->selectedIndex = method;
    return filter;
}

// Slot 1 of the inner tone curve holds the points: 0 and 4 are the ends, 1 to 3 follow the
// sliders. A reference is returned, so read it after variableChanged and while the filter still
// exists.
const CurvePoint& innerPoint(const ImageModShadowsMidsHighs& filter, int i)
{
    return filter.innerCurve().curveAt(1)->points[i];
}

} // namespace

TEST(ImageModToneCurve, DiagonalAndAmountZeroLeaveTheImage)
{
    const FloatImage source = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(4);
    FlatMask full(1.0f);
    const FilterRenderContext ctx = masked(&full);
    for (int method = 0; method < 4; ++method) {
        // The plain two-point diagonal must return the picture bit for bit. A diagonal with five
        // points does not get this treatment, as the defaults test further down shows.
        const auto diagonal = toneCurve("0 0 1 1", method);
        EXPECT_TRUE(identical(rendered(*diagonal, source), source)) << method;
        EXPECT_TRUE(identical(rendered(*diagonal, bytes), bytes)) << method;
        const auto off = toneCurve("0 .2 .5 .9 1 1", method, 0.0f);
        // A full mask cannot bring the curve back: the weight multiplies Amount, and 1 * 0 is
        // still 0.
        EXPECT_TRUE(identical(rendered(*off, source, &ctx), source)) << method;
        EXPECT_TRUE(identical(rendered(*off, bytes, &ctx), bytes)) << method;
    }
}

TEST(ImageModToneCurve, RGBCurvesEachChannelAndReadsTheTableEnds)
{
    const auto lift = toneCurve("0 .2 1 .8", kToneRGB);
    const ByteImage ends = rendered(*lift, pixel<ByteImage>({0, 255, 0, 255}));
    EXPECT_EQ(ends.buffer[0], 51);  // 255 x .2
    EXPECT_EQ(ends.buffer[1], 204); // 255 x .8
    EXPECT_EQ(ends.buffer[3], 255); // alpha
    // At half Amount black goes halfway to 51, which is 25.5, and 255 goes halfway to 204, which
    // is 229.5.
    const FloatImage half = rendered(*toneCurve("0 .2 1 .8", kToneRGB, 0.5f), pixel<FloatImage>({0, 255, 0, 10}));
    EXPECT_NEAR(half.buffer[0], 25.5f, 1e-4f);
    EXPECT_NEAR(half.buffer[1], 229.5f, 1e-4f);
    EXPECT_EQ(half.buffer[3], 10.0f);
}

TEST(ImageModToneCurve, GreyStaysGreyUnderValueAndLightness)
{
    // For a neutral pixel both methods come down to the same thing, a curve lookup of the grey, so
    // one formula serves for both.
    for (int method : {kToneValue, kToneLightness}) {
        const auto filter = toneCurve("0 0 .5 .8 1 1", method);
        ImageModToneCurve& curve = *filter;
        const Curve& c = *curve.curveAt(1);
        const FloatImage grey = rendered(curve, pixel<FloatImage>({100, 100, 100, 7}));
        EXPECT_EQ(grey.buffer[0], grey.buffer[1]) << method;
        EXPECT_EQ(grey.buffer[1], grey.buffer[2]) << method;
        // 0.003921569 is about 1 / 255 and brings the sample to the curve's range of 0 to 1; the
        // result is scaled back by 255.
        EXPECT_NEAR(grey.buffer[0], 255.0f * c.lookup(100.0f * 0.003921569f), 1e-3f) << method;
        EXPECT_EQ(grey.buffer[3], 7.0f);
        const ByteImage greyBytes = rendered(curve, pixel<ByteImage>({100, 100, 100}));
        EXPECT_EQ(greyBytes.buffer[0], greyBytes.buffer[1]) << method;
        EXPECT_EQ(greyBytes.buffer[1], greyBytes.buffer[2]) << method;
        EXPECT_NEAR(greyBytes.buffer[0], 255.0f * c.lookup(100.0f / 255.0f), 1.0f) << method;
        // A one-channel picture is grey: only its one sample is read and written.
        const FloatImage single = rendered(curve, pixel<FloatImage>({100}));
        // The comparison is exact: one channel has to go through the same arithmetic as three
        // equal ones, without reading samples that are not there.
        EXPECT_EQ(single.buffer[0], grey.buffer[0]) << method;
        const ByteImage singleByte = rendered(curve, pixel<ByteImage>({100}));
        EXPECT_EQ(singleByte.buffer[0], greyBytes.buffer[0]) << method;
    }
}

TEST(ImageModToneCurve, EveryMethodKeepsAlphaAndHonoursTheMask)
{
    for (int method = 0; method < 4; ++method) {
        const auto filter = toneCurve("0 .1 .4 .7 1 .9", method);
        ImageModToneCurve& curve = *filter;
        const FloatImage source = picture<FloatImage>(4);
        const ByteImage bytes = picture<ByteImage>(4);
        GridMask grid;
        const FilterRenderContext ctx = masked(&grid);
        // Alpha is checked once with a mask and once without, so both ways through the filter are
        // covered.
        const FloatImage out = rendered(curve, source, &ctx);
        const ByteImage outBytes = rendered(curve, bytes);
        for (std::size_t i = 3; i < source.sampleCount(); i += 4) {
            EXPECT_EQ(out.buffer[i], source.buffer[i]) << method;
            EXPECT_EQ(outBytes.buffer[i], bytes.buffer[i]) << method;
        }
        expectMaskEnds(curve, source);
        expectMaskEnds(curve, picture<ByteImage>(3));
        expectWeightsPerPixel(curve, source);
        expectWeightsPerPixel(curve, bytes);

        // The weight multiplies Amount: Amount 1 behind 0.5 is Amount 0.5.
        FlatMask half(0.5f);
        const FilterRenderContext halfCtx = masked(&half);
        const auto halfAmount = toneCurve("0 .1 .4 .7 1 .9", method, 0.5f);
        // This differs from ImageModRGBCurves, where the weight replaces Amount. There, Amount 0.5
        // behind a full mask would act as 1; here it stays 0.5.
        EXPECT_TRUE(identical(rendered(curve, source, &halfCtx), rendered(*halfAmount, source))) << method;
        EXPECT_TRUE(identical(rendered(curve, bytes, &halfCtx), rendered(*halfAmount, bytes))) << method;
    }
}

TEST(ImageModShadowsMidsHighs, SlidersPlaceTheThreeMiddlePoints)
{
    // One row sets the three sliders, names the inner point to look at and gives the place it
    // should have.
    struct Case
    {
        float shadows, midtones, highlights;
        int point;
        CurvePoint at;
    };
    // With the sliders at 0 the points sit on the diagonal. Shadows at 1 moves point 1 from (0.25,
    // 0.25) left and up to (0, 0.5), but at -1 it only drops to (0.25, 0). Highlights mirrors
    // this: 1 only raises point 3 to (0.75, 1), and -1 moves it right and down to (1, 0.5).
    // Midtones slides point 2 across the diagonal both ways.
    const Case cases[] = {
        {0, 0, 0, 1, {0.25f, 0.25f}}, {0, 0, 0, 2, {0.5f, 0.5f}},   {0, 0, 0, 3, {0.75f, 0.75f}},
        {1, 0, 0, 1, {0.0f, 0.5f}},   {-1, 0, 0, 1, {0.25f, 0.0f}}, {0, 1, 0, 2, {0.25f, 0.75f}},
        {0, -1, 0, 2, {0.75f, 0.25f}}, {0, 0, -1, 3, {1.0f, 0.5f}}, {0, 0, 1, 3, {0.75f, 1.0f}},
    };
    for (const Case& c : cases) {
        ImageModShadowsMidsHighs filter;
        filter.variableAt(0)->floatData()->value = c.shadows;
        filter.variableAt(1)->floatData()->value = c.midtones;
        filter.variableAt(2)->floatData()->value = c.highlights;
        // Writing a value does not move the points; this call does. It names slot 0, yet the rows
        // that change the other sliders must come out right too, so one call has to take in all
        // three.
        filter.variableChanged(0);
        EXPECT_EQ(innerPoint(filter, c.point).x, c.at.x) << c.shadows << " " << c.midtones << " " << c.highlights;
        EXPECT_EQ(innerPoint(filter, c.point).y, c.at.y) << c.shadows << " " << c.midtones << " " << c.highlights;
        // The end points stay anchored whatever the sliders say: the first at x 0 and the last at
        // y 1.
        EXPECT_EQ(innerPoint(filter, 0).x, 0.0f);
        EXPECT_EQ(innerPoint(filter, 4).y, 1.0f);
        // The same call also hands the method of slot 3 to the inner curve, replacing its initial
        // RGB.
        EXPECT_EQ(filter.innerCurve().choiceAt(2), kToneValue);
    }
}

TEST(ImageModShadowsMidsHighs, DefaultsRenderAndCopiesRenderAlike)
{
    // Until the first change the inner curve has five points on the diagonal and the
    // RGB method: it is applied, not skipped, and stays close to the picture.
    ImageModShadowsMidsHighs fresh;
    // The outer choice already says Value, but the inner curve does not learn of it before the
    // first variableChanged.
    EXPECT_EQ(fresh.innerCurve().choiceAt(2), kToneRGB);
    EXPECT_EQ(fresh.choiceAt(3), kToneValue);
    const FloatImage source = picture<FloatImage>(4);
    const FloatImage out = rendered(fresh, source);
    EXPECT_FALSE(identical(out, source));
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        EXPECT_NEAR(out.buffer[i], source.buffer[i], 0.01f);

    ImageModShadowsMidsHighs source2;
    source2.variableAt(0)->floatData()->value = 0.6f;
    source2.variableAt(2)->floatData()->value = -0.3f;
    source2.variableAt(3)->choiceData()->selectedIndex = kToneLightness;
    // Reported once, after the sliders and the method are written, so the inner curve picks up the
    // complete state. Reporting earlier would leave it with the old values.
    source2.variableChanged(3);
    std::unique_ptr<ImageMod> copy = copyOf(source2);
    // A copy that took over just the settings and kept a fresh inner curve would render
    // differently, so this covers the inner state as well.
    EXPECT_TRUE(identical(rendered(*copy, source), rendered(source2, source)));
    const ByteImage bytes = picture<ByteImage>(3);
    EXPECT_TRUE(identical(rendered(*copy, bytes), rendered(source2, bytes)));

    // Another kind of filter has no inner curve to give.
    ImageModShadowsMidsHighs target;
    target.variableAt(1)->floatData()->value = 0.8f;
    target.variableChanged(1);
    // Taken by value, so it keeps the points as they are now even if the copy below were to alter
    // the inner curve.
    const Curve before = *target.innerCurve().curveAt(1);
    ImageModToneCurve other{Curve(GrowString("0 1 1 0"))};
    // The source is a tone curve filter with an inverting curve, which would be easy to spot if it
    // were taken over. The target must keep its inner curve as it was.
    target.copySettingsFrom(other);
    EXPECT_TRUE(*target.innerCurve().curveAt(1) == before);
}
