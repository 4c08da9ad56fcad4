/*
 * Checks how a compound runs its sub-filters as one and mixes the outcome with the incoming image
 * by its Amount, variable 0. The image passes through the sub-filters in list order; an enabled
 * selector weights the filter after it, and a mask from the outer context is multiplied in. The
 * helper filters write known values or record their calls, so expected samples can be worked out
 * by hand. Further tests cover copying, equality, queries and list edits, which reach into nested
 * compounds, and the free functions that flatten, search or partly clone such a tree.
 */
#include "filters/engine/imagemodbitmapselector.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/renderregion.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string text(const GrowString& s)
{
    return s.c_str();
}

void setAmount(ImageModCompound& c, float a)
{
    // Writes straight into the Float data, so variable 0 must still be a Float when this is
    // called.
    c.variableAt(0)->floatData()->value = a;
}

// A filter that writes a fixed pattern, so that a mix shows which sample came from where.
class PatternFilter : public ImageMod
{
public:
    // Counts byte and float runs together.
    int runs = 0;
    PatternFilter()
        : ImageMod("Pattern", "")
    { }
    ImageMod* clone() const override { return new PatternFilter(); }
    void processFloat(FloatImage& image, const FilterRenderContext*) override
    {
        ++runs;
        // The result depends only on the position, not on the input: sample 7 is 259 % 256 = 3.
        // The byte version writes the same numbers, so one expectation serves both formats.
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            image.buffer[i] = static_cast<float>((i * 37) % 256);
    }
    void processByte(ByteImage& image, const FilterRenderContext*) override
    {
        ++runs;
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            image.buffer[i] = static_cast<uint8_t>((i * 37) % 256);
    }
};

class BorderLike : public OffsetFilter
{
public:
    BorderLike()
        : OffsetFilter(0.0f, "Border")
    { }
    int kind() const override { return kKindBorder; }
    // Returns the filter itself, which lets a test see whether a compound passes on the answer of
    // a filter nested inside it.
    ImageMod* border() override { return this; }
};

TEST(Compound, AmountMixesWithTheImageAsItCameIn)
{
    ByteImage bytes(5, 3, 4);
    // The 60 samples run from 250 down to 250 - 59 * 3 = 73, so none wraps around in a byte.
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        bytes.buffer[i] = static_cast<uint8_t>(250 - i * 3);
    ByteImage before(bytes);
    ByteImage after(bytes);
    // Running the pattern on a separate copy gives the fully processed image, the second term of
    // the expected mix.
    PatternFilter().processByte(after, nullptr);

    ImageModCompound c("Compound Filter");
    c.subFilters.append(new PatternFilter());
    setAmount(c, 0.25f);
    c.processByte(bytes, nullptr);
    // The mix is cut off, not rounded. Sample 1 was 247 and becomes 37: 0.75 * 247 + 0.25 * 37 =
    // 194.5, stored as 194.
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i) // alpha included
        ASSERT_EQ(bytes.buffer[i], static_cast<int>(0.75f * before.buffer[i] + 0.25f * after.buffer[i])) << i;

    FloatImage floats(5, 3, 4);
    for (std::size_t i = 0; i < floats.sampleCount(); ++i)
        floats.buffer[i] = static_cast<float>(i) * 1.5f;
    FloatImage floatsBefore(floats);
    setAmount(c, 0.5f);
    // Floats keep the fraction: sample 1 goes from 1.5 to 0.5 * 1.5 + 0.5 * 37 = 19.25.
    c.processFloat(floats, nullptr);
    for (std::size_t i = 0; i < floats.sampleCount(); ++i)
        ASSERT_EQ(floats.buffer[i], 0.5f * floatsBefore.buffer[i] + 0.5f * static_cast<float>((i * 37) % 256)) << i;
}

