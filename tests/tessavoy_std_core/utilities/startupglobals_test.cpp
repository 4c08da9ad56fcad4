/*
 * Checks what shared objects hold when they are first asked for: a noise table, two grain curves,
 * and some texts and font lists. The accessors return references, and two of them are called twice
 * to show that the same object comes back. The thread's random sequence is state shared with other
 * code, so the noise test seeds it before drawing from it.
 */
#include "utilities/startupglobals.h"

#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(StartupGlobals, GrainNoiseTableComesFromItsOwnSequence)
{
    // Seeding and drawing once moves the thread's sequence, so a table that depended on it would
    // not start with the numbers below.
    seedRandom(5);
    nextRandom();
    const GrowArray<float>& table = grainNoiseTable();
    ASSERT_EQ(table.count, 37003);
    // 0.094, 0.602, ... as single-precision products, not the nearest floats to them.
    const int first[] = {94, 602, 17, 297, 363, 15};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(table[i], static_cast<float>(first[i]) * 0.001f) << i;
    for (float v : table) {
        // Recovers the whole number behind a value, 602 for 0.602, and repeats the product to
        // compare exactly.
        const float k = std::round(v * 1000.0f);
        ASSERT_TRUE(k >= 0.0f && k <= 999.0f) << v;
        ASSERT_EQ(v, k * 0.001f) << v;
    }
    EXPECT_EQ(&grainNoiseTable(), &table);

    // Making the table drew nothing from the thread's own sequence.
    seedRandom(17);
    EXPECT_EQ(nextRandom(), 94);
}

TEST(StartupGlobals, GrainCurvesDifferOnlyInTheirSixthPoint)
{
    const Curve& old = grainLuminanceCurve();
    const Curve& v3 = grainLuminanceCurveV3();
    ASSERT_EQ(old.points.count, 7);
    ASSERT_EQ(v3.points.count, 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(old.points[i].y, v3.points[i].y) << i;
        if (i != 5) {
            EXPECT_EQ(old.points[i].x, v3.points[i].x) << i;
        }
    }
    EXPECT_EQ(old.points[5].x, 0.95f);
    EXPECT_EQ(v3.points[5].x, 0.9f);
    for (const Curve* curve : {&old, &v3}) {
        EXPECT_FALSE(curve->cyclic);
        EXPECT_EQ(curve->hueOffset, 180.0f);
        EXPECT_EQ(curve->table.count, kCurveTableSize);
        EXPECT_NEAR(curve->lookup(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(curve->lookup(1.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(curve->lookup(0.5f), 1.0f, 1e-3f);
    }
}

TEST(StartupGlobals, TextsAndListsAtStart)
{
    EXPECT_STREQ(variationName().c_str(), "Variation");
    EXPECT_STREQ(remixLabel().c_str(), "Remix");
    // An empty text still has a stored length of 1.
    EXPECT_EQ(lastFontName().storedLength, 1);
    EXPECT_STREQ(lastFontName().c_str(), "");
    EXPECT_TRUE(systemFontList().empty());
    EXPECT_EQ(systemFontNames().count, 0);
    EXPECT_EQ(favoriteFontNames().count, 0);
    EXPECT_EQ(&lastFontName(), &lastFontName());
}
