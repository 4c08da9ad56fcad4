/*
 * Tests the filter that holds a colour manager for a chosen profile and converts float images
 * through it for display. A selection goes into the profile variable, variableChanged then
 * replaces the manager, and transformForDisplay reads whichever manager is held at that moment.
 * Managers are shared between a filter and its clones, so a change has to install a new object and
 * leave the old one as it was. The display test computes its expected pixels with the manager's
 * own 8-bit transform, so it pins the clamping, rounding and channel handling around that
 * transform.
 */
#include "filters/utility/imagemodcolorprofile.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

void choose(ImageModColorProfile& filter, int index)
{
    filter.profileVariable->ensureChoice()->selectedIndex = index;
    filter.variableChanged(0);
}

TEST(ImageModColorProfileTest, NewFilterHoldsNoManager)
{
    ImageModColorProfile filter;
    EXPECT_EQ(filter.name, GrowString("Color Space"));
    EXPECT_EQ(filter.stage(), kStageOutput);
    ASSERT_EQ(filter.tags.count, 1);
    EXPECT_EQ(filter.tags[0], kTagColorProfile);
    EXPECT_EQ(filter.profileVariable->choiceText(), GrowString("None"));
    EXPECT_EQ(filter.manager, nullptr);
    EXPECT_EQ(filter.getProfileBytes(), nullptr);
}

TEST(ImageModColorProfileTest, EachEntryMakesAManagerOfItsId)
{
    struct Case {
        int index;
        const char* entry;
        int id;
    };
    ImageModColorProfile filter;
    // One filter goes through all the entries, so each choice also has to replace the manager left
    // by the one before.
    for (const Case c : {Case{1, "Display", kColorSpaceDisplay}, Case{2, "sRGB", kColorSpaceSrgb},
                         Case{3, "Adobe RGB", kColorSpaceAdobeRgb}, Case{4, "Rec. 709", kColorSpaceRec709}}) {
        choose(filter, c.index);
        EXPECT_EQ(filter.profileVariable->choiceText(), GrowString(c.entry));
        ASSERT_NE(filter.manager, nullptr) << c.entry;
        EXPECT_EQ(filter.manager->profileKind, c.id);
        EXPECT_EQ(filter.manager->imageProfile, getColorSpaceIccProfile(c.id)) << c.entry;
    }
    choose(filter, 2);
    ASSERT_NE(filter.getProfileBytes(), nullptr);
    EXPECT_EQ(*filter.getProfileBytes(), getSrgbIccProfile());
    choose(filter, 0);
    EXPECT_EQ(filter.manager, nullptr);

    // Given an id, the constructor selects the entry and builds the manager by itself; no
    // variableChanged call is needed.
    ImageModColorProfile adobe(kColorSpaceAdobeRgb);
    EXPECT_EQ(adobe.profileVariable->choiceText(), GrowString("Adobe RGB"));
    ASSERT_NE(adobe.manager, nullptr);
    EXPECT_EQ(adobe.manager->profileKind, kColorSpaceAdobeRgb);
}

TEST(ImageModColorProfileTest, CloneMadeBeforeAChangeKeepsTheOldManager)
{
    ImageModColorProfile filter;
    choose(filter, 2);
    std::unique_ptr<ImageMod> copy(filter.clone());
    copy->copySettingsFrom(filter);
    auto* clone = static_cast<ImageModColorProfile*>(copy.get());
    // Holding this reference keeps the first manager alive, so a new one cannot land at the same
    // address and make the later EXPECT_NE meaningless.
    const std::shared_ptr<TSColorManager> old = filter.manager;
    EXPECT_EQ(clone->manager, old) << "render clones share the manager";

    choose(filter, 3);
    EXPECT_EQ(clone->manager, old);
    EXPECT_EQ(clone->manager->profileKind, kColorSpaceSrgb);
    EXPECT_NE(filter.manager, old);
    EXPECT_EQ(filter.manager->profileKind, kColorSpaceAdobeRgb);
}

TEST(ImageModColorProfileTest, CustomProfiles)
{
    const std::vector<uint8_t> bytes = getAdobeRgbIccProfile();
    ImageModColorProfile filter;
    filter.setCustomProfile(bytes);
    ASSERT_NE(filter.manager, nullptr);
    EXPECT_EQ(filter.manager->profileKind, kColorSpaceCustom);
    EXPECT_EQ(filter.manager->imageProfile, bytes);
    EXPECT_EQ(filter.profileVariable->choiceData()->selectedIndex, 5) << "the custom position";
    // Position 5 lies after the named entries 0 to 4. Reporting a change while it is selected must
    // keep the manager made from the caller's bytes.
    filter.variableChanged(0);
    EXPECT_EQ(filter.manager->profileKind, kColorSpaceCustom) << "the custom manager stays";

    ImageModColorProfile built(kColorSpaceCustom, bytes);
    ASSERT_NE(built.manager, nullptr);
    EXPECT_EQ(built.manager->imageProfile, bytes);

    // Selecting sRGB first gives the filter a manager to lose, so the null check below shows that
    // empty bytes really clear it.
    choose(filter, 2);
    filter.setCustomProfile({});
    EXPECT_EQ(filter.profileVariable->choiceText(), GrowString("None"));
    EXPECT_EQ(filter.manager, nullptr);
    ImageModColorProfile empty(kColorSpaceCustom, {});
    EXPECT_EQ(empty.profileVariable->choiceText(), GrowString("None"));
    EXPECT_EQ(empty.manager, nullptr);
}

