/*
 * Checks two filters that can be described in terms of the colorize curve filter. The basic one
 * applies a single colour at the same strength to every brightness. The wheels filter applies up
 * to four colours, one for the whole picture and one each for shadows, midtones and highlights,
 * with a method shared by all. Its wheels take effect only after variableChanged() has been called
 * for them, so the tests set a colour, announce it and then render.
 */
#include "filters/colour/imagemodcolorizenocurve.h"
#include "filters/colour/imagemodcolorwheels.h"

#include "utilities/curve.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace filtertest;

TEST(ImageModColorizeNoCurve, SettingsAndDefaults)
{
    ImageModColorizeNoCurve coloring(ColorRGBA(127, 63, 0, 255));
    EXPECT_EQ(coloring.name, GrowString("Colorize Basic"));
    EXPECT_EQ(coloring.displayTitle, GrowString("Coloring"));
    EXPECT_EQ(coloring.description, GrowString("Adjust the overall color."));
    EXPECT_EQ(coloring.version, 1);
    ASSERT_EQ(coloring.variables.count, 3);
    EXPECT_EQ(coloring.variableAt(0)->name, GrowString("Color"));
    EXPECT_EQ(coloring.variableAt(1)->name, GrowString("Amount"));
    EXPECT_EQ(coloring.floatAt(1), 0.5f);
    EXPECT_EQ(coloring.variableAt(2)->name, GrowString("Color Method"));
    ASSERT_NE(coloring.variableAt(2)->choiceData(), nullptr);
    EXPECT_EQ(coloring.variableAt(2)->choiceData()->entryCount(), 8);
    EXPECT_EQ(coloring.animators.count, 2);

    // 0.5 x the colour's deviation from its grey mean: mid-grey warms.
    FloatImage grey = pixel<FloatImage>({128, 128, 128, 9});
    coloring.processFloat(grey, nullptr);
    // The colour (127, 63, 0) has a mean of 63.33, so red gets 128 + 0.5 x 63.67 = 159.83 and blue
    // 128 - 0.5 x 63.33 = 96.33. The fourth sample stays 9.
    expectSamples(grey, {159.83f, 127.83f, 96.33f, 9}, 0.01f, "default");

    coloring.variableAt(1)->ensureFloat()->value = 0.0f;
    const FloatImage floats = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(coloring, floats), floats));

    coloring.setVersion(3);
    // The version follows the source, but the amount returns to its default of 0.5 although the
    // source now has 0.
    std::unique_ptr<ImageMod> copy(coloring.clone());
    EXPECT_EQ(copy->version, 3);
    EXPECT_EQ(copy->floatAt(1), 0.5f);
}

// The owned filter takes the colour, amount and method at every render; a colour of
// another kind keeps the one it had.
TEST(ImageModColorizeNoCurve, RendersItsOwnSettings)
{
    ImageModColorizeNoCurve coloring(ColorRGBA(255, 0, 0, 255));
    coloring.variableAt(2)->choiceData()->selectedIndex = 1; // "Tint"
    FloatImage tinted = pixel<FloatImage>({100, 100, 100});
    coloring.processFloat(tinted, nullptr);
    // The default amount of 0.5 is the strength itself: red goes halfway from 100 to 255, the
    // others halfway to 0.
    expectSamples(tinted, {177.5f, 50, 50}, 0.0f, "tint");

    // Replaces the colour with a plain number, so the next render finds no colour to take over.
    coloring.variableAt(0)->setFloat(1.0f, 0.0f, 1.0f, true, true);
    coloring.variableAt(1)->ensureFloat()->value = 1.0f;
    ByteImage bytes = pixel<ByteImage>({100, 100, 100});
    coloring.processByte(bytes, nullptr);
    // A tint at full strength gives the target colour itself, so the result shows directly that
    // red was kept. It also shows that the new amount was taken although the colour could not be.
    expectSamples(bytes, {255, 0, 0}, "colour kept");
}

namespace {

// Alpha 0 gives a wheel no strength, so this colour switches it off.
const ColorRGBA kClear(0, 0, 0, 0);

// Every wheel of a picture, after the panel (or a document) announced it.
void announceAll(ImageModColorWheels& wheels)
{
    // The loop also covers the last variable, the colour method, and not just the four wheels.
    for (int i = 0; i < wheels.variables.count; ++i)
        wheels.variableChanged(i);
}

} // namespace