TEST(Compound, AmountAtTheEndsRunsAllOrNothing)
{
    struct Case
    {
        const char* what;
        float amount;
        bool amountIsChoice;
        int runs;
    };
    const Case cases[] = {
        { "Amount 0", 0.0f, false, 0 },
        { "Amount of another kind", 1.0f, true, 0 },
        { "Amount 1", 1.0f, false, 1 },
    };
    for (const Case& c : cases) {
        ImageModCompound compound("Compound Filter");
        auto* sub = new PatternFilter();
        compound.subFilters.append(sub);
        // The amount has to be set first, while the variable is a Float; the next step may turn it
        // into a Choice.
        setAmount(compound, c.amount);
        // Once it is a Choice there is no Float to read, and the compound acts as if the Amount
        // were 0, although 1.0 was set before.
        if (c.amountIsChoice)
            compound.variableAt(0)->ensureChoice();
        ByteImage bytes(4, 2, 3);
        fillBytes(bytes, 200);
        compound.processByte(bytes, nullptr);
        FloatImage floats(4, 2, 3);
        fillFloat(floats, 200.0f);
        compound.processFloat(floats, nullptr);
        // Twice the count in the table, because the same sub-filter went through one byte pass and
        // one float pass.
        EXPECT_EQ(sub->runs, c.runs * 2) << c.what;
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i) {
            // If nothing ran, the fill value of 200 must come through untouched.
            const int expected = c.runs ? static_cast<int>((i * 37) % 256) : 200;
            ASSERT_EQ(bytes.buffer[i], expected) << c.what;
            ASSERT_EQ(floats.buffer[i], static_cast<float>(expected)) << c.what;
        }
    }
}

TEST(Compound, SubFiltersGetTheirSelectorsAndTheMaskAround)
{
    ImageModCompound c("Compound Filter");
    // The order of this list is what is being tested. The disabled selector stands between the
    // inner one and the filter it belongs to, and must not replace it; with its weight of 0 the
    // first offset would vanish.
    auto* inner = new ConstantSelector(0.5f);
    auto* disabled = new ConstantSelector(0.0f);
    disabled->enabled = false;
    auto* masked = new OffsetFilter(100.0f);
    auto* plain = new OffsetFilter(10.0f);
    auto* skipped = new OffsetFilter(1000.0f);
    skipped->enabled = false;
    for (ImageMod* f : std::initializer_list<ImageMod*> { inner, disabled, masked, plain, skipped })
        c.subFilters.append(f);

    // Without a mask around: the inner selector halves the first offset only.
    FloatImage image(2, 2, 3);
    fillFloat(image, 0.0f);
    c.processFloat(image, nullptr);
    // 100 * 0.5 + 10 = 60. The selector is used up by the first filter, so the second adds its
    // full 10, and the disabled 1000 adds nothing.
    EXPECT_EQ(image.buffer[0], 60.0f);
    ASSERT_EQ(masked->calls.size(), 1u);
    EXPECT_EQ(masked->calls[0].mask, inner);
    EXPECT_EQ(masked->calls[0].pass, -1);
    EXPECT_EQ(plain->calls[0].mask, nullptr);
    EXPECT_TRUE(skipped->calls.empty());
    EXPECT_EQ(inner->prepared, 1); // selectors inside are prepared before they are asked
    // A disabled selector is prepared too, even though its weight is not used.
    EXPECT_EQ(disabled->prepared, 1);

    // With an outer mask of 0.5 the weights multiply: 100 x 0.25 + 10 x 0.5.
    ConstantSelector outer(0.5f);
    RenderRegion region;
    FilterRenderContext ctx;
    ctx.mask = &outer;
    ctx.region = &region;
    ctx.frame = 7;
    ctx.pass = 1;
    fillFloat(image, 0.0f);
    c.processFloat(image, &ctx);
    EXPECT_EQ(image.buffer[0], 30.0f);
    // The frame number is handed down from the outer context, but the pass is not: sub-filters get
    // -1 although the context says 1.
    EXPECT_EQ(masked->calls[1].frame, 7);
    EXPECT_EQ(masked->calls[1].pass, -1);
    // This filter has no selector of its own and ran without a mask before. Now it must get one,
    // or the outer mask would be lost for it.
    EXPECT_NE(plain->calls[1].mask, nullptr);
    EXPECT_EQ(outer.lastRegion.load(), nullptr); // baked without a region

    ByteImage bytes(2, 2, 3);
    fillBytes(bytes, 0);
    c.processByte(bytes, &ctx);
    // The byte path has to weight in the same way: 25 from the first offset and 5 from the second.
    EXPECT_EQ(bytes.buffer[0], 30);
}

// Replaces the image by a smaller one, as a geometry filter inside a group could.
class ShrinkFilter : public ImageMod
{
public:
    ShrinkFilter() : ImageMod("Shrink", "") {}
    ImageMod* clone() const override { return new ShrinkFilter(); }
    void processFloat(FloatImage& image, const FilterRenderContext*) override
    {
        // The image is resized in place, so the compound's saved input no longer has the same
        // number of samples: 60 before, 6 after.
        image.resize(2, 1, 3);
        fillFloat(image, 40.0f);
    }
};

