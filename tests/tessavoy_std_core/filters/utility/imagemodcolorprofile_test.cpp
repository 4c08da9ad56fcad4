#include "filters/utility/imagemodcolorprofile.h"

#include <gtest/gtest.h>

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
    filter.variableChanged(0);
    EXPECT_EQ(filter.manager->profileKind, kColorSpaceCustom) << "the custom manager stays";

    ImageModColorProfile built(kColorSpaceCustom, bytes);
    ASSERT_NE(built.manager, nullptr);
    EXPECT_EQ(built.manager->imageProfile, bytes);

    choose(filter, 2);
    filter.setCustomProfile({});
    EXPECT_EQ(filter.profileVariable->choiceText(), GrowString("None"));
    EXPECT_EQ(filter.manager, nullptr);
    ImageModColorProfile empty(kColorSpaceCustom, {});
    EXPECT_EQ(empty.profileVariable->choiceText(), GrowString("None"));
    EXPECT_EQ(empty.manager, nullptr);
}

} // namespace
