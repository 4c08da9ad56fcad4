// The recipe versions of the looks with several, their margins, Mono's grey pass, and
// values stored in documents that no slider gives.

#include "lookcases.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

using filtertest::identical;
using filtertest::rendered;
using lookstest::makeLook;

// Builds a new look on each call, so no render can depend on an earlier one. The image type is
// deduced from the picture, which lets one helper drive both the float and the byte path of a
// recipe.
template <typename Image>
Image renderedLook(const char* id, int version, float a, float v, const Image& picture)
{
    const auto look = makeLook(id, version, a, v);
    return rendered(*look, picture);
}

// Pins margins as exact pixel counts, since the rounding is part of the result: 1974 version 3
// gives 4000 x 287.85 x 3e-6 = 3.45, which must round up to 4. Versions without a margin are
// listed with 0.
TEST(LookVersionsTest, MarginsOnAFourThousandPixelPicture)
{
    // Amount is part of the case because only some margins follow it. 1962 version 4 scales its
    // radius with Amount, so half the Amount gives a quarter of the value before rounding: 3.30
    // becomes 0.82, and 4 pixels become 1. The rows that pair Amount 1 with Amount 0 expect the
    // same margin for both.
    struct Case
    {
        const char* id;
        int version;
        float amount;
        int margin;
    };
    // At Variation 0, ceil(4000 x r^2 x 3e-6): 1974 r = 16.966133, 1962 B = 16.575447 at
    // Amount 1 (8.287724 at 0.5), Autochrome r = 16.865582, 1983 r = 22.360033,
    // Italiano r = 16.82313; Helga trunc(0.333723 x 4000 x 0.0375 + 1).
    const Case cases[] = {
        {"1974", 3, 1.0f, 4},       {"1974", 3, 0.0f, 4},       {"1974", 1, 1.0f, 0},      {"1974", 2, 1.0f, 0},
        {"1962", 4, 1.0f, 4},       {"1962", 4, 0.5f, 1},       {"1962", 2, 1.0f, 0},      {"1962", 3, 1.0f, 0},
        {"Autochrome", 3, 1.0f, 4}, {"Autochrome", 3, 0.0f, 4}, {"Autochrome", 2, 1.0f, 0}, {"1983", 3, 1.0f, 6},
        {"1983", 3, 0.0f, 6},       {"1983", 1, 1.0f, 0},       {"1983", 2, 1.0f, 0},      {"Italiano", 2, 1.0f, 4},
        {"Italiano", 2, 0.0f, 4},   {"Italiano", 1, 1.0f, 0},   {"Helga", 2, 1.0f, 51},    {"Helga", 2, 0.0f, 51},
        {"Helga", 1, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeLook(c.id, c.version, c.amount, 0.0f)->pixelMargin(4000, 3000, 1.0f), c.margin)
            << c.id << " version " << c.version << " at Amount " << c.amount;
    // These looks must ask for no margin at any tried version, including numbers that have no
    // recipe of their own.
    for (const char* id : {"Skater", "Mono", "Magazine", "Saloon", "Poolside", "Silver"})
        for (const int version : lookstest::kTriedVersions)
            EXPECT_EQ(makeLook(id, version, 1.0f, 0.0f)->pixelMargin(4000, 3000, 1.0f), 0) << id << " " << version;
}

// Documents keep what they hold: NaN, infinities and 1e30 reach the recipes as they are.
// Margins stay whole non-negative numbers and every recipe runs through.
TEST(LookVersionsTest, StoredValuesNoSliderGivesAreHandled)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 1e30 is finite, but its square is beyond the float range, so it can turn into infinity
    // halfway through a recipe.
    const float odd[] = {std::nanf(""), 1e30f, -1e30f, inf, -inf};
    const FloatImage floats = filtertest::picture<FloatImage>(3, 12, 8);
    const ByteImage bytes = filtertest::picture<ByteImage>(4, 12, 8);
    for (const lookstest::LookCase& c : lookstest::kLookCases)
        for (const int version : lookstest::kTriedVersions)
            for (const float v : odd)
                for (const float a : {0.8f, v}) {
                    // Names the look, version and values in any failure below. Each odd value is
                    // tried as Variation, first with an ordinary Amount of 0.8 and then as both
                    // settings at once.
                    SCOPED_TRACE(std::string(c.id) + " version " + std::to_string(version) + " at " + std::to_string(a) +
                                 ", " + std::to_string(v));
                    const auto look = makeLook(c.id, version, a, v);
                    const int margin = look->pixelMargin(4000, 3000, 1.0f);
                    // Converting NaN or an oversized float to int is undefined in C++ and often
                    // yields a large negative number, so a margin has to be bounded before it
                    // becomes an int.
                    EXPECT_GE(margin, 0);
                    EXPECT_LE(margin, INT_MAX);
                    const FloatImage f = rendered(*look, floats);
                    // Only the size is compared, as no particular sample values are expected from
                    // such settings.
                    EXPECT_EQ(f.width, floats.width);
                    const ByteImage b = rendered(*look, bytes);
                    EXPECT_EQ(b.width, bytes.width);
                }
}