TEST(Compound, NoMixWhenTheSizeChanged)
{
    ImageModCompound c("Compound Filter");
    c.subFilters.append(new ShrinkFilter());
    // At one half, a mix of 200 and 40 would give 120. The expected 40 shows that the step is left
    // out, since there is no matching pixel to mix with.
    setAmount(c, 0.5f);
    FloatImage image(5, 4, 3);
    fillFloat(image, 200.0f);
    c.processFloat(image, nullptr);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        EXPECT_EQ(image.buffer[i], 40.0f) << i;
}

TEST(Compound, OuterMaskIsBakedPerPixel)
{
    ImageModCompound c("Compound Filter");
    c.subFilters.append(new OffsetFilter(100.0f));
    // The weights grow by a quarter for each column, so an offset of 100 gives 0, 25, 50 and 75
    // along each row. A single weight for the whole image would fail here.
    ColumnSelector columns;
    FilterRenderContext ctx;
    ctx.mask = &columns;
    FloatImage image(4, 2, 1);
    fillFloat(image, 0.0f);
    c.processFloat(image, &ctx);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.buffer[y * 4 + x], 25.0f * x) << x << "," << y;
}

TEST(Compound, CloneCopyAndEquality)
{
    ImageModCompound c("My Look");
    c.filePath = "/looks/my_look.tlf";
    c.subFilters.append(new OffsetFilter(5.0f));
    auto* nested = new ImageModCompound("");
    nested->subFilters.append(new OffsetFilter(6.0f));
    c.subFilters.append(nested);
    setAmount(c, 0.5f);

    std::unique_ptr<ImageMod> copy(c.clone());
    // The cast is valid because clone() on a compound gives a compound.
    auto* cc = static_cast<ImageModCompound*>(copy.get());
    EXPECT_EQ(text(cc->name), "My Look");
    EXPECT_EQ(text(cc->title()), "My Look");
    EXPECT_EQ(text(cc->sourcePath()), "/looks/my_look.tlf");
    ASSERT_EQ(cc->subFilters.count, 2);
    // The sub-filters are duplicated as well, so each compound can change and delete its own.
    EXPECT_NE(cc->subFilters[0], c.subFilters[0]);
    EXPECT_EQ(cc->subFilters[0]->floatAt(0), 5.0f); // sub-filters keep their settings
    EXPECT_EQ(cc->floatAt(0), 1.0f); // the Amount does not
    // The Amount, 1.0 against 0.5, is the difference that copySettingsFrom() removes in the next
    // step.
    EXPECT_FALSE(cc->equals(c));
    cc->copySettingsFrom(c);
    EXPECT_TRUE(cc->equals(c));

    // The change sits two levels down, which both the comparison and the copy have to reach.
    static_cast<ImageModCompound*>(cc->subFilters[1])->subFilters[0]->variableAt(0)->floatData()->value = 1.0f;
    EXPECT_FALSE(cc->equals(c));
    cc->copySettingsFrom(c);
    EXPECT_TRUE(cc->equals(c));

    // One sub-filter too many is checked from both sides, because walking only the shorter list
    // would find no difference.
    cc->subFilters.append(new OffsetFilter());
    EXPECT_FALSE(cc->equals(c));
    EXPECT_FALSE(c.equals(*cc));

    // A plain filter with the same name and settings is no compound.
    OffsetFilter notCompound(1.0f, "My Look");
    EXPECT_FALSE(c.equals(notCompound));
    notCompound.copySettingsFrom(c);
    EXPECT_EQ(text(notCompound.name), "My Look"); // plain filters copy anything by position
    const float amount = c.floatAt(0);
    c.copySettingsFrom(notCompound); // a compound copies only from a compound
    EXPECT_EQ(c.floatAt(0), amount);
}

