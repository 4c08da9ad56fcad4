/*
 * Checks the film looks against a fixed table of ids and versions, first as createStyleImageMods
 * builds them and then as a filter registry lays them out. Looks are compared by position, so
 * adding or moving one means changing the id and version tables together. The second test also
 * reads a stored document with the registry's prototypes and compares its rendering with that of a
 * look built by hand.
 */
#include "filters/looks/stylelist.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "lookcases.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Deletes the filters in its list on scope exit, which also covers a test that an ASSERT leaves
// early.
struct Owned
{
    GrowArray<ImageMod*> list;
    ~Owned()
    {
        for (ImageMod* filter : list)
            delete filter;
    }
};

const char* const kLookIds[] = {"1958",     "1962", "1974",   "1983",     "Autochrome", "Colorcross",
                                "Helga",    "Instant", "Italiano", "Lolo",   "Magazine",   "Matte",
                                "Mono",     "Poolside", "Silver", "Skater", "Wedding"};
// Runs parallel to kLookIds: "1962" at index 1 has version 4.
const int kLookVersions[] = {2, 4, 3, 3, 3, 2, 2, 2, 2, 1, 3, 4, 2, 2, 2, 3, 1};

void expectTheSeventeenLooks(const GrowArray<ImageMod*>& looks)
{
    // The loop runs to looks.count, so a longer list would read past the 17 table entries. ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(looks.count, 17);
    for (int i = 0; i < looks.count; ++i) {
        SCOPED_TRACE(kLookIds[i]);
        EXPECT_STREQ(looks[i]->name.c_str(), kLookIds[i]);
        EXPECT_EQ(std::string(looks[i]->title().c_str()), std::string(kLookIds[i]) + " Camera");
        EXPECT_EQ(looks[i]->version, kLookVersions[i]);
        EXPECT_EQ(looks[i]->kind(), kKindFilmLook);
        EXPECT_EQ(looks[i]->floatAt(0), 1.0f);
        EXPECT_EQ(looks[i]->floatAt(1), 0.0f);
    }
}

TEST(StyleListTest, SeventeenLooksAndThreeLegacyOnes)
{
    Owned looks;
    createStyleImageMods(looks.list, nullptr);
    expectTheSeventeenLooks(looks.list);

    Owned again;
    Owned legacy;
    legacy.list.append(new ImageModWedding()); // already there: the looks come after it
    // Given a second list, the call appends the legacy looks there and still fills the first with
    // the same seventeen.
    createStyleImageMods(again.list, &legacy.list);
    expectTheSeventeenLooks(again.list);
    ASSERT_EQ(legacy.list.count, 4);
    const char* const legacyIds[] = {"Wedding", "Hipster", "Plastic", "Saloon"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(legacy.list[i]->name.c_str(), legacyIds[i]);
        EXPECT_EQ(legacy.list[i]->version, 1);
    }
}

TEST(StyleListTest, DocumentsFindEveryLookInTheRegistry)
{
    FilterRegistry registry;
    const RegistryLayout layout = fillFilterRegistry(registry);
    EXPECT_EQ(layout.count[kSectionFilmLooks], 17);
    EXPECT_EQ(layout.count[kSectionLegacyLooks], 3);
    // Kept in a plain list and not in Owned, so the test does not delete the registry's
    // prototypes.
    const GrowArray<ImageMod*> prototypes = registry.prototypes();
    EXPECT_STREQ(prototypes[layout.start[kSectionFilmLooks]]->name.c_str(), "1958");
    EXPECT_STREQ(prototypes[layout.start[kSectionLegacyLooks] + 2]->name.c_str(), "Saloon");
    for (int section : {kSectionFilmLooks, kSectionLegacyLooks})
        for (int i = 0; i < layout.count[section]; ++i)
            EXPECT_FALSE(prototypes[layout.start[section] + i]->fromCatalogue);
    for (const lookstest::LookCase& c : lookstest::kLookCases)
        EXPECT_NE(registry.find(GrowString(c.id)), nullptr) << c.id;

    // A legacy look stored at a version it never had renders its one recipe.
    const std::string doc = "<filter version=\"4\">\n"
                            "  <mod name=\"Saloon\" version=\"7\" enabled=\"1\">\n"
                            "    <var name=\"Amount\" type=\"float\">0.800000</var>\n"
                            "    <var name=\"Variation\" type=\"float\">37.000000</var>\n"
                            "  </mod>\n"
                            "</filter>\n";
    int status = -1;
    Owned read;
    read.list = readFilterDocumentText(doc.data(), doc.size(), prototypes, &status);
    EXPECT_EQ(status, kDocumentRead);
    ASSERT_EQ(read.list.count, 1);
    EXPECT_STREQ(read.list[0]->name.c_str(), "Saloon");
    // The version stored in the document wins over the 1 that the list test finds for Saloon.
    EXPECT_EQ(read.list[0]->version, 7);
    const FloatImage picture = filtertest::picture<FloatImage>(3, 24, 16);
    const auto first = lookstest::makeLook("Saloon", 1, 0.8f, 37.0f);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(*read.list[0], picture),
                                      filtertest::rendered(*first, picture)));
    // Two pictures left untouched would also be identical, so this proves that the look really
    // rendered.
    EXPECT_FALSE(filtertest::identical(filtertest::rendered(*read.list[0], picture), picture));
}

} // namespace
