/*
 * Checks the filter catalogue against a handwritten table of lists, positions and class names,
 * then follows the same filters into the places that use them. The catalogue rows make single
 * filters, the list builders put those in position order, and the registry takes the lists section
 * by section. The last tests write the registry to a document, read it back, and read every preset
 * in the source folder with the registry as prototypes. Each test after the first leans on the one
 * before: positions give list order, and list order gives registry order.
 */
#include "filters/engine/filtercatalogue.h"

#include "filters/engine/filterdocument.h"
#include "testfilters.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace {

struct Entry
{
    FilterList list;
    // Counts from 1 within its own list, while the built lists are indexed from 0.
    int position;
    const char* className;
};

// Every class of the catalogue, where the side panel and the old documents expect it.
const Entry kDesigned[] = {
    {kListBasics, 1, "ImageModAutoEnhance"},
    {kListBasics, 2, "ImageModExposure"},
    {kListBasics, 3, "ImageModContrast"},
    {kListBasics, 4, "ImageModSaturation"},
    {kListBasics, 5, "ImageModWhitePoint"},
    {kListBasics, 6, "ImageModColorTemperature"},
    {kListBasics, 7, "ImageModMultiTool"},
    {kListLight, 1, "ImageModToneCurve"},
    {kListLight, 2, "ImageModExposureCurve"},
    {kListLight, 3, "ImageModAdvancedContrast"},
    {kListLight, 4, "ImageModShadowsMidsHighs"},
    {kListLight, 5, "ImageModDynamics"},
    {kListLight, 6, "ImageModBrightness"},
    {kListLight, 7, "ImageModMatte"},
    {kListColor, 1, "ImageModColorizeNoCurve"},
    {kListColor, 2, "ImageModColorizeCurve"},
    {kListColor, 3, "ImageModRGBCurves"},
    {kListColor, 4, "ImageModColorWheels"},
    {kListColor, 5, "ImageModComponentCurve"},
    {kListColor, 6, "ImageModHueShift"},
    {kListColor, 7, "ImageModHueBrightness"},
    {kListColor, 8, "ImageModSaturationCurve"},
    {kListColor, 9, "ImageModSplitTone"},
    {kListColor, 10, "ImageModColorBalance"},
    {kListColor, 11, "ImageModChannelMixer"},
    {kListColor, 12, "ImageModFilteredBW"},
    {kListPhotographic, 1, "ImageModVignette"},
    {kListPhotographic, 2, "ImageModGrainFast"},
    {kListPhotographic, 3, "ImageModSharpen"},
    {kListPhotographic, 4, "ImageModBlur"},
    {kListPhotographic, 5, "ImageModRadialBlur"},
    {kListPhotographic, 6, "ImageModLightleak"},
    {kListPhotographic, 7, "ImageModLensFlare"},
    {kListPhotographic, 8, "ImageModBokeh"},
    {kListPhotographic, 9, "ImageModOverlayImage"},
    {kListSelectors, 1, "ImageModSpotSelector"},
    {kListSelectors, 2, "ImageModGradientSelector"},
    {kListSelectors, 3, "ImageModImageSelector"},
    {kListSelectors, 4, "ImageModHueSelector"},
    {kListSelectors, 5, "ImageModHSVSelector"},
    {kListSelectors, 6, "ImageModLuminanceSelector"},
    {kListUtility, 1, "ImageModTextOverlay"},
    {kListUtility, 2, "ImageModWatermark"},
    {kListUtility, 3, "ImageModStuckPixel"},
    {kListUtility, 4, "ImageModLUT3D"},
    {kListUtility, 5, "ImageModAspectRatio"},
    {kListUtility, 6, "ImageModExactSize"},
    {kListUtility, 7, "ImageModConstrainSize"},
    {kListUtility, 8, "ImageModColorProfile"},
    {kListUtility, 9, "ImageModNotes"},
    {kListHidden, 1, "ImageModLuminanceContrast"},
    {kListHidden, 2, "ImageModShadows"},
    {kListHidden, 3, "ImageModHighlights"},
    {kListHidden, 4, "ImageModCrop"},
    {kListHidden, 5, "ImageModRGBCombinedCurve"},
    {kListHidden, 6, "ImageModLuminanceCurve"},
    {kListHidden, 7, "ImageModNoise"},
    {kListHidden, 8, "ImageModSelectiveColor"},
    {kListHidden, 9, "ImageModColorCorrector"},
    {kListHidden, 10, "ImageModWhiteBalance"},
    {kListHidden, 11, "ImageModGammaLegacy"},
    {kListHidden, 12, "ImageModTint"},
    {kListHidden, 13, "ImageModColorize"},
    {kListHidden, 14, "ImageModColorFilter"},
    {kListHidden, 15, "ImageModDye"},
    {kListHidden, 16, "ImageModRGBSwap"},
    {kListHidden, 17, "ImageModDiscolor"},
    {kListHidden, 18, "ImageModContrastAndSaturation"},
    {kListHidden, 19, "ImageModChannelMixerGreyscale"},
    {kListHidden, 20, "ImageModLabCurves"},
};