TEST(Compound, QueriesLookAtEverySubFilter)
{
    ImageModCompound c("Compound Filter");
    // An empty compound has neutral answers: no margin, no analysis image and no border.
    EXPECT_EQ(c.pixelMargin(100, 100, 1.0f), 0);
    EXPECT_FALSE(c.needsAnalysisImage());
    EXPECT_EQ(c.border(), nullptr);
    EXPECT_EQ(c.kind(), kKindCompound);
    EXPECT_EQ(c.amountVariable(), c.variableAt(0));
    EXPECT_TRUE(c.variableAt(0)->floatData()->useDisplayRange);
    // The stored Amount is a fraction such as 0.25, while the display range goes up to 100.
    EXPECT_EQ(c.variableAt(0)->floatData()->displayMaximum, 100.0f);

    auto* a = new OffsetFilter();
    a->margin = 3;
    // "Offset" is already at position 0, so this variable gets position 1, where the checks below
    // expect it.
    a->addVariable(ImageModVariable("Variation"));
    auto* b = new OffsetFilter();
    b->margin = 7;
    b->enabled = false;
    b->analysis = true;
    auto* nested = new ImageModCompound("");
    auto* border = new BorderLike();
    nested->subFilters.append(border);
    auto* d = new OffsetFilter();
    d->addVariable(ImageModVariable("Variation"));
    c.subFilters.append(nested);
    c.subFilters.append(a);
    c.subFilters.append(b);
    c.subFilters.append(d);

    // The margin is the largest one, not the sum of 3 and 7, and it comes from the disabled filter
    // b.
    EXPECT_EQ(c.pixelMargin(100, 100, 1.0f), 7);
    EXPECT_TRUE(c.needsAnalysisImage()); // disabled ones count too
    EXPECT_EQ(c.border(), border); // found inside the nested compound
    // The pointers lead to the sub-filters' own variables in list order, so a change through them
    // acts on the filters directly, and they are valid only as long as those filters live.
    const GrowArray<ImageModVariable*> remix = c.remixVariables();
    ASSERT_EQ(remix.count, 2);
    EXPECT_EQ(remix[0], a->variableAt(1));
    EXPECT_EQ(remix[1], d->variableAt(1));
}

TEST(Compound, SubFilterListOperations)
{
    ImageModCompound c("Compound Filter");
    OffsetFilter* f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = new OffsetFilter(static_cast<float>(i));
    // Any index outside the list appends. Step by step: 0, then 1 0, then 1 0 2, then 1 3 0 2.
    c.insertSubFilter(f[0], -1);
    c.insertSubFilter(f[1], 0);
    c.insertSubFilter(f[2], 99);
    c.insertSubFilter(f[3], 1);
    ASSERT_EQ(c.subFilters.count, 4);
    const ImageMod* order[] = { f[1], f[3], f[0], f[2] };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.subFilters[i], order[i]) << i;

    // The same pointer at the top level and inside a nested compound: both go.
    auto* nested = new ImageModCompound("");
    nested->subFilters.append(f[0]);
    c.subFilters.append(nested);
    // The pointer is in two lists at this point. It has to leave both, or the two compounds would
    // each delete it.
    EXPECT_TRUE(c.removeSubFilter(f[0]));
    EXPECT_EQ(c.subFilters.count, 4);
    EXPECT_EQ(nested->subFilters.count, 0);
    EXPECT_FALSE(c.removeSubFilter(f[0]));
    // Removing a filter does not delete it; it goes back to the caller, who must do so.
    delete f[0];

    ImageMod* copy = c.addCopyOf(*f[3]);
    EXPECT_NE(copy, f[3]);
    EXPECT_TRUE(copy->equals(*f[3]));
    // Four entries were left after the removal; one copy and then two more make 7, and the last is
    // the copy of f[2] with its value 2.
    c.addCopiesOf(GrowArray<ImageMod*> { f[1], f[2] });
    EXPECT_EQ(c.subFilters.count, 7);
    EXPECT_EQ(c.subFilters[6]->floatAt(0), 2.0f);
    c.deleteSubFilters();
    EXPECT_EQ(c.subFilters.count, 0);
}

