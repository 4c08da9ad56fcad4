/*
 * Runs the same checks over a table of film looks, then tests single looks whose recipes need
 * closer attention. Each look is built for a version, given Amount and Variation, and rendered
 * into a new image that is compared with the input, another render or a chain of simpler filters.
 * Version selects the recipe in some looks and has no effect in others, and it travels with copied
 * settings. Margins, random remixing and grain are checked apart, because they depend on Amount,
 * on the seed or on the frame.
 */
#include "filters/looks/imagemodstyle.h"

#include "filters/effects/imagemodnoise.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "lookcases.h"
#include "platform/random.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using filtertest::identical;
using filtertest::rendered;
using lookstest::kLookCases;
using lookstest::kTriedVersions;
using lookstest::LookCase;
using lookstest::makeLook;

TEST(ImageModStyleTest, EveryLookHasAmountAndVariation)
{
    for (const LookCase& c : kLookCases) {
        SCOPED_TRACE(c.id);
        const auto look = makeLook(c, 3);
        EXPECT_STREQ(look->name.c_str(), c.id);
        EXPECT_EQ(std::string(look->title().c_str()), std::string(c.id) + " Camera");
        EXPECT_STREQ(look->description.c_str(), c.description);
        EXPECT_EQ(look->kind(), kKindFilmLook);
        EXPECT_EQ(look->stage(), kStageAdjustments);
        EXPECT_EQ(look->version, 3);
        EXPECT_EQ(look->tags.count, 0);
        EXPECT_EQ(look->animators.count, 0);
        EXPECT_TRUE(look->supportsHoverPreview());
        EXPECT_EQ(look->border(), nullptr);
        // A wrong count has to end the test here, since both entries are used below.
        ASSERT_EQ(look->variables.count, 2);
        EXPECT_EQ(look->amountVariable(), look->variables[0]);

        const ImageModVariableDataFloat* amount = look->variables[0]->floatData();
        ASSERT_NE(amount, nullptr);
        EXPECT_STREQ(look->variables[0]->name.c_str(), "Amount");
        EXPECT_EQ(amount->value, 1.0f);
        EXPECT_EQ(amount->minimum, 0.0f);
        EXPECT_EQ(amount->maximum, 1.0f);
        EXPECT_TRUE(amount->clampMinimum && amount->clampMaximum);
        EXPECT_EQ(amount->sliderMinimum, 0.0f);
        EXPECT_EQ(amount->sliderMaximum, 1.0f);
        EXPECT_TRUE(amount->useDisplayRange);
        EXPECT_EQ(amount->displayMinimum, 0.0f);
        EXPECT_EQ(amount->displayMaximum, 100.0f);

        const ImageModVariableDataFloat* variation = look->variables[1]->floatData();
        ASSERT_NE(variation, nullptr);
        EXPECT_STREQ(look->variables[1]->name.c_str(), "Variation");
        EXPECT_STREQ(look->variables[1]->shownLabel().c_str(), "Remix");
        EXPECT_EQ(variation->value, 0.0f);
        EXPECT_EQ(variation->minimum, 0.0f);
        EXPECT_EQ(variation->maximum, 0.0f);
        // Minimum and maximum are both 0 but not enforced. With clamping switched on, Variation
        // could hold no value except 0; the slider's 0 to 100 limits only what a drag can reach.
        EXPECT_FALSE(variation->clampMinimum || variation->clampMaximum);
        EXPECT_EQ(variation->sliderMinimum, 0.0f);
        EXPECT_EQ(variation->sliderMaximum, 100.0f);
        EXPECT_FALSE(variation->useDisplayRange);
    }
}

TEST(ImageModStyleTest, AmountZeroLeavesThePictureExactlyAsItWas)
{
    const FloatImage floats = filtertest::picture<FloatImage>(4, 24, 16);
    const ByteImage bytes = filtertest::picture<ByteImage>(3, 24, 16);
    for (const LookCase& c : kLookCases)
        for (const int version : kTriedVersions)
            for (const float a : {0.0f, -0.0f, std::nanf("")}) {
                SCOPED_TRACE(std::string(c.id) + " version " + std::to_string(version));
                const auto look = makeLook(c, version);
                look->variables[0]->floatData()->value = a;
                // A Variation other than the default makes sure that Amount alone switches the
                // look off.
                look->variables[1]->floatData()->value = 37.0f;
                EXPECT_TRUE(identical(rendered(*look, floats), floats)) << a;
                EXPECT_TRUE(identical(rendered(*look, bytes), bytes)) << a;
            }
}

