/*
 * Checks the temperature filter, whose single slider from -1 to 1 warms or cools a picture. The
 * filter's version decides how the slider is turned into a colour, a curve and an amount, so the
 * tests set both through one helper. Versions 3 and 4 are checked against each other and by the
 * direction in which grey moves. The older ones are checked against a colorize curve filter built
 * with the settings they should be equal to.
 */
#include "filters/colour/imagemodcolortemperature.h"

#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/engine/imagemodvaranimator.h"
#include "utilities/curve.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace filtertest;

namespace {

std::unique_ptr<ImageModColorTemperature> temperature(float amount, int version)
{
    auto filter = std::make_unique<ImageModColorTemperature>();
    // Writes the value straight into the float data, before any render reads it.
    filter->variableAt(0)->ensureFloat()->value = amount;
    filter->setVersion(version);
    return filter;
}

} // namespace

TEST(ImageModColorTemperature, SettingsAndClone)
{
    ImageModColorTemperature filter;
    EXPECT_EQ(filter.name, GrowString("Colorize Temperature"));
    EXPECT_EQ(filter.displayTitle, GrowString("Temperature"));
    EXPECT_EQ(filter.description, GrowString("Adjust tones to be warmer or cooler."));
    EXPECT_EQ(filter.version, 4);
    ASSERT_EQ(filter.variables.count, 1);
    const ImageModVariableDataFloat* amount = filter.variableAt(0)->floatData();
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->value, 0.0f);
    EXPECT_EQ(amount->minimum, -1.0f);
    EXPECT_EQ(amount->displayMinimum, -100.0f);
    EXPECT_TRUE(amount->useDisplayRange);
    filter.setVersion(2);
    // Version 2 is not the default of 4, so the copy can only have it from this filter.
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_EQ(copy->version, 2);
}

// Version 4 squares the slider, keeping its sign; 3 and 4 keep black and white.
TEST(ImageModColorTemperature, VersionFourSquaresTheSlider)
{
    const FloatImage floats = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);
    for (float a : {0.5f, -0.5f}) {
        const auto v4 = temperature(a, 4);
        // For a = 0.5 and -0.5, a x 0.5 gives 0.25 and -0.25, which is the square with the sign of
        // a. Version 3 uses the slider as it is, so both filters must render the same bits.
        const auto v3 = temperature(a * 0.5f, 3);
        const FloatImage out = rendered(*v4, floats);
        EXPECT_FALSE(identical(out, floats)) << a;
        EXPECT_TRUE(identical(out, rendered(*v3, floats))) << a;
        EXPECT_TRUE(identical(rendered(*v4, bytes), rendered(*v3, bytes))) << a;
    }
    // One black and one white pixel, compared exactly at full and partial slider values of both
    // signs.
    FloatImage ends(2, 1, 3);
    for (int k = 0; k < 3; ++k) {
        ends.buffer[k] = 0.0f;
        ends.buffer[3 + k] = 255.0f;
    }
    for (int version : {3, 4})
        for (float a : {1.0f, 0.3f, -0.7f, -1.0f}) {
            EXPECT_TRUE(identical(rendered(*temperature(a, version), ends), ends)) << version << " " << a;
        }
}

// Warm raises red and lowers blue, cool the opposite; green moves a quarter as far as
// red, with it.
TEST(ImageModColorTemperature, WarmAndCoolMoveMidGreyOppositeWays)
{
    const FloatImage grey = pixel<FloatImage>({128, 128, 128});
    for (float a : {1.0f, -1.0f}) {
        // Version 3 is used so that the slider is not squared first.
        const FloatImage out = rendered(*temperature(a, 3), grey);
        const float red = out.buffer[0] - 128.0f;
        const float green = out.buffer[1] - 128.0f;
        const float blue = out.buffer[2] - 128.0f;
        // Multiplying by a turns the cool case round, so one comparison covers both directions.
        // The limit of 10 levels also rules out a shift that has the right sign but is too small
        // to matter.
        EXPECT_GT(red * a, 10.0f) << a;
        EXPECT_LT(blue * a, -10.0f) << a;
        EXPECT_NEAR(green, red / 4.0f, 0.01f) << a;
    }
}

// Older documents keep their own recipes.
TEST(ImageModColorTemperature, OlderVersionsUseTheirOwnRecipes)
{
    // A version and slider value, with the amount, curve and colour that make a colorize curve
    // filter render the same picture.
    struct Case
    {
        int version;
        float a;
        float amount;
        const char* curve;
        ColorRGBA color;
    };
    // The points lie at or below 0.5, so the strengths they give are zero or negative. That is why
    // a positive slider is paired with the blue colour in version 1 but with the orange one in
    // version 2.
    const char* const v1 = "0.000000 0.500000 0.500000 0.000000 1.000000 0.000000 1.000000 0.500000";
    // Version 2 keeps amount 1 and scales the colour by the slider: 0.8 gives (102, 51, 0).
    // Version 1 keeps the colour and scales the amount: 0.8 x 0.64 = 0.512. Version 7 is unknown
    // and must act like version 1.
    const Case cases[] = {
        {2, 0.8f, 1.0f, "0 .5 .25 1 .75 1 1 .5", ColorRGBA(127.5f * 0.8f, 63.75f * 0.8f, 0, 255)},
        {2, -0.8f, 1.0f, "0 .5 .25 1 .75 1 1 .5", ColorRGBA(0, 63.75f * 0.8f, 127.5f * 0.8f, 255)},
        {1, 0.64f, std::sqrt(0.64f) * 0.64f, v1, ColorRGBA(0, 127, 255, 255)},
        {1, -0.64f, std::sqrt(0.64f) * 0.64f, v1, ColorRGBA(255, 127, 0, 255)},
        {7, 0.64f, std::sqrt(0.64f) * 0.64f, v1, ColorRGBA(0, 127, 255, 255)},
    };
    const FloatImage floats = picture<FloatImage>(3);
    const ByteImage bytes = picture<ByteImage>(3);
    for (const Case& c : cases) {
        const auto filter = temperature(c.a, c.version);
        ImageModColorizeCurve recipe(c.amount, Curve(GrowString(c.curve)), c.color, kColorMethodColorize);
        const FloatImage out = rendered(*filter, floats);
        EXPECT_FALSE(identical(out, floats)) << c.version << " " << c.a;
        // Guards against a filter that ignores its version and renders everything with the current
        // recipe.
        EXPECT_FALSE(identical(out, rendered(*temperature(c.a, 4), floats))) << c.version << " " << c.a;
        EXPECT_TRUE(identical(out, rendered(recipe, floats))) << c.version << " " << c.a;
        EXPECT_TRUE(identical(rendered(*filter, bytes), rendered(recipe, bytes))) << c.version << " " << c.a;
    }
    for (int version : {1, 2, 3, 4}) {
        EXPECT_TRUE(identical(rendered(*temperature(0.0f, version), floats), floats)) << version;
    }
}

// Float animators count their frames in double precision: 3 s are 59 frames, not 60.
TEST(ImageModColorTemperature, AnimatorCycleInWholeFrames)
{
    ImageModColorTemperature filter;
    ASSERT_EQ(filter.animators.count, 1);
    const auto* animator = dynamic_cast<const ImageModVarAnimatorFloat*>(filter.animators[0]);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->cycleFrames, 59);
    filter.animateToFrame(29); // the third of five keyframes, halfway through
    EXPECT_EQ(filter.floatAt(0), 0.5f);
    // Frame 58 is the last of the 59, where the fifth keyframe is reached.
    filter.animateToFrame(58);
    EXPECT_EQ(filter.floatAt(0), -0.5f);
}
