/*
 * Checks the colour balance filter, which adds a signed offset to red, green and blue and clamps
 * the result to 0..255. One test reads the settings and animator cycles of a fresh filter. The
 * other runs the same samples through the float and the 8-bit path, then behind a mask, and ends
 * with the settings that must leave a picture untouched.
 */
#include "filters/colour/imagemodcolorbalance.h"

#include "filters/engine/imagemodvaranimator.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace filtertest;

TEST(ImageModColorBalance, SettingsAndAnimators)
{
    ImageModColorBalance filter;
    EXPECT_EQ(filter.name, GrowString("Color Balance"));
    EXPECT_EQ(filter.description,
              GrowString("Balance overall color by dragging individual Red, Green, and Blue sliders."));
    const char* const names[] = {"Amount", "Red", "Green", "Blue"};
    ASSERT_EQ(filter.variables.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(filter.variableAt(i)->name, GrowString(names[i])) << i;
    EXPECT_FALSE(filter.variableAt(0)->shownInPanel);
    EXPECT_TRUE(filter.variableAt(1)->shownInPanel);
    EXPECT_EQ(filter.floatAt(0), 1.0f);
    EXPECT_EQ(filter.variableAt(3)->floatData()->minimum, -255.0f);

    // Cycles in whole frames of the seconds in double precision.
    const int cycles[] = {51, 47, 55, 60};
    ASSERT_EQ(filter.animators.count, 4);
    for (int i = 0; i < 4; ++i) {
        const auto* animator = dynamic_cast<const ImageModVarAnimatorFloat*>(filter.animators[i]);
        ASSERT_NE(animator, nullptr);
        // The index is printed on failure because the four cycles differ, so a swapped pair shows
        // up as two failing entries.
        EXPECT_EQ(animator->cycleFrames, cycles[i]) << i;
    }
}

TEST(ImageModColorBalance, AddsTheOffsetsClamped)
{
    ImageModColorBalance filter;
    filter.variableAt(1)->ensureFloat()->value = 50.0f;
    filter.variableAt(3)->ensureFloat()->value = -50.0f;
    FloatImage floats(2, 1, 4);
    const float in[8] = {100, 100, 100, 7, 230, 30, 10, 8};
    std::copy(in, in + 8, floats.buffer);
    ByteImage bytes;
    // The bytes are taken before processFloat overwrites the floats in place, so both paths start
    // from the same samples.
    bytes.assignFromFloat(floats);
    filter.processFloat(floats, nullptr);
    // Red 230 + 50 = 280 is cut to 255 and blue 10 - 50 = -40 to 0, while the fourth samples 7 and
    // 8 stay as they were.
    expectSamples(floats, {150, 100, 50, 7, 255, 30, 0, 8}, 0.0f, "float");
    filter.processByte(bytes, nullptr);
    expectSamples(bytes, {150, 100, 50, 7, 255, 30, 0, 8}, "bytes");

    FlatMask mask(0.5f);
    const FilterRenderContext ctx = masked(&mask);
    ByteImage maskedBytes = pixel<ByteImage>({100, 100, 100});
    filter.processByte(maskedBytes, &ctx);
    // A weight of 0.5 halves the offsets: 100 + 25 = 125 and 100 - 25 = 75.
    expectSamples(maskedBytes, {125, 100, 75}, "masked");

    // All sliders at 0: nothing happens, whatever the mask.
    ImageModColorBalance zero;
    const FloatImage picture3 = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(zero, picture3, &ctx), picture3));
    // The offsets of 50 and -50 are still set here, so it is Amount 0 alone that cancels them.
    filter.variableAt(0)->ensureFloat()->value = 0.0f;
    EXPECT_TRUE(identical(rendered(filter, picture3), picture3));
}
