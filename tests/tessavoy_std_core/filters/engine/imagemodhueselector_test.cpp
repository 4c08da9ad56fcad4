/*
 * Checks a mask that selects pixels by seven overlapping hue bands. hueWeight builds a selector
 * with the given bands chosen and returns the weight of one pixel, which ofHue or colourPixel
 * supplies. The weight is the sum of the selected bands at the pixel's hue, at most 1, and is
 * damped where saturation or value falls below 0.5.
 */
#include "filters/engine/imagemodhueselector.h"

#include "selectortests.h"
#include "utilities/colormath.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The weight of one colour with the bands selected.
float hueWeight(std::initializer_list<int> bands, const FloatImage& pixel)
{
    ImageModHueSelector selector;
    GrowArray<int>& selection = selector.variableAt(0)->multiChoiceData()->selectedIndices;
    // A new selector already has band 0 selected, so without clearing, red would add to each
    // result and the empty selection could not be tested.
    selection.clear();
    for (int band : bands)
        selection.append(band);
    return preparedWeight(selector, pixel, 0, 0);
}

// A fully saturated, bright pixel of the hue.
FloatImage ofHue(float hue)
{
    float rgb[3];
    hsvToRgb(rgb, hue, 1.0f, 1.0f);
    return colourPixel(rgb[0], rgb[1], rgb[2]);
}

TEST(HueMask, Settings)
{
    ImageModHueSelector selector;
    ASSERT_EQ(selector.variables.count, 2);
    EXPECT_EQ(selector.variables.last(), selector.previewColorVariable);
    const ImageModVariable* hue = selector.variableAt(0);
    EXPECT_EQ(hue->controlStyle, 12);
    const ImageModVariableDataMultiChoice* choice = hue->multiChoiceData();
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->names.count, 7);
    EXPECT_EQ(choice->names[0], GrowString("255 0 0"));
    EXPECT_EQ(choice->names[6], GrowString("255 0 255"));
    ASSERT_EQ(choice->selectedIndices.count, 1);
    EXPECT_EQ(choice->selectedIndices[0], 0);
    ASSERT_EQ(selector.ranges.count, 7);
    EXPECT_EQ(selector.ranges[3].fullEnd, 150.0f);
    EXPECT_EQ(selector.wrapThreshold, 290.0f);
}

TEST(HueMask, RedBandAroundTheCircle)
{
    struct Case
    {
        float hue;
        float expected;
    };
    // The band reaches across hue 0: it is half faded at 25 on one side and at 325, which is 35
    // degrees back from 0, on the other.
    const Case cases[] = {
        { 25, 0.5f }, { 50, 0.0f }, { 120, 0.0f }, { 240, 0.0f }, { 300, 0.0f },
        { 325, 0.5f }, { 350, 1.0f }, { 355, 1.0f },
    };
    EXPECT_EQ(hueWeight({ 0 }, colourPixel(255, 0, 0)), 1.0f);
    for (const Case& c : cases)
        EXPECT_NEAR(hueWeight({ 0 }, ofHue(c.hue)), c.expected, 1e-5f) << c.hue;
}

TEST(HueMask, OverlappingBandsAddUpToOne)
{
    // At hue 30 red and yellow both rise part way; orange is almost full there.
    const FloatImage pixel = ofHue(30.0f);
    const float red = hueWeight({ 0 }, pixel);
    const float yellow = hueWeight({ 2 }, pixel);
    EXPECT_GT(red, 0.0f);
    EXPECT_GT(yellow, 0.0f);
    EXPECT_LT(red + yellow, 1.0f);
    EXPECT_EQ(hueWeight({ 0, 2 }, pixel), red + yellow);
    // Orange is almost full at this hue, and together with red it has to give exactly 1.
    EXPECT_EQ(hueWeight({ 0, 1 }, pixel), 1.0f);
    // Selections that name no band are left out.
    EXPECT_EQ(hueWeight({ -1, 0, 7, 100 }, pixel), red);
    EXPECT_EQ(hueWeight({}, pixel), 0.0f);
}

TEST(HueMask, GreysAndDarkPixelsAreDamped)
{
    // Equal channels have saturation 0, so even with the seven bands selected nothing is left.
    EXPECT_EQ(hueWeight({ 0, 1, 2, 3, 4, 5, 6 }, colourPixel(128, 128, 128)), 0.0f);
    EXPECT_EQ(hueWeight({ 0 }, colourPixel(0, 0, 0)), 0.0f);
    // Saturation 0.25 at value 1: the band weight times 1 - (1 - 0.5)^2.
    EXPECT_NEAR(hueWeight({ 0 }, colourPixel(255, 191.25f, 191.25f)), 0.75f, 1e-6f);
    // Value 0.25 damps the same way; at 0.5 and above nothing is damped.
    EXPECT_NEAR(hueWeight({ 0 }, colourPixel(63.75f, 0, 0)), 0.75f, 1e-6f);
    // 128 / 255 is about 0.502, just above the damping limit, so the full band weight must come
    // through exactly.
    EXPECT_EQ(hueWeight({ 0 }, colourPixel(128, 0, 0)), 1.0f);
}

TEST(HueMask, GreyImageReadsItsOneSample)
{
    FloatImage grey(2, 1, 1);
    // With one channel, the buffer holds just these two samples. Taking neighbouring samples as
    // red and green would make pixel 0 a strong red, 255 against 40, and give it a weight; read as
    // a grey it has no saturation.
    grey.buffer[0] = 255.0f;
    grey.buffer[1] = 40.0f;
    ImageModHueSelector selector;
    EXPECT_EQ(preparedWeight(selector, grey, 0, 0), 0.0f);
    EXPECT_EQ(preparedWeight(selector, grey, 1, 0), 0.0f);
}

} // namespace
