/*
 * Tests how the crop filter turns its stored margins and an aspect choice into the margins used
 * for a given image size. Margins are fractions of the image, the first pair cutting the width and
 * the second the height. The aspect is applied to a copy, so the stored values survive and the
 * same crop can be asked again for another size. The aspect variables belong to an inner aspect
 * filter and are only borrowed by the crop's own list, which matters when either is cloned or
 * destroyed.
 */
#include "filters/utility/imagemodcrop.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using Margins = std::array<float, 4>;

Margins marginsFor(const ImageModCrop& crop, int w, int h)
{
    Margins m{};
    crop.cropMarginsForSize(w, h, m.data());
    return m;
}

void setMargins(ImageModCrop& crop, Margins m)
{
    // Variable 0 is the straighten angle, so the four margins start at index 1.
    for (int i = 0; i < 4; ++i)
        crop.variableAt(1 + i)->ensureFloat()->value = m[i];
}

void selectAspect(ImageModCrop& crop, const char* name)
{
    crop.aspectVariable->ensureChoice()->selectedIndex = crop.aspect.presetNames.indexOf(GrowString(name));
}

TEST(ImageModCropTest, VariablesInTheirOrder)
{
    ImageModCrop crop;
    const char* names[] = {"Straighten", "cp0", "cp1", "cp2", "cp3", "Aspect", "Custom Aspect", "Apply", "Cancel"};
    ASSERT_EQ(crop.variables.count, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(crop.variables[i]->name, GrowString(names[i]));
    // The list holds the same object as the inner filter, not a copy, so a selection made through
    // either is seen by both.
    EXPECT_EQ(crop.variables[5], crop.aspect.aspectVariable);
    EXPECT_EQ(crop.borrowedVariables.count, 2);
    EXPECT_EQ(crop.stage(), kStageCrop);
    EXPECT_EQ(crop.tags[0], kTagCrop);
}

TEST(ImageModCropTest, AspectIsImposedOnACopyOfTheMargins)
{
    struct Case {
        const char* aspect;
        int w, h;
        Margins stored, expected;
    };
    // For 16:9 on 3000 x 4000 the width becomes 4000 * 9/16 = 2250; the lost 750 are a quarter of
    // 3000, or 0.125 on each side. On 1600 x 1600 the height becomes 900, and 700/1600 splits into
    // 0.21875 twice.
    const Case cases[] = {
        {"None", 4000, 3000, {0.1f, 0.2f, 0.0f, 0.3f}, {0.1f, 0.2f, 0.0f, 0.3f}},
        {"Square", 4000, 3000, {0, 0, 0, 0}, {0.125f, 0.125f, 0, 0}},
        {"16:9", 3000, 4000, {0, 0, 0, 0}, {0.125f, 0.125f, 0, 0}}, // portrait: 9:16
        {"16:9", 1600, 1600, {0, 0, 0, 0}, {0, 0, 0.21875f, 0.21875f}},
        {"4:3", 4000, 3000, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ImageModCrop crop;
        setMargins(crop, c.stored);
        selectAspect(crop, c.aspect);
        EXPECT_EQ(marginsFor(crop, c.w, c.h), c.expected) << c.aspect << " " << c.w << " x " << c.h;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(crop.floatAt(1 + i), c.stored[i]) << "stored margins stay";
    }
}

TEST(ImageModCropTest, MarginsThatLeaveNothingKeepOnePixel)
{
    ImageModCrop crop;
    setMargins(crop, {0.75f, 0.75f, 1.0f, 0.0f});
    // One pixel is 0.01 of the width and 0.02 of the height. The margins 0.75 + 0.75 come down to
    // a sum of 0.99, and 1.0 + 0.0 to 0.98.
    const Margins m = marginsFor(crop, 100, 50);
    EXPECT_FLOAT_EQ(m[0], 0.495f);
    EXPECT_FLOAT_EQ(m[1], 0.495f);
    EXPECT_FLOAT_EQ(m[2], 0.98f);
    EXPECT_EQ(m[3], 0.0f);
    // The limit is 0.99 rather than 1 to leave room for float rounding.
    EXPECT_GE((1.0f - (m[0] + m[1])) * 100.0f, 0.99f);

    selectAspect(crop, "Square");
    const Margins squared = marginsFor(crop, 100, 50);
    EXPECT_GT(1.0f - (squared[0] + squared[1]), 0.0f);
    EXPECT_GT(1.0f - (squared[2] + squared[3]), 0.0f);
}

TEST(ImageModCropTest, BorrowedVariablesAreFreedOnceAndCopied)
{
    auto crop = std::make_unique<ImageModCrop>();
    selectAspect(*crop, "3:2");
    crop->variableAt(0)->ensureFloat()->value = 2.0f;
    std::unique_ptr<ImageMod> copy(crop->clone());
    copy->copySettingsFrom(*crop);
    auto* cropCopy = static_cast<ImageModCrop*>(copy.get());
    EXPECT_EQ(cropCopy->aspectVariable->choiceText(), GrowString("3:2"));
    EXPECT_EQ(cropCopy->straightenAngle(), 2.0f);
    EXPECT_NE(cropCopy->aspectVariable, crop->aspectVariable);
    crop.reset(); // the sanitizer build reports a double free here
    // The original is gone by now, so this ratio can only come from the copy's own aspect
    // variable.
    EXPECT_EQ(cropCopy->aspect.selectedRatio(), 1.5f);
}

} // namespace
