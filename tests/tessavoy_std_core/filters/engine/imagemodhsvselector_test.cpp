/*
 * Checks a mask that weights a pixel by its hue, saturation and value through three curves. The
 * tests take a default selector from defaultHsv, change a curve where needed, and let weightOfHsv
 * turn an HSV colour into a one-colour image whose weight is read back. Expected weights away from
 * the ends of the range are compared with a tolerance or a bound, because they come out of
 * smoothed curves.
 */
#include "filters/engine/imagemodhsvselector.h"

#include "selectortests.h"
#include "utilities/colormath.h"
#include "utilities/curve.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Hue is in degrees, saturation and value run from 0 to 1. The selector is prepared anew on each
// call, so a curve changed beforehand takes effect.
float weightOfHsv(ImageModSelector& selector, float hue, float saturation, float value)
{
    float rgb[3];
    hsvToRgb(rgb, hue, saturation, value);
    return preparedWeight(selector, colourPixel(rgb[0], rgb[1], rgb[2]), 0, 0);
}

std::unique_ptr<ImageMod> defaultHsv()
{
    return std::unique_ptr<ImageMod>(ImageModHSVSelector(Curve(), Curve(), Curve()).clone());
}

TEST(HsvMask, Settings)
{
    // Made from a hue curve that does not wrap: the selector's own one does.
    ImageModHSVSelector selector(Curve(GrowString("0 0 .5 1 1 0")), Curve(), Curve());
    ASSERT_EQ(selector.variables.count, 4);
    EXPECT_EQ(selector.variables.last(), selector.previewColorVariable);
    const int styles[3] = { 11, 10, 9 };
    for (int i = 0; i < 3; ++i) {
        const ImageModVariableDataCurve* curve = selector.variableAt(i)->curveData();
        ASSERT_NE(curve, nullptr);
        EXPECT_TRUE(curve->hasReferenceLine);
        EXPECT_EQ(curve->referenceLine.count, 0);
        EXPECT_EQ(selector.variableAt(i)->controlStyle, styles[i]);
    }
    Curve cyclic(GrowString("0 0 .5 1 1 0"));
    cyclic.cyclic = true;
    // The flag is set before smoothing so that the table compared below belongs to a wrapping
    // curve; wrapping shows at the ends, hence the first and last entries.
    cyclic.smooth();
    const Curve& hue = *selector.variableAt(0)->curve();
    EXPECT_TRUE(hue.cyclic);
    EXPECT_EQ(hue.table[0], cyclic.table[0]);
    EXPECT_EQ(hue.table[kCurveTableSize - 1], cyclic.table[kCurveTableSize - 1]);
}

TEST(HsvMask, DefaultSelectsTheHuesAroundRed)
{
    std::unique_ptr<ImageMod> made = defaultHsv();
    auto& selector = static_cast<ImageModSelector&>(*made);
    struct Case
    {
        float hue;
        float expected;
    };
    const Case cases[] = { { 0, 1.0f }, { 60, 0.83f }, { 300, 0.83f }, { 120, 0.17f }, { 240, 0.17f }, { 180, 0.0f } };
    for (const Case& c : cases)
        EXPECT_NEAR(weightOfHsv(selector, c.hue, 1.0f, 1.0f), c.expected, 0.01f) << c.hue;
    // Saturation and value from about 0.5 up pass, below it the weight falls smoothly.
    EXPECT_GT(weightOfHsv(selector, 0, 0.8f, 0.8f), 0.95f);
    const float faint = weightOfHsv(selector, 0, 0.25f, 1.0f);
    EXPECT_GT(faint, 0.2f);
    EXPECT_LT(faint, 0.8f);
    EXPECT_EQ(weightOfHsv(selector, 0, 0.0f, 1.0f), 0.0f);
}

TEST(HsvMask, HueOffsetTurnsTheHueCurve)
{
    // With the offset at 0 the same curve selects the hues around cyan instead.
    std::unique_ptr<ImageMod> made = defaultHsv();
    // Taking the offset away turns the selection by half the circle: hue 180 now gets the 1 that
    // hue 0 has by default, and hue 0 gets the 0.
    made->variableAt(0)->curve()->hueOffset = 0.0f;
    auto& selector = static_cast<ImageModSelector&>(*made);
    EXPECT_NEAR(weightOfHsv(selector, 180, 1.0f, 1.0f), 1.0f, 0.01f);
    EXPECT_NEAR(weightOfHsv(selector, 0, 1.0f, 1.0f), 0.0f, 0.01f);
}

TEST(HsvMask, MissingCurveSelectsNothing)
{
    std::unique_ptr<ImageMod> made = defaultHsv();
    // The second variable now holds a float, so it has no curve to offer. Pure red, which weighs 1
    // by default, must then weigh 0.
    made->variableAt(1)->setFloat(1, 0, 1, true, true);
    EXPECT_EQ(weightOfHsv(static_cast<ImageModSelector&>(*made), 0, 1.0f, 1.0f), 0.0f);
}

} // namespace
