/*
 * Checks the resources built into the program: the fonts and the family they are matched to, the
 * words the credits must contain, and the default presets as the presets tab shows them. The
 * presets test unpacks the bundle into a temporary folder and fills a panel from it, so it covers
 * the installing and the section building together.
 */
#include "bundledfonts.h"
#include "presetlists.h"
#include "tstoolpanel.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodcompound.h"
#include "utilities/filterarchive.h"

#include "tessavoy_std_core/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResourcesTest, BundledFontsAreVeraSans)
{
    for (const char* path : {":/fonts/Vera.ttf", ":/fonts/VeraBd.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(path);
        // addApplicationFont() returns -1 for a font it can't load.
        ASSERT_GE(id, 0) << path;
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Bitstream Vera Sans"}) << path;
        // Taken out again so the checks below don't rest on this extra registration.
        QFontDatabase::removeApplicationFont(id);
    }
    // QFontInfo reports the font really matched, where QFont would repeat the family asked for.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Bitstream Vera Sans");
    EXPECT_TRUE(QFontInfo(QFont("Bitstream Vera Sans", 12, QFont::Bold)).bold());
    // The style sheets' Windows family falls back to Vera.
    EXPECT_EQ(QFontInfo(QFont("Segoe UI", 12)).family(), "Bitstream Vera Sans");
}

TEST(ResourcesTest, CreditsNameTheLicences)
{
    QFile credits(":/text/Credits.txt");
    ASSERT_TRUE(credits.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(credits.readAll());
    for (const char* words : {"GPL-2.0-or-later", "Exiv2", "x264", "FFmpeg", "Qt 5", "Bitstream Vera",
                              "Permission is hereby granted"})
        EXPECT_TRUE(text.contains(words)) << words;
}

TEST(ResourcesTest, DefaultPresetsFillTwentySectionsOfThePresetsTab)
{
    testsupport::TempFolder temp;
    const GrowString folder(temp.file("Presets/").c_str());
    ASSERT_TRUE(installFilterBundle(kDefaultPresetsResource, folder));
    FilterRegistry registry;
    fillFilterRegistry(registry);
    QWidget window;
    auto* panel = new TSToolPanel(&window);
    panel->addTab(kPresetsTab, "Presets");
    fillPresetsTab(*panel, folder, {}, registry.prototypes());

    const GrowArray<PresetSection> sections = panel->presetSections();
    ASSERT_EQ(sections.count, 23); // Starred, Session Presets, My Presets, then the defaults
    EXPECT_EQ(sections[2].filters.count, 1); // Custom Example
    int presets = 0;
    // Skips the three sections that don't come from the defaults' own folders, leaving twenty.
    for (int i = 3; i < sections.count; ++i) {
        const PresetSection& section = sections[i];
        SCOPED_TRACE(section.name.c_str());
        EXPECT_GE(section.filters.count, 12);
        EXPECT_LE(section.filters.count, 20);
        for (const ImageMod* preset : section.filters) {
            const auto* compound = dynamic_cast<const ImageModCompound*>(preset);
            // Stops before a failed cast is dereferenced.
            ASSERT_NE(compound, nullptr);
            EXPECT_GT(compound->subFilters.count, 0) << preset->title().c_str();
        }
        presets += section.filters.count;
    }
    // The bounds above allow 240 to 400 presets, so the exact total notices a single one lost.
    EXPECT_EQ(presets, 319);
}

} // namespace