TEST(LookVersionsTest, MonoGreysWithinRange)
{
    FloatImage colours = filtertest::picture<FloatImage>(4, 16, 12);
    ByteImage bytes = filtertest::picture<ByteImage>(4, 16, 12);
    for (const float v : {0.0f, 25.0f, 4800.0f}) {
        SCOPED_TRACE(v);
        const FloatImage f = renderedLook("Mono", 2, 1.0f, v, colours);
        const ByteImage b = renderedLook("Mono", 2, 1.0f, v, bytes);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                // Exact equality is fair even for floats: the three channels must receive one and
                // the same grey, not three separately rounded ones.
                const float* p = f.row(y) + x * 4;
                EXPECT_EQ(p[0], p[1]);
                EXPECT_EQ(p[1], p[2]);
                EXPECT_EQ(p[3], colours.row(y)[x * 4 + 3]); // alpha as it was
                const uint8_t* q = b.row(y) + x * 4;
                EXPECT_EQ(q[0], q[1]);
                EXPECT_EQ(q[1], q[2]);
                EXPECT_EQ(q[3], bytes.row(y)[x * 4 + 3]);
            }
    }

    // Grey and alpha: only the grey changes.
    FloatImage grey = filtertest::picture<FloatImage>(2, 16, 12);
    const FloatImage greyed = renderedLook("Mono", 2, 0.7f, 10.0f, grey);
    // Without this check a look that left the picture alone would pass the alpha loop below.
    EXPECT_FALSE(identical(greyed, grey));
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            EXPECT_EQ(greyed.row(y)[x * 2 + 1], grey.row(y)[x * 2 + 1]);

    // Where the blue weight leads, the gain 1/m lifts a full blue beyond 255: held there.
    float v = 0.0f;
    // Searches for a Variation where the unclamped grey of a full blue passes 255. With blue alone
    // the ratio is 0.114 / 0.11, at most about 264; red and green weight raises m and lowers it.
    // At 213.75 wB is 0.5 and m about 0.0565, so 14.535 / 0.0565 gives about 257. Asking for more
    // than 256 keeps rounding from deciding the case, and steps of 0.25 add up exactly in a float.
    for (; v < 1000.0f; v += 0.25f) {
        const float wR = float((std::cos((v + 3.0f) * 0.1884955593) + 1) * 0.5);
        const float wG = float((std::cos((v + 4.0f) * 0.10053096645802813) + 1) * 0.5);
        const float wB = float((std::cos((v + 5.0f) * 0.15079645343211248) + 1) * 0.5);
        const float m = std::max(0.01f, std::min(1.0f, float(wG * 0.59 + wR * 0.3 + wB * 0.11)));
        if (float(double(255.0f * wB) * 0.114) / m > 256.0f)
            break;
    }
    // Stops the test if the search ran out, because the checks below would then prove nothing
    // about the upper limit.
    ASSERT_LT(v, 1000.0f); // 213.75
    FloatImage blue(1, 1, 3);
    ByteImage blueBytes(1, 1, 3);
    const float blueSamples[3] = {0.0f, 0.0f, 255.0f};
    for (int k = 0; k < 3; ++k) {
        blue.row(0)[k] = blueSamples[k];
        blueBytes.row(0)[k] = static_cast<uint8_t>(blueSamples[k]);
    }
    // A float could store 257 unchanged, so the limit has to come from the recipe itself.
    EXPECT_EQ(renderedLook("Mono", 2, 1.0f, v, blue).row(0)[0], 255.0f);
    // In bytes a missing limit could show up as a wrapped, nearly black value, such as 257
    // becoming 1.
    EXPECT_EQ(renderedLook("Mono", 2, 1.0f, v, blueBytes).row(0)[0], 255);
}

