/*
 * Tests how a preset name becomes a ratio, how that ratio trims an input size, and when the filter
 * asks for its panel to be laid out again. The size and layout tests share a helper that writes
 * the preset's index into the choice and then reports variable 0 as changed. Ratios and sizes are
 * compared exactly, without a tolerance.
 */
#include "filters/utility/imagemodaspectratio.h"

#include <gtest/gtest.h>

namespace {

void select(ImageModAspectRatio& filter, const char* name)
{
    filter.aspectVariable->ensureChoice()->selectedIndex = filter.presetNames.indexOf(GrowString(name));
    filter.variableChanged(0);
}

TEST(ImageModAspectRatioTest, PresetRatios)
{
    ImageModAspectRatio filter;
    ASSERT_EQ(filter.presetNames.count, 14);
    EXPECT_EQ(filter.customIndex, 13);
    struct Case {
        const char* name;
        float ratio;
    };
    // The lower-case "square" matches no preset and gives 0, just as "None" does, so names are
    // case-sensitive.
    for (const Case c : {Case{"None", 0.0f}, Case{"Square", 1.0f}, Case{"7:6", 1.1666666f}, Case{"4:3", 1.3333334f},
                         Case{"16:10", 1.6f}, Case{"5:3", 1.6666666f}, Case{"16:9", 1.7777778f},
                         Case{"2.39:1", 2.39f}, Case{"square", 0.0f}, Case{"Custom", 1.0f}})
        EXPECT_EQ(filter.ratioForChoice(GrowString(c.name)), c.ratio) << c.name;
    filter.customVariable->ensureFloat()->value = 2.5f;
    EXPECT_EQ(filter.ratioForChoice(GrowString("Custom")), 2.5f);
}

TEST(ImageModAspectRatioTest, TrimsOneSideAndTurnsOverForPortraits)
{
    struct Case {
        const char* aspect;
        float inWidth, inHeight, outWidth, outHeight;
    };
    // A square input counts as landscape: 1000 / (16/9) = 562.5. At 1000 x 2000 the ratio turns
    // over to 9:16, so the height becomes 1000 * 16/9 = 1777.78.
    const Case cases[] = {
        {"16:9", 1000, 1000, 1000, 562.5f},
        {"16:9", 1000, 2000, 1000, 1777.7778f},
        {"16:9", 4000, 1000, 1777.7778f, 1000},
        {"None", 1234, 567, 1234, 567},
    };
    for (const Case& c : cases) {
        ImageModAspectRatio filter;
        select(filter, c.aspect);
        EXPECT_EQ(filter.outputWidth(c.inWidth, c.inHeight), c.outWidth) << c.aspect << " " << c.inWidth;
        EXPECT_EQ(filter.outputHeight(c.inWidth, c.inHeight), c.outHeight) << c.aspect << " " << c.inWidth;
    }
}

TEST(ImageModAspectRatioTest, CustomShowsItsValueAndAsksForANewLayoutOnce)
{
    ImageModAspectRatio filter;
    EXPECT_FALSE(filter.customVariable->shownInPanel);
    select(filter, "Custom");
    EXPECT_TRUE(filter.customVariable->shownInPanel);
    EXPECT_TRUE(filter.takeLayoutChanged());
    EXPECT_FALSE(filter.takeLayoutChanged());
    // Leaving Custom hides its value, which is a layout change again; 3:2 to 5:4 alters no
    // visibility and so asks for nothing.
    select(filter, "3:2");
    EXPECT_FALSE(filter.customVariable->shownInPanel);
    EXPECT_TRUE(filter.takeLayoutChanged());
    select(filter, "5:4");
    EXPECT_FALSE(filter.takeLayoutChanged());
}

} // namespace
