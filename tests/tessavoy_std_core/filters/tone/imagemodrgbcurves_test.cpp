/*
 * Exercises two curve filters on float and byte pictures. The first runs each colour through its
 * own curve and then through a master curve, leaves alpha alone, and lets a mask weight take the
 * place of Amount. The second puts a single curve on every sample, alpha included, and takes no
 * notice of a mask. Most cases use the inverting curve \"0 1 1 0\", since its results are easy to
 * work out by hand as 255 minus the sample.
 */
#include "filters/tone/imagemodrgbcurves.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tonetest;

namespace {

// Red and master curves as given, green and blue the identity.
std::unique_ptr<ImageModRGBCurves> rgbCurves(const char* red, const char* master, float amount)
{
    // The constructor takes red, green, blue, master and then Amount. All four curves have the
    // same type, so a swapped pair would still compile.
    return std::make_unique<ImageModRGBCurves>(Curve(GrowString(red)), Curve(), Curve(), Curve(GrowString(master)),
                                               amount);
}

} // namespace

TEST(ImageModRGBCurves, IdentityCurvesOrAmountZeroLeaveTheImage)
{
    const FloatImage source = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);
    // With a weight of 1 everywhere the mask would give full strength, which makes it the hardest
    // case for the Amount 0 check below.
    FlatMask full(1.0f);
    const FilterRenderContext ctx = masked(&full);
    const auto identity = rgbCurves("0 0 1 1", "0 0 1 1", 1.0f);
    EXPECT_TRUE(identical(rendered(*identity, source), source));
    EXPECT_TRUE(identical(rendered(*identity, bytes), bytes));
    // Amount 0 must win over the mask. Elsewhere a mask weight replaces Amount, so without a test
    // for 0 beforehand these strong curves would be applied in full.
    const auto off = rgbCurves("0 1 1 0", "0 .5 1 1", 0.0f);
    // The null pointer is cast so that both entries of the list have one type; a bare nullptr next
    // to &ctx would not let the compiler deduce it.
    for (const FilterRenderContext* c : {static_cast<const FilterRenderContext*>(nullptr), &ctx}) {
        EXPECT_TRUE(identical(rendered(*off, source, c), source));
        EXPECT_TRUE(identical(rendered(*off, bytes, c), bytes));
    }
}

TEST(ImageModRGBCurves, ChannelCurveThenMasterOnEachColour)
{
    // An inverting master curve alone acts on all three colours, never on alpha.
    const auto master = rgbCurves("0 0 1 1", "0 1 1 0", 1.0f);
    // The expected values are 255 - 200 = 55, 255 - 100 = 155 and 255 - 50 = 205, with a little
    // room for the curve lookup. Alpha keeps its 77 exactly.
    const FloatImage p = rendered(*master, pixel<FloatImage>({200, 100, 50, 77}));
    EXPECT_NEAR(p.buffer[0], 55.0f, 0.2f);
    EXPECT_NEAR(p.buffer[1], 155.0f, 0.2f);
    EXPECT_NEAR(p.buffer[2], 205.0f, 0.2f);
    EXPECT_EQ(p.buffer[3], 77.0f);
    // The two ends of the byte range must be hit exactly, so neither 254 nor 1 will do.
    const ByteImage ends = rendered(*master, pixel<ByteImage>({0, 255, 0, 3}));
    EXPECT_EQ(ends.buffer[0], 255);
    EXPECT_EQ(ends.buffer[1], 0);
    EXPECT_EQ(ends.buffer[3], 3);

    // The red curve alone leaves green and blue; then inverting twice comes back.
    const auto red = rgbCurves("0 1 1 0", "0 0 1 1", 1.0f);
    const ByteImage r = rendered(*red, pixel<ByteImage>({0, 100, 50}));
    EXPECT_EQ(r.buffer[0], 255);
    EXPECT_EQ(r.buffer[1], 100);
    EXPECT_EQ(r.buffer[2], 50);
    // Red goes 0 to 255 through its own curve and back to 0 through the master. If either curve
    // were left out, the result would be 255.
    const auto both = rgbCurves("0 1 1 0", "0 1 1 0", 1.0f);
    EXPECT_EQ(rendered(*both, pixel<ByteImage>({0, 255, 0})).buffer[0], 0);

    // A one-channel picture gets the red and master curves only.
    ImageModRGBCurves greenOnly(Curve(), Curve(GrowString("0 1 1 0")), Curve(), Curve(), 1.0f);
    // The green curve must not touch a one-channel picture, while the red one must, as the second
    // check shows.
    const FloatImage grey = picture<FloatImage>(1);
    EXPECT_TRUE(identical(rendered(greenOnly, grey), grey));
    EXPECT_FALSE(identical(rendered(*red, grey), grey));
}