TEST(ImageModStyleTest, ClonesKeepTheVersionNotTheSettings)
{
    for (const LookCase& c : kLookCases)
        for (const int version : {1, 2, 7}) {
            SCOPED_TRACE(std::string(c.id) + " version " + std::to_string(version));
            const auto look = makeLook(c, version);
            look->variables[0]->floatData()->value = 0.25f;
            look->variables[1]->floatData()->value = 12.0f;
            std::unique_ptr<ImageMod> copy(look->clone());
            EXPECT_STREQ(copy->name.c_str(), c.id);
            // Looks that do not keep the version fall back to 1 on cloning. In both cases the
            // settings are back at their defaults, Amount 1 and Variation 0, until they are
            // copied.
            EXPECT_EQ(copy->version, c.clonesKeepVersion ? version : 1);
            EXPECT_EQ(copy->floatAt(0), 1.0f);
            EXPECT_EQ(copy->floatAt(1), 0.0f);
            copy->copySettingsFrom(*look); // the engine's copy carries the version too
            EXPECT_EQ(copy->version, version);
            EXPECT_TRUE(copy->equals(*look));
        }
}

// Remix draws Variation from the thread's generator: 5000 - (r mod 1000000) x 0.01, far
// outside the slider's 0 .. 100 and used as it is.
TEST(ImageModStyleTest, RemixGivesAVariationUsedUnclamped)
{
    const FloatImage picture = filtertest::picture<FloatImage>(3, 24, 16);
    for (const LookCase& c : kLookCases) {
        SCOPED_TRACE(c.id);
        const auto look = makeLook(c, c.registryVersion);
        // Seeding again for each look, right before remix, gives them all the same draw. Its
        // remainder is 94, so Variation becomes 5000 - 0.94.
        seedRandom(17);
        look->remix();
        // The sum is done in double and narrowed once at the end, so the stored float can be
        // compared exactly.
        EXPECT_EQ(look->floatAt(1), static_cast<float>(5000.0 - 94 * 0.01));
        EXPECT_FLOAT_EQ(look->floatAt(1), 4999.06f);
        const auto same = makeLook(c, c.registryVersion);
        same->variables[1]->floatData()->value = 4999.06f;
        EXPECT_TRUE(identical(rendered(*look, picture), rendered(*same, picture)));
        // 100 is the slider's end: a clamped 4999.06 would render the same as this.
        same->variables[1]->floatData()->value = 100.0f;
        EXPECT_FALSE(identical(rendered(*look, picture), rendered(*same, picture)));
    }
}

TEST(ImageModStyleTest, LooksWithOneRecipeIgnoreTheVersion)
{
    const FloatImage floats = filtertest::picture<FloatImage>(3, 24, 16);
    const ByteImage bytes = filtertest::picture<ByteImage>(3, 24, 16);
    for (const LookCase& c : kLookCases) {
        const std::string id = c.id;
        if (id != "Lolo" && id != "Colorcross" && id != "Wedding" && id != "Plastic" && id != "Hipster" &&
            id != "Saloon")
            continue;
        SCOPED_TRACE(id);
        const auto first = makeLook(c, 1);
        first->variables[0]->floatData()->value = 0.8f;
        first->variables[1]->floatData()->value = 37.0f;
        for (const int version : {2, 99}) {
            const auto other = makeLook(c, version);
            other->copySettingsFrom(*first);
            // Copying the settings also brings over version 1, so the version has to be set again
            // afterwards. In the other order both looks would be version 1 and the comparison
            // would show nothing.
            other->setVersion(version);
            EXPECT_TRUE(identical(rendered(*other, floats), rendered(*first, floats))) << version;
            EXPECT_TRUE(identical(rendered(*other, bytes), rendered(*first, bytes))) << version;
        }
    }
}

TEST(ImageModStyleTest, OnlyTheBlurringVersionReadsAMargin)
{
    // 1958 version 2 at Variation 0: r = 21.057974, 4000 x r^2 x 3e-6 = 5.32, so 6.
    const float r = static_cast<float>(std::cos(static_cast<float>(0.0f + 0.0f + 607.92) * 0.09525309133691824) * 5 + 20);
    EXPECT_FLOAT_EQ(r, 21.057974f);
    for (const int version : kTriedVersions)
        EXPECT_EQ(ImageMod1958(version).pixelMargin(4000, 3000, 1.0f), version == 2 ? 6 : 0) << version;
    ImageMod1958 odd(2);
    odd.variables[1]->floatData()->value = std::nanf("");
    // A NaN radius must end as margin 0, because converting NaN to an integer is undefined in C++.
    EXPECT_EQ(odd.pixelMargin(4000, 3000, 1.0f), 0);
    // The looks whose version 2 blurs are 1958, Instant, Italiano and Helga.
    for (const LookCase& c : kLookCases) {
        const std::string id = c.id;
        // These four are passed over as their margin may be above 0 here; 1958 is checked above
        // and Instant in the next test.
        if (id != "1958" && id != "Instant" && id != "Italiano" && id != "Helga") {
            EXPECT_EQ(makeLook(c, 2)->pixelMargin(4000, 3000, 1.0f), 0) << c.id;
        }
    }
}