// Indexed by the FilterList value, so the order here has to follow that enum. A swapped pair would
// show up as differing ids when the result is compared with buildFilterList for the same value.
GrowArray<ImageMod*> (*const kBuilders[kFilterListCount])() = {
    buildBasicsFilterList,
    buildLightFilterList,
    buildColorFilterList,
    buildPhotographicFilterList,
    buildSelectorsFilterList,
    buildUtilityFilterList,
    buildHiddenFilterList,
};

// The pointers are added as they are, without cloning, so pass each builder's or reader's result
// through here once.
OwnedFilterList owned(const GrowArray<ImageMod*>& filters)
{
    OwnedFilterList list;
    for (ImageMod* filter : filters)
        list.add(filter);
    return list;
}

TEST(FilterCatalogue, RowsStandWhereTheListsExpectThem)
{
    std::set<std::tuple<int, int, std::string>> designed;
    for (const Entry& e : kDesigned)
        designed.insert({e.list, e.position, e.className});
    // A set drops repeats, so reaching 70 proves that no row of the table was entered twice.
    ASSERT_EQ(designed.size(), 70u);

    std::set<std::pair<int, int>> places;
    std::set<std::string> classes;
    std::set<std::string> ids;
    for (const CatalogueRow& row : catalogueRows()) {
        // The whole triple is looked up: a known class at the wrong position fails just like an
        // unknown class.
        EXPECT_EQ(designed.count({row.list, row.position, row.className}), 1u)
            << row.className << " at " << row.list << "/" << row.position;
        EXPECT_TRUE(places.insert({row.list, row.position}).second) << row.className;
        EXPECT_TRUE(classes.insert(row.className).second) << row.className;
        std::unique_ptr<ImageMod> filter(row.make());
        EXPECT_TRUE(ids.insert(filter->name.c_str()).second) << row.className << " shares its id";
    }
    // An upper bound, not an equality: a table entry that has no catalogue row yet does not fail
    // the test, while a row outside the table does.
    EXPECT_LE(catalogueRows().size(), 70u);
}

TEST(FilterCatalogue, ListsAreFreshFiltersInPositionOrder)
{
    for (int list = 0; list < kFilterListCount; ++list) {
        // The map sorts by position, so the rows may come in any order and gaps close up:
        // positions 1, 2 and 4 are expected at indexes 0, 1 and 2.
        std::map<int, std::string> expectedIds; // by position
        for (const CatalogueRow& row : catalogueRows()) {
            if (row.list == list) {
                std::unique_ptr<ImageMod> filter(row.make());
                expectedIds[row.position] = filter->name.c_str();
            }
        }
        const OwnedFilterList first = owned(kBuilders[list]());
        const OwnedFilterList second = owned(buildFilterList(static_cast<FilterList>(list)));
        // The loop below indexes both lists by the size of the map, so a mismatch has to end the
        // test here.
        ASSERT_EQ(first.list.count, static_cast<int>(expectedIds.size())) << list;
        ASSERT_EQ(second.list.count, first.list.count) << list;
        int i = 0;
        for (const auto& [position, id] : expectedIds) {
            ImageMod* a = first.list[i];
            ImageMod* b = second.list[i];
            EXPECT_STREQ(a->name.c_str(), id.c_str()) << "position " << position;
            // Two builds must not share objects, since every caller gets filters of its own.
            EXPECT_NE(a, b);
            EXPECT_TRUE(a->equals(*b)) << id;
            EXPECT_FALSE(a->fromCatalogue);
            std::unique_ptr<ImageMod> copy(a->clone());
            // A clone may start from default settings, as EveryKindFilter's does, so the settings
            // are copied over before comparing.
            copy->copySettingsFrom(*a);
            EXPECT_TRUE(copy->equals(*a)) << id;
            ++i;
        }
    }
}