TEST(ImageModRGBCurves, TheMaskWeightReplacesAmount)
{
    // Both filters share their curves and differ in Amount alone, so any difference between their
    // results comes from Amount.
    const auto weak = rgbCurves("0 .3 .5 .8 1 1", "0 0 .4 .6 1 1", 0.2f);
    const auto strong = rgbCurves("0 .3 .5 .8 1 1", "0 0 .4 .6 1 1", 1.0f);
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    const FloatImage source = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);
    // Under the mask 0.2 and 1 give the same picture, because the weight is used in place of
    // Amount and not multiplied with it. The unmasked comparison further down shows that Amount
    // still counts when there is no mask.
    EXPECT_TRUE(identical(rendered(*weak, source, &ctx), rendered(*strong, source, &ctx)));
    EXPECT_TRUE(identical(rendered(*weak, bytes, &ctx), rendered(*strong, bytes, &ctx)));
    EXPECT_FALSE(identical(rendered(*weak, source), rendered(*strong, source)));
    expectMaskEnds(*strong, source);
    expectMaskEnds(*strong, bytes);
    expectWeightsPerPixel(*weak, source);
    expectWeightsPerPixel(*weak, bytes);
}

TEST(ImageModRGBCombinedCurve, CurvesEverySampleAndIgnoresTheMask)
{
    // Amount comes first in this constructor, whereas ImageModRGBCurves takes it last.
    ImageModRGBCombinedCurve invert(1.0f, Curve(GrowString("0 1 1 0")));
    const ByteImage p = rendered(invert, pixel<ByteImage>({0, 255, 0, 255}));
    EXPECT_EQ(p.buffer[0], 255);
    EXPECT_EQ(p.buffer[1], 0);
    EXPECT_EQ(p.buffer[3], 0); // alpha is curved too
    // A weight of 0 everywhere would leave the source untouched if it were used, so matching the
    // unmasked result proves that the mask is ignored.
    FlatMask none(0.0f);
    const FilterRenderContext ctx = masked(&none);
    const FloatImage source = picture<FloatImage>(4);
    EXPECT_TRUE(identical(rendered(invert, source, &ctx), rendered(invert, source)));
    EXPECT_FALSE(identical(rendered(invert, source), source));

    // Half the Amount lands halfway; Amount 0, the identity or a first setting that is
    // no Float leave the image.
    ImageModRGBCombinedCurve half(0.5f, Curve(GrowString("0 1 1 0")));
    // The third sample, 100, inverts to 155, and half the way there is (100 + 155) / 2 = 127.5.
    EXPECT_NEAR(rendered(half, pixel<FloatImage>({0, 255, 100, 60})).buffer[2], 127.5f, 0.05f);
    ImageModRGBCombinedCurve off(0.0f, Curve(GrowString("0 1 1 0"))), identity(1.0f, Curve());
    ImageModRGBCombinedCurve noFloat(1.0f, Curve(GrowString("0 1 1 0")));
    // Replacing the tag leaves slot 0 without a Float, so there is no Amount to read. The filter
    // must then do nothing and not fall back on full strength.
    noFloat.variableAt(0)->setTag(GrowString("x"));
    for (ImageModRGBCombinedCurve* f : {&off, &identity, &noFloat}) {
        EXPECT_TRUE(identical(rendered(*f, source), source));
        const ByteImage bytes = picture<ByteImage>(4);
        EXPECT_TRUE(identical(rendered(*f, bytes), bytes));
    }
}