TEST(ImageModStyleTest, InstantsMarginGrowsWithAmount)
{
    struct Case
    {
        int version;
        float amount;
        int margin;
    };
    // 4000 x 1 x 0.001875 = 7.5, rounded up; 4000 x 0.25 x 0.001875 = 1.875.
    for (const Case c : {Case{2, 1.0f, 8}, Case{2, 0.5f, 2}, Case{2, 0.0f, 0}, Case{2, std::nanf(""), 0},
                         Case{1, 1.0f, 0}, Case{3, 1.0f, 0}}) {
        ImageModInstant look(c.version);
        look.variables[0]->floatData()->value = c.amount;
        EXPECT_EQ(look.pixelMargin(4000, 3000, 1.0f), c.margin) << c.version << ", " << c.amount;
    }
}

TEST(ImageModStyleTest, MatteVersionsAndItsGrainAtVariationZero)
{
    // Version 4 at Variation 0: d = 600, the grain's offset fmodf(60000, 10000) = 0 and
    // its amount max(cos(600 x 0.081...) x 30, 0) = 0, so only the two curves act.
    const float d = 0.0f + 0.0f + 600.0f;
    EXPECT_EQ(std::fmod(d * 100.0f, 10000.0f), 0.0f);
    // The cosine is negative here, so the maximum with 0 removes the grain completely and the
    // result can be compared without any noise.
    EXPECT_LT(std::cos(d * 0.08105308810215502), 0.0);
    const FloatImage floats = filtertest::picture<FloatImage>(3, 24, 16);
    ImageModMatteLegacy current(4);
    current.variables[0]->floatData()->value = 0.8f;
    FloatImage curvesOnly = floats;
    // Each curve's strength follows its own cosine between 0.5 and 1, times Amount: about 0.635
    // here and 0.575 for the next one. The second curve works on the first one's output, so their
    // order matters, and the casts to float are placed so that the comparison can be exact.
    ImageModLuminanceCurve(float(std::cos(d * 0.033740705144660564) * 0.25 + 0.75) * 0.8f,
                           Curve(GrowString("0.000000 0.000000 0.241304 0.000000 0.491304 0.439130 1.000000 1.000000")))
        .processFloat(curvesOnly, nullptr);
    ImageModRGBCombinedCurve(float(std::cos(d * 0.06000441866188032) * 0.25 + 0.75) * 0.8f,
                             Curve(GrowString("0.000000 0.286956 0.600000 0.597826 1.000000 1.000000")))
        .processFloat(curvesOnly, nullptr);
    EXPECT_TRUE(identical(rendered(current, floats), curvesOnly));

    // The older recipe serves versions 1, 2, 3 and all others, with grain 1, 3, 4 and 1.
    const auto at = [&](int version) {
        ImageModMatteLegacy look(version);
        look.variables[0]->floatData()->value = 0.8f;
        look.variables[1]->floatData()->value = 37.0f;
        return rendered(look, floats);
    };
    // 99 and 0 are versions without a recipe of their own and must land on the one for version 1.
    EXPECT_TRUE(identical(at(1), at(99)));
    EXPECT_TRUE(identical(at(1), at(0)));
    EXPECT_FALSE(identical(at(2), at(1)));
    EXPECT_FALSE(identical(at(3), at(1))); // grain 3 and 4 are the same grain
}

TEST(ImageModStyleTest, HipstersGrainIsTheSameInEveryFrame)
{
    const FloatImage floats = filtertest::picture<FloatImage>(3, 24, 16);
    FilterRenderContext first;
    FilterRenderContext tenth;
    tenth.frame = 9;
    ImageModHipster look;
    look.variables[0]->floatData()->value = 0.8f;
    // Only the frame differs between the two contexts, so equal renders mean the grain does not
    // follow it. Rendering with no context at all has to give the same picture.
    EXPECT_TRUE(identical(rendered(look, floats, &first), rendered(look, floats, &tenth)));
    EXPECT_TRUE(identical(rendered(look, floats, &first), rendered(look, floats)));
    // Grain of its own moves with the frame.
    ImageModNoise grain(20.0f, 50.0f, 0.0f);
    grain.setVersion(1);
    // This is the counterpart: a noise filter that does follow the frame shows that the two
    // contexts really can produce different pictures.
    EXPECT_FALSE(identical(rendered(grain, floats, &first), rendered(grain, floats, &tenth)));
}

} // namespace