TEST(Compound, RemoveAtAndFindByTags)
{
    ImageModCompound c("Compound Filter");
    auto* crop = new OffsetFilter(0.0f, "Crop");
    crop->tags.append(kTagCrop);
    auto* group = new ImageModCompound("Group");
    auto* nestedBorder = new OffsetFilter(1.0f, "Nested border");
    nestedBorder->tags.append(kTagBorder);
    group->subFilters.append(nestedBorder);
    auto* border = new OffsetFilter(2.0f, "Border");
    border->tags.append(kTagBorder);
    // The order is chosen to tell the rules apart. The crop filter comes first and would win if
    // children were tried before tags; the group comes before the direct border, so the nested one
    // is met first.
    c.subFilters.append(crop);
    c.subFilters.append(group);
    c.subFilters.append(border);

    // Tag order comes before child order; a compound is searched where it stands.
    EXPECT_EQ(c.findByTags(GrowArray<int> { kTagBorder, kTagCrop }), nestedBorder);
    // No filter has the first tag, so the search goes on to the second instead of giving up.
    EXPECT_EQ(c.findByTags(GrowArray<int> { kTagColorProfile, kTagCrop }), crop);
    EXPECT_EQ(c.findByTags(GrowArray<int> { kTagColorProfile }), nullptr);
    EXPECT_EQ(c.findByTags(GrowArray<int>()), nullptr);

    EXPECT_FALSE(c.removeAt(-1));
    EXPECT_FALSE(c.removeAt(3));
    EXPECT_TRUE(c.removeAt(1)); // the group and what it holds
    ASSERT_EQ(c.subFilters.count, 2);
    EXPECT_EQ(c.subFilters[0], crop);
    EXPECT_EQ(c.subFilters[1], border);
    // With the group gone, the border that stands directly in the list is the first match.
    EXPECT_EQ(c.findByTags(GrowArray<int> { kTagBorder }), border);
}

TEST(FilterLists, LeavesTagsAndClonesUpToAFilter)
{
    ImageModCompound root("Compound Filter");
    auto* a = new OffsetFilter(1.0f, "A");
    auto* group = new ImageModCompound("Group");
    auto* b = new OffsetFilter(2.0f, "B");
    auto* stop = new OffsetFilter(3.0f, "Stop");
    auto* c = new OffsetFilter(4.0f, "C");
    b->tags.append(kTagCrop);
    c->tags.append(kTagCrop);
    stop->tags.append(kTagBorder);
    group->subFilters.append(b);
    group->subFilters.append(stop);
    group->subFilters.append(c);
    root.subFilters.append(a);
    // An empty compound adds no leaf to the flat list and is left out when the tree is cloned.
    root.subFilters.append(new ImageModCompound("Empty"));
    root.subFilters.append(group);
    root.subFilters.append(new OffsetFilter(5.0f, "D"));

    GrowArray<ImageMod*> leaves;
    appendLeafFilters(root.subFilters, leaves);
    ASSERT_EQ(leaves.count, 5);
    const char* leafNames[] = { "A", "B", "Stop", "C", "D" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(leaves[i]->name), leafNames[i]) << i;

    // Both B and C have this tag; B wins because it comes first in the tree, inside the group.
    EXPECT_EQ(findFilterByTag(root.subFilters, kTagCrop), b);
    EXPECT_EQ(findFilterByTag(root.subFilters, kTagBorder), stop);
    EXPECT_EQ(findFilterByTag(root.subFilters, kTagColorProfile), nullptr);

    bool found = false;
    GrowArray<ImageMod*> above = cloneFiltersUpTo(stop, root.subFilters, &found);
    EXPECT_TRUE(found);
    ASSERT_EQ(above.count, 2); // A, then the group cut at the stop filter; the empty one skipped
    EXPECT_EQ(text(above[0]->name), "A");
    EXPECT_NE(above[0], a);
    EXPECT_EQ(above[0]->floatAt(0), 1.0f);
    ASSERT_EQ(above[1]->kind(), kKindCompound);
    auto* cut = static_cast<ImageModCompound*>(above[1]);
    EXPECT_EQ(text(cut->name), "Group");
    // Only B is left in the group. The stop filter itself is not cloned, nor is anything after it,
    // be it C in the same group or D one level up.
    ASSERT_EQ(cut->subFilters.count, 1);
    EXPECT_EQ(cut->subFilters[0]->floatAt(0), 2.0f);
    // The clones belong to the caller. Deleting the cut group also takes the clone of B, so only
    // the top level is walked.
    for (ImageMod* f : above)
        delete f;

    found = false;
    OffsetFilter elsewhere;
    // A filter outside the tree never ends the walk, so A, the group and D are cloned, and only
    // the empty compound is missing.
    GrowArray<ImageMod*> all = cloneFiltersUpTo(&elsewhere, root.subFilters, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(all.count, 3);
    for (ImageMod* f : all)
        delete f;
    // Nothing stands above the first filter, so the list is empty. The found pointer may be null
    // if the caller has no use for it.
    GrowArray<ImageMod*> none = cloneFiltersUpTo(a, root.subFilters, nullptr);
    EXPECT_EQ(none.count, 0);
}

} // namespace