TEST(FilterCatalogue, RegistryHoldsEverySectionInOrder)
{
    FilterRegistry registry;
    // One filter is in place beforehand, so the first section has to start at 1. A layout that
    // assumed an empty registry would report 0 and fail.
    registry.add(new OffsetFilter(1.0f, "Already There"));
    const RegistryLayout layout = fillFilterRegistry(registry);
    const GrowArray<ImageMod*> prototypes = registry.prototypes();

    int next = 1;
    for (int section = 0; section < kRegistrySectionCount; ++section) {
        // Each section starts where the previous one ended, which rules out both gaps and
        // overlaps. With counts 7 and 7, for example, the starts are 1, 8 and 15.
        EXPECT_EQ(layout.start[section], next) << section;
        next += layout.count[section];
    }
    EXPECT_EQ(next, registry.count());
    for (int list = 0; list < kFilterListCount; ++list) {
        // Relies on the list sections following kSectionBasics in the order of the FilterList
        // values.
        const int section = kSectionBasics + list;
        const OwnedFilterList built = owned(kBuilders[list]());
        ASSERT_EQ(layout.count[section], built.list.count) << section;
        for (int i = 0; i < built.list.count; ++i) {
            const ImageMod* prototype = prototypes[layout.start[section] + i];
            EXPECT_TRUE(prototype->equals(*built.list[i]));
            // The fresh lists have this flag off, so it is filling the registry that sets it, and
            // hidden filters are left out.
            EXPECT_EQ(prototype->fromCatalogue, list != kListHidden) << prototype->name.c_str();
            // Getting the same pointer back shows that no earlier prototype has taken the name.
            EXPECT_EQ(registry.find(prototype->name), prototype) << prototype->name.c_str();
        }
    }
}

TEST(FilterCatalogue, TheProgramsRegistryIsFilledOnce)
{
    const RegistryLayout& layout = programFilterRegistryLayout();
    const int count = filterRegistry().count();
    EXPECT_GT(layout.count[kSectionBasics], 0);
    // The same address and an unchanged count show that a second call hands back the first layout
    // and adds no filters again.
    EXPECT_EQ(&programFilterRegistryLayout(), &layout);
    EXPECT_EQ(filterRegistry().count(), count);
}

class CatalogueDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // folder.
        ASSERT_FALSE(temp.path.empty());
        fillFilterRegistry(registry);
    }

    GrowArray<ImageMod*> read(const std::string& path, int* status)
    {
        return readFilterDocument(path.c_str(), registry.prototypes(), status);
    }

    testsupport::TempFolder temp;
    // GoogleTest builds a new fixture for each test, so each one starts with a registry filled
    // exactly once.
    FilterRegistry registry;
};

TEST_F(CatalogueDocumentTest, EveryRegisteredIdReadsBack)
{
    ASSERT_TRUE(writeFilterDocument(registry.prototypes(), temp.file("all.tlf").c_str()));
    // The reader has to overwrite this; -1 would fail the comparison.
    int status = -1;
    const OwnedFilterList all = owned(read(temp.file("all.tlf"), &status));
    EXPECT_EQ(status, kDocumentRead);
    ASSERT_EQ(all.list.count, registry.count());
    for (int i = 0; i < all.list.count; ++i)
        EXPECT_TRUE(all.list[i]->equals(*registry.prototypes()[i])) << all.list[i]->name.c_str();

    // One known and one unknown name: the known filter is still returned, and the status reports
    // the loss.
    testsupport::writeFile(temp.file("unknown.tlf"),
        "<filter version=\"4\"><mod name=\"Exposure\"></mod><mod name=\"No Such Filter\"></mod></filter>");
    const OwnedFilterList partial = owned(read(temp.file("unknown.tlf"), &status));
    EXPECT_EQ(status, kDocumentIncomplete);
    EXPECT_EQ(partial.list.count, 1);
}

TEST_F(CatalogueDocumentTest, EveryDefaultPresetReads)
{
    int documents = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TL_PREFS_SOURCE)) {
        if (!entry.is_regular_file())
            continue;
        int status = -1;
        const OwnedFilterList filters = owned(read(entry.path().string(), &status));
        EXPECT_EQ(status, kDocumentRead) << entry.path();
        EXPECT_GT(filters.list.count, 0) << entry.path();
        ++documents;
    }
    // A folder without files would pass the loop without checking anything, so a minimum number of
    // documents is required.
    EXPECT_GE(documents, 3);
}

} // namespace
