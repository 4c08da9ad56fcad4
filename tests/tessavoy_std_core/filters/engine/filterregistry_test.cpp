/*
 * Checks that a registry finds filter prototypes by exact id, owns what it is given and can supply
 * the document reader. The first test passes one shared counter to its prototypes, so that
 * deletions by clear() and by the registry's destructor add up in a single number. The second uses
 * the program-wide registry, which outlives the test, and therefore empties it at the end.
 */
#include "filters/engine/filterregistry.h"

#include "filters/engine/filterdocument.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts its deletions, so that the registry's ownership shows.
class CountedFilter : public OffsetFilter
{
public:
    CountedFilter(float offset, const char* id, int* deleted)
        : OffsetFilter(offset, id)
        , deleted(deleted)
    { }
    ~CountedFilter() override { ++*deleted; }
    ImageMod* clone() const override { return new CountedFilter(0.0f, name.c_str(), deleted); }

private:
    int* deleted;
};

} // namespace

TEST(FilterRegistry, FindsTheLastPrototypeOfANameAndOwnsThem)
{
    int deleted = 0;
    {
        FilterRegistry registry;
        registry.add(new CountedFilter(1.0f, "Offset", &deleted));
        registry.add(new CountedFilter(2.0f, "Other", &deleted));
        // A null pointer is dropped without an entry: four calls to add() leave a count of 3.
        registry.add(nullptr);
        registry.add(new CountedFilter(3.0f, "Offset", &deleted));
        ASSERT_EQ(registry.count(), 3);
        ASSERT_NE(registry.find("Offset"), nullptr);
        EXPECT_EQ(registry.find("Offset")->floatAt(0), 3.0f);
        EXPECT_EQ(registry.find("Other")->floatAt(0), 2.0f);
        EXPECT_EQ(registry.find("offset"), nullptr); // ids are compared exactly
        EXPECT_EQ(registry.find(""), nullptr);

        // The list keeps the order of adding and both entries with the same id, so index 1 is
        // "Other" with 2.0.
        GrowArray<ImageMod*> list = registry.prototypes();
        ASSERT_EQ(list.count, 3);
        EXPECT_EQ(list[1]->floatAt(0), 2.0f);
        EXPECT_EQ(deleted, 0);
        registry.clear();
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(registry.count(), 0);
        // The registry can be filled again after clear(). This one is left for the destructor,
        // which takes the counter from 3 to 4.
        registry.add(new CountedFilter(4.0f, "Offset", &deleted));
    }
    EXPECT_EQ(deleted, 4);
}

TEST(FilterRegistry, ProgramRegistryFeedsTheDocumentReader)
{
    FilterRegistry& registry = filterRegistry();
    EXPECT_EQ(&registry, &filterRegistry());
    registry.add(new OffsetFilter(1.0f, "Registered Offset"));
    const std::string doc = "<filter version=\"4\"><mod name=\"Registered Offset\">"
                            "<var name=\"Offset\" type=\"float\">8</var></mod></filter>";
    int status = -1;
    GrowArray<ImageMod*> read = readFilterDocumentText(doc.data(), doc.size(), registry.prototypes(), &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(read.count, 1);
    EXPECT_EQ(read[0]->floatAt(0), 8.0f);
    EXPECT_EQ(registry.find("Registered Offset")->floatAt(0), 1.0f); // the prototype keeps its settings
    // Filters made by the reader belong to the caller, while the prototypes stay with the
    // registry.
    delete read[0];
    registry.clear();
}