// Rows of four-channel pixels, over-exposed, negative, NaN and fractional samples among
// them, with an alpha that must survive.
FloatImage displaySamples()
{
    FloatImage image(3, 40, 4);
    const float colours[3][3] = {{300.0f, -4.0f, std::numeric_limits<float>::quiet_NaN()},
                                 {128.7f, 64.2f, 200.9f},
                                 {10.5f, 250.0f, 90.1f}};
    // Odd rows are one higher in every colour, 128.7 becoming 129.7 for example, so a row
    // converted from its neighbour's data would be noticed.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < 3; ++x) {
            float* p = image.row(y) + x * 4;
            for (int k = 0; k < 3; ++k)
                p[k] = colours[x][k] + static_cast<float>(y % 2);
            p[3] = 77.3f;
        }
    return image;
}

TEST(ImageModColorProfileTest, TransformForDisplay)
{
    const FloatImage original = displaySamples();

    // No manager, or the display's own profile: nothing changes, fractions included.
    for (const int id : {kColorSpaceNone, kColorSpaceDisplay}) {
        ImageModColorProfile filter(id);
        FloatImage image = original;
        filter.transformForDisplay(image);
        // NaN compares unequal even to itself, so a NaN sample counts as unchanged when both sides
        // are NaN.
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            ASSERT_TRUE(image.buffer[i] == original.buffer[i] ||
                        (std::isnan(image.buffer[i]) && std::isnan(original.buffer[i])))
                << id << " sample " << i;
    }

    struct Case {
        const char* name;
        std::shared_ptr<TSColorManager> manager;
        bool converts;
    };
    // This manager has a kind but no profile bytes, so its ready flag stays false. The image is
    // then not converted, yet its colours are still cut to whole values from 0 to 255.
    auto notReady = std::make_shared<TSColorManager>();
    notReady->profileKind = kColorSpaceSrgb;
    const std::vector<uint8_t> adobe = getAdobeRgbIccProfile();
    const Case cases[] = {
        {"Adobe RGB", ImageModColorProfile(kColorSpaceAdobeRgb).manager, true},
        {"Rec. 709", ImageModColorProfile(kColorSpaceRec709).manager, true},
        {"sRGB", ImageModColorProfile(kColorSpaceSrgb).manager, true},
        {"custom", std::make_shared<TSColorManager>(adobe.data(), adobe.size()), true},
        {"not ready", notReady, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.manager->ready, c.converts);
        ImageModColorProfile filter;
        filter.manager = c.manager;
        FloatImage image = original;
        filter.transformForDisplay(image);
        for (int y = 0; y < image.height; ++y) {
            uint8_t bytes[9];
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < 3; ++k) {
                    const float v = original.row(y)[x * 4 + k];
                    // The negated test sends NaN to 0 together with zero and negatives; written as
                    // v <= 0 it would let NaN reach the cast, which is undefined. Everything else
                    // loses its fraction, so 128.7 becomes 128, and 300 becomes 255.
                    bytes[x * 3 + k] = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v);
                }
            // The count is in pixels, not bytes: three pixels of three bytes, converted in place.
            // Alpha is not part of this buffer and is compared separately.
            if (c.converts)
                cmsDoTransform(c.manager->forward8, bytes, bytes, 3);
            for (int x = 0; x < 3; ++x) {
                const float* p = image.row(y) + x * 4;
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(p[k], static_cast<float>(bytes[x * 3 + k])) << x << "," << y << " " << k;
                ASSERT_EQ(p[3], 77.3f) << "alpha is left alone";
            }
        }
        // These literal results do not depend on the expected bytes computed above, so a mistake
        // shared by both calculations would still show.
        if (!c.converts) {
            EXPECT_EQ(image.row(0)[0], 255.0f) << "300 saturates";
            EXPECT_EQ(image.row(0)[1], 0.0f) << "-4 saturates";
            EXPECT_EQ(image.row(0)[2], 0.0f) << "NaN gives 0";
        }
    }
    // The conversion changes colours at all: Adobe RGB's green is not sRGB's.
    ImageModColorProfile filter(kColorSpaceAdobeRgb);
    FloatImage image = original;
    filter.transformForDisplay(image);
    // Sample 4 + 1 is the green of the second pixel. Its 64.2 would be exactly 64 after truncation
    // alone, so any other value proves that the profile conversion took part.
    EXPECT_NE(image.row(0)[4 + 1], 64.0f);

    // A grey image has no colour to convert.
    FloatImage grey(2, 2, 1);
    grey.buffer[0] = 300.0f;
    filter.transformForDisplay(grey);
    // The value 300 also shows that a one-channel image is not even clamped to 255.
    EXPECT_EQ(grey.buffer[0], 300.0f);
}

} // namespace