TEST(ImageModColorWheels, SettingsAndClone)
{
    ImageModColorWheels wheels(ColorRGBA(1, 0, 0, 255), ColorRGBA(2, 0, 0, 255), ColorRGBA(3, 0, 0, 255),
                               ColorRGBA(4, 0, 0, 255));
    EXPECT_EQ(wheels.name, GrowString("Color Wheels"));
    EXPECT_EQ(wheels.displayTitle, GrowString("Color Wheels"));
    EXPECT_EQ(wheels.version, 1);
    const char* const names[] = {"All", "Shadows", "Midtones", "Highlights", "Color Method"};
    ASSERT_EQ(wheels.variables.count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wheels.variableAt(i)->name, GrowString(names[i])) << i;
    // The "all" colour comes last among the arguments and first among the wheels.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wheels.colorAt(i).r, static_cast<float>(i == 0 ? 4 : i)) << i;
        EXPECT_EQ(wheels.variableAt(i)->controlStyle, 6) << i;
    }
    EXPECT_EQ(wheels.variableAt(4)->choiceData()->entryCount(), 8);
    EXPECT_EQ(wheels.animators.count, 4);

    wheels.setVersion(5);
    std::unique_ptr<ImageMod> copy(wheels.clone());
    // The version is not carried over by clone() here, unlike in the basic filter above;
    // copySettingsFrom() brings it along with the colours.
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(copy->colorAt(2).a, 0.0f);
    copy->copySettingsFrom(wheels);
    EXPECT_EQ(copy->version, 5);
    EXPECT_TRUE(copy->equals(wheels));
}

// Nothing renders until the wheels are announced; a clone with the settings copied
// renders exactly like its source without announcing anything.
TEST(ImageModColorWheels, RendersOnceAnnouncedAndClonesRenderAlike)
{
    const FloatImage floats = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);

    ImageModColorWheels prototype(kClear, kClear, kClear, kClear);
    // All wheels are announced but clear, so the picture must stay the same for lack of strength
    // and not for lack of an announcement.
    announceAll(prototype);
    EXPECT_TRUE(identical(rendered(prototype, floats), floats));

    // The second argument is the midtones colour, which is variable 2.
    ImageModColorWheels wheels(kClear, ColorRGBA(255, 0, 0, 255), kClear, kClear);
    EXPECT_TRUE(identical(rendered(wheels, floats), floats));
    EXPECT_TRUE(identical(rendered(wheels, bytes), bytes));
    // Only the wheel that has a colour is announced, which is enough to make it render.
    wheels.variableChanged(2);
    const FloatImage floatsOut = rendered(wheels, floats);
    const ByteImage bytesOut = rendered(wheels, bytes);
    EXPECT_FALSE(identical(floatsOut, floats));
    EXPECT_FALSE(identical(bytesOut, bytes));

    std::unique_ptr<ImageMod> copy(wheels.clone());
    copy->copySettingsFrom(wheels);
    EXPECT_TRUE(identical(rendered(*copy, floats), floatsOut));
    EXPECT_TRUE(identical(rendered(*copy, bytes), bytesOut));

    // Alpha is the wheel's strength: 0 skips it whatever the hue.
    wheels.variableAt(2)->setColor(255, 0, 0, 0);
    // The colour was changed directly in the variable, so it is announced again before the next
    // render.
    wheels.variableChanged(2);
    EXPECT_TRUE(identical(rendered(wheels, floats), floats));
}

// Each wheel alone renders as a coloring-curve filter with its region's curve, the
// strength (alpha / 255)^1.7 and the method chosen once for all four.
TEST(ImageModColorWheels, EachWheelIsItsRegionsColoringCurve)
{
    // In the order of the variables: all, shadows, midtones, highlights. Height 1 gives full
    // strength and 0.5 gives none, so the shadows curve is full up to brightness 0.25 and has
    // faded out at 0.375.
    const char* const regions[4] = {"0 1 1 1", "0 1 .25 1 .375 .5 .625 .5 1 .5",
                                    "0 .5 .25 .5 .375 1 .5 1 .625 1 .75 .5 1 .5", "0 .5 .375 .5 .625 .5 .75 1 1 1"};
    const FloatImage floats = picture<FloatImage>(3, 31, 5);
    const ColorRGBA colour(40, 90, 230, 128);
    // The factor is about 1 / 255, so alpha 128 gives 0.502, and raised to 1.7 about 0.31. It is
    // written as a float constant because the renders are compared exactly and a slightly
    // different strength could change the last bits.
    const float strength = std::pow(128 * 0.003921569f, 1.7f);
    for (int method : {kColorMethodMultiply, kColorMethodTint}) {
        for (int wheel = 0; wheel < 4; ++wheel) {
            ImageModColorWheels wheels(kClear, kClear, kClear, kClear);
            wheels.variableAt(wheel)->setColor(colour.r, colour.g, colour.b, colour.a);
            wheels.variableAt(4)->choiceData()->selectedIndex = method;
            // Comes after the colour and the method are set, so that the wheels are announced with
            // their final values.
            announceAll(wheels);
            // Alpha is already contained in the strength, so the colour is passed with 255. At
            // height 1 the curve's strength, 2 x amount x 0.5, equals the amount.
            ImageModColorizeCurve direct(strength, Curve(GrowString(regions[wheel])),
                                         ColorRGBA(colour.r, colour.g, colour.b, 255), method);
            const FloatImage expected = rendered(direct, floats);
            // If the reference left the picture unchanged, a wheel that did nothing would pass the
            // next check.
            EXPECT_FALSE(identical(expected, floats));
            EXPECT_TRUE(identical(rendered(wheels, floats), expected)) << method << " " << wheel;
        }
    }
}