TEST(LookVersionsTest, VersionsThatShareARecipe)
{
    const FloatImage floats = filtertest::picture<FloatImage>(3, 24, 16);
    const ByteImage bytes = filtertest::picture<ByteImage>(3, 24, 16);
    // Variation stays at 37 and Amount defaults to 0.8, so two renders differ only in version
    // unless a call passes its own Amount.
    const auto f = [&](const char* id, int version, float a = 0.8f) {
        return renderedLook(id, version, a, 37.0f, floats);
    };
    const auto b = [&](const char* id, int version, float a = 0.8f) {
        return renderedLook(id, version, a, 37.0f, bytes);
    };

    // Magazine 3 is 2 at 0.7 of Amount; 1 serves every other version.
    EXPECT_TRUE(identical(f("Magazine", 3), f("Magazine", 2, float(0.8f * 0.7))));
    // The product is formed in double and then rounded to float. The comparison is exact, so even
    // a last-bit difference in Amount could break it.
    EXPECT_TRUE(identical(b("Magazine", 3), b("Magazine", 2, float(0.8f * 0.7))));
    EXPECT_TRUE(identical(f("Magazine", 1), f("Magazine", 99)));
    EXPECT_FALSE(identical(f("Magazine", 1), f("Magazine", 2)));

    // Numbers below and above the known versions both fall back to recipe 1. The unequal pairs
    // that follow show that 2 and 3 really have recipes of their own.
    EXPECT_TRUE(identical(f("1974", 0), f("1974", 1)));
    EXPECT_TRUE(identical(f("1974", 4), f("1974", 1)));
    EXPECT_FALSE(identical(f("1974", 2), f("1974", 1)));
    EXPECT_FALSE(identical(f("1974", 3), f("1974", 1)));

    EXPECT_TRUE(identical(f("Autochrome", 1), f("Autochrome", 99)));
    EXPECT_FALSE(identical(f("Autochrome", 2), f("Autochrome", 1)));
    EXPECT_FALSE(identical(f("Autochrome", 3), f("Autochrome", 2)));

    // Version 3 falls back to recipe 1, not to the nearest lower version.
    EXPECT_TRUE(identical(f("Poolside", 1), f("Poolside", 3)));
    EXPECT_FALSE(identical(f("Poolside", 1), f("Poolside", 2)));

    EXPECT_TRUE(identical(f("Saloon", 1), f("Saloon", 2)));
    EXPECT_TRUE(identical(b("Saloon", 1), b("Saloon", 99)));

    // From here each look is paired with a number that has no recipe of its own and must render as
    // version 1.
    EXPECT_TRUE(identical(f("Mono", 1), f("Mono", 7)));
    EXPECT_TRUE(identical(f("Silver", 1), f("Silver", 3)));
    EXPECT_TRUE(identical(f("Italiano", 1), f("Italiano", 3)));
    EXPECT_TRUE(identical(f("Helga", 1), f("Helga", 3)));
    EXPECT_TRUE(identical(f("1983", 1), f("1983", 4)));
    EXPECT_TRUE(identical(f("1962", 1), f("1962", 5)));
    EXPECT_TRUE(identical(f("Skater", 1), f("Skater", 4)));
    EXPECT_FALSE(identical(f("Skater", 2), f("Skater", 1)));

    // Mono at full strength inside 1962 2 and 3: grey however small the Amount.
    for (const int version : {2, 3}) {
        // If the grey were blended in by Amount, 0.01 would leave the colours almost untouched and
        // the channels unequal.
        const FloatImage out = f("1962", version, 0.01f);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const float* p = out.row(y) + x * 3;
                EXPECT_EQ(p[0], p[1]) << version;
                EXPECT_EQ(p[1], p[2]) << version;
            }
    }
}

} // namespace
