/*
 * Tests the two filters that decide the output size: one fits the input into a box or a longest
 * side while keeping its aspect, the other gives fixed dimensions whatever the input. Variables
 * are addressed by position, 0 and 1 being width and height and 2 the longest side. A value of 0
 * in the constraining filter means that limit is not set. Both filters return at least one pixel,
 * even for empty, missing or NaN values.
 */
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodexactsize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

void setFloat(ImageMod& filter, int index, float value)
{
    // The value must be stored before the change is reported, because the filter's reaction
    // depends on it: a non-zero value clears the competing limits, zero clears nothing.
    filter.variableAt(index)->ensureFloat()->value = value;
    filter.variableChanged(index);
}

TEST(ImageModConstrainSizeTest, FillsTheBoxKeepingTheAspect)
{
    struct Case {
        float width, height, side;
        float inWidth, inHeight;
        float outWidth, outHeight;
    };
    // The smaller of the two scales wins: 4000 x 3000 gets min(1200/4000, 1200/3000) = 0.3, hence
    // 1200 x 900. For 30000 x 10 the scale is 0.04, and the height of 0.4 is raised to 1.
    const Case cases[] = {
        {1200, 1200, 0, 4000, 3000, 1200, 900},
        {1200, 1200, 0, 500, 400, 1200, 960},  // smaller inputs are enlarged
        {0, 0, 0, 4000, 3000, 4000, 3000},     // no box: the input size
        {0, 0, 1000, 3000, 4000, 750, 1000},   // longest side
        {1200, 1200, 0, 30000, 10, 1200, 1},   // never below one pixel
    };
    for (const Case& c : cases) {
        ImageModConstrainSize filter(2);
        // Values are written without variableChanged, so the rule that box and longest side
        // exclude each other does not act on the cases.
        filter.variableAt(0)->ensureFloat()->value = c.width;
        filter.variableAt(1)->ensureFloat()->value = c.height;
        filter.variableAt(2)->ensureFloat()->value = c.side;
        EXPECT_EQ(filter.outputWidth(c.inWidth, c.inHeight), c.outWidth) << c.inWidth << " x " << c.inHeight;
        EXPECT_EQ(filter.outputHeight(c.inWidth, c.inHeight), c.outHeight) << c.inWidth << " x " << c.inHeight;
    }
}

TEST(ImageModConstrainSizeTest, AnEmptyInputStillGivesOnePixel)
{
    ImageModConstrainSize filter(2);
    filter.variableAt(0)->ensureFloat()->value = 0.0f;
    filter.variableAt(1)->ensureFloat()->value = 0.0f;
    EXPECT_EQ(filter.outputWidth(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(filter.outputHeight(0.0f, 0.0f), 1.0f);
}

TEST(ImageModConstrainSizeTest, SideAndBoxExcludeEachOther)
{
    ImageModConstrainSize filter(2);
    setFloat(filter, 2, 800.0f);
    EXPECT_EQ(filter.floatAt(0), 0.0f);
    EXPECT_EQ(filter.floatAt(1), 0.0f);
    setFloat(filter, 0, 640.0f);
    EXPECT_EQ(filter.floatAt(2), 0.0f);
    EXPECT_EQ(filter.floatAt(0), 640.0f);
    setFloat(filter, 1, 0.0f); // zero changes nothing else
    EXPECT_EQ(filter.floatAt(0), 640.0f);
}

TEST(ImageModConstrainSizeTest, VersionDecidesWhetherTheLongestSideIsShown)
{
    ImageModConstrainSize current(2);
    EXPECT_FALSE(current.variableAt(2)->shownInPanel);
    EXPECT_FALSE(current.variableAt(3)->shownInPanel) << "Quality is never shown";
    ImageModConstrainSize old(1);
    EXPECT_TRUE(old.variableAt(2)->shownInPanel);
    // The clone has to carry the version along, since the version decides whether the longest side
    // is visible.
    std::unique_ptr<ImageMod> copy(old.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_TRUE(copy->variableAt(2)->shownInPanel);
    // Changing the version after construction must update the visibility too, not just the stored
    // number.
    current.setVersion(1);
    EXPECT_TRUE(current.variableAt(2)->shownInPanel);
    EXPECT_EQ(current.name, GrowString("Output Size"));
    EXPECT_EQ(current.stage(), kStageOutput);
    EXPECT_EQ(current.tags[0], kTagOutputSize);
}

TEST(ImageModExactSizeTest, GivesItsSettingsAtLeastOnePixel)
{
    ImageModExactSize filter;
    EXPECT_EQ(filter.outputWidth(4000, 3000), 1200.0f);
    EXPECT_EQ(filter.outputHeight(4000, 3000), 1200.0f);
    filter.variableAt(0)->ensureFloat()->value = 0.25f; // a loaded document can hold this
    // Turning the height into a button leaves it without a float, and the size then falls back to
    // one pixel.
    filter.variableAt(1)->setButton(0);                 // or no number at all
    EXPECT_EQ(filter.outputWidth(4000, 3000), 1.0f);
    EXPECT_EQ(filter.outputHeight(4000, 3000), 1.0f);
    // NaN fails every ordered comparison, so a plain "less than 1" test would let it through as a
    // width.
    filter.variableAt(0)->ensureFloat()->value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(filter.outputWidth(4000, 3000), 1.0f);
    EXPECT_TRUE(filter.fixesAspect());
    EXPECT_FALSE(filter.aspectFollowsOrientation());
}

} // namespace
