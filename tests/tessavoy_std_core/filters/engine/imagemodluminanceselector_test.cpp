/*
 * Checks a mask that weights each pixel by its luminance sent through an editable curve, and the
 * preset list that replaces this curve. Each test builds a selector from the default curve,
 * reaches its settings by position through the variables and reads weights with preparedWeight. A
 * preset works like a command: selectedIndex is set, variableChanged is called with the position
 * of the preset list, and the curve is replaced while the list returns to entry 0.
 */
#include "filters/engine/imagemodluminanceselector.h"

#include "selectortests.h"
#include "utilities/curve.h"

#include <gtest/gtest.h>

namespace {

enum Setting { kCurve, kPresets };

TEST(LuminanceMask, IdentityCurveGivesTheLuminance)
{
    ImageModLuminanceSelector selector{ Curve(GrowString(ImageModLuminanceSelector::kDefaultCurve)) };
    ASSERT_EQ(selector.variables.count, 3);
    EXPECT_EQ(selector.variables.last(), selector.previewColorVariable);
    EXPECT_EQ(selector.variableAt(kCurve)->controlStyle, 9);
    const float colours[][3] = { { 0, 0, 0 }, { 255, 255, 255 }, { 200, 100, 50 }, { 10, 250, 30 } };
    for (const auto& c : colours) {
        const float luminance = static_cast<float>(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
        // Dividing by 255 brings the luminance to 0..1: for 200, 100, 50 it is 59.8 + 58.7 + 5.7 =
        // 124.2, so about 0.487. The tolerance covers float rounding.
        EXPECT_NEAR(preparedWeight(selector, colourPixel(c[0], c[1], c[2]), 0, 0), luminance / 255.0f, 1e-6f)
            << c[0] << " " << c[1] << " " << c[2];
    }
    // A grey image reads its one sample.
    FloatImage grey(1, 1, 1);
    grey.buffer[0] = 51.0f;
    EXPECT_NEAR(preparedWeight(selector, grey, 0, 0), 0.2f, 1e-6f);
}

TEST(LuminanceMask, PresetsSetTheCurveAndTheListGoesBack)
{
    ImageModLuminanceSelector selector{ Curve(GrowString(ImageModLuminanceSelector::kDefaultCurve)) };
    ImageModVariableDataChoice* presets = selector.variableAt(kPresets)->choiceData();
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->entryCount(), 10);
    EXPECT_EQ(presets->shownName(0), GrowString("Load Preset..."));
    EXPECT_EQ(presets->shownName(1), GrowString("Shadows I"));
    EXPECT_EQ(presets->shownName(9), GrowString("Highlights III"));

    presets->selectedIndex = 1;
    selector.variableChanged(kPresets);
    EXPECT_EQ(presets->selectedIndex, 0);
    const Curve shadows(GrowString("0 1 .1666 1 .3333 0 .5 0 1 0"));
    EXPECT_EQ(*selector.variableAt(kCurve)->curve(), shadows);
    // Black and white have luminance 0 and 255, so they read the two ends of the table exactly.
    EXPECT_EQ(preparedWeight(selector, colourPixel(0, 0, 0), 0, 0), shadows.table[0]);
    EXPECT_EQ(preparedWeight(selector, colourPixel(255, 255, 255), 0, 0), shadows.table[kCurveTableSize - 1]);

    presets->selectedIndex = 9;
    selector.variableChanged(kPresets);
    EXPECT_EQ(*selector.variableAt(kCurve)->curve(), Curve(GrowString("0 0 .375 0 .625 0 .75 1 1 1")));
    EXPECT_EQ(presets->selectedIndex, 0);

    // "Load Preset..." itself, and a change of another setting, leave the curve alone.
    const Curve before = *selector.variableAt(kCurve)->curve();
    selector.variableChanged(kPresets);
    presets->selectedIndex = 3;
    selector.variableChanged(kCurve);
    EXPECT_EQ(*selector.variableAt(kCurve)->curve(), before);
    EXPECT_EQ(presets->selectedIndex, 3);

    // A "Presets" value of another kind becomes a choice again.
    selector.variableAt(kPresets)->setFloat(2, 0, 9, true, true);
    selector.variableChanged(kPresets);
    EXPECT_NE(selector.variableAt(kPresets)->choiceData(), nullptr);
    EXPECT_EQ(*selector.variableAt(kCurve)->curve(), before);
}

} // namespace
