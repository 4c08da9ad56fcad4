/*
 * Tests how selectors give each pixel a weight, how several of them are joined into one mask, and
 * how a selected one tints the picture as a preview. selectorsBefore collects the run of enabled
 * selectors ahead of a filter, StepMask turns that run into one mask, and
 * ImageModSelectorPointerArray multiplies the weights of its members. Weights can be asked for by
 * pixel or by row, for float and byte images, and both ways must agree exactly. processFloat is
 * the separate preview path, which changes the image only while the selector is selected.
 */
#include "filters/engine/imagemodbitmapselector.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/imagemodselectorpointerarray.h"
#include "filters/engine/renderregion.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Stack = OwnedFilterList;

TEST(Masks, PointerArrayMultipliesItsMembers)
{
    ConstantSelector half(0.5f), quarter(0.25f), zero(0.0f);
    FloatImage image(2, 2, 3);
    ByteImage bytes(2, 2, 3);
    struct Case
    {
        std::vector<ImageModSelector*> members;
        float weight;
    };
    // An empty list gives 1, the neutral factor of a product, so no member means no masking. The
    // other weights are 0 or powers of two, hence the products are exact and can be compared with
    // EXPECT_EQ.
    const Case cases[] = {
        { {}, 1.0f },
        { { &half }, 0.5f },
        { { &half, &half }, 0.25f },
        { { &half, &quarter }, 0.125f },
        { { &half, &zero, &quarter }, 0.0f },
    };
    RenderRegion region;
    for (const Case& c : cases) {
        GrowArray<ImageModSelector*> list;
        for (ImageModSelector* s : c.members)
            list.append(s);
        ImageModSelectorPointerArray combined(list);
        EXPECT_EQ(combined.maskWeightFloat(image, 1, 1, &region), c.weight) << c.members.size();
        EXPECT_EQ(combined.maskWeightByte(bytes, 1, 1, &region), c.weight) << c.members.size();
    }
    EXPECT_EQ(half.lastRegion.load(), nullptr); // members are asked without a region

    ImageModSelectorPointerArray combined(GrowArray<ImageModSelector*> { &half });
    EXPECT_EQ(combined.kind(), kKindSelector);
    EXPECT_EQ(combined.previewColorVariable, nullptr);
    EXPECT_EQ(std::string(combined.name.c_str()), "Selector Pointer Array");
    EXPECT_FALSE(combined.supportsHoverPreview());
}

TEST(Masks, RowWeightsEqualPixelWeights)
{
    // Weights that round when multiplied, so a change of order or precision shows.
    ColumnSelector column;
    ConstantSelector third(1.0f / 3.0f), off(0.7f);
    off.enabled = false; // a member counts whether enabled or not
    ImageModBitmapSelector baked, empty;
    // Two samples a pixel and narrower and shorter than the image: the stride, the first
    // sample and the zeros outside all show.
    baked.bitmap = new FloatImage(5, 2, 2);
    // Every sample is at least 0.05, so a 0 read from this selector can only come from outside the
    // bitmap. Pixel (1, 0) starts at sample 2 and weighs 0.25, while its second sample would give
    // 0.35.
    for (std::size_t i = 0; i < baked.bitmap->sampleCount(); ++i)
        baked.bitmap->buffer[i] = static_cast<float>(i % 7) * 0.1f + 0.05f;
    const std::vector<std::vector<ImageModSelector*>> cases = {
        {},
        { &baked },
        { &empty, &column },
        { &column, &third, &off },
        { &baked, &column, &third, &off, &third },
    };
    FloatImage image(7, 3, 3);
    ByteImage bytes(7, 3, 3);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        GrowArray<ImageModSelector*> list;
        for (ImageModSelector* s : cases[c])
            list.append(s);
        ImageModSelectorPointerArray combined(list);
        for (int y = 0; y < image.height; ++y) {
            // The rows start at -1, which is no valid weight, so a pixel that the row call leaves
            // unwritten shows, above all with the empty list, where there is no member to write
            // it.
            std::vector<float> floats(image.width, -1.0f), eights(bytes.width, -1.0f);
            combined.maskWeightsFloat(image, y, nullptr, floats.data());
            combined.maskWeightsByte(bytes, y, nullptr, eights.data());
            for (int x = 0; x < image.width; ++x) {
                EXPECT_EQ(floats[x], combined.maskWeightFloat(image, x, y, nullptr)) << c << " at " << x << "," << y;
                EXPECT_EQ(eights[x], combined.maskWeightByte(bytes, x, y, nullptr)) << c << " at " << x << "," << y;
            }
        }
    }
}

TEST(Masks, SelectorsBeforeAFilterFormItsMask)
{
    // List positions: selectors at 0 to 2, a filter at 3, a selector at 4, filters at 5 and 6.
    Stack s;
    auto* first = s.add(new ConstantSelector(0.5f));
    auto* off = s.add(new ConstantSelector(0.0f));
    off->enabled = false;
    auto* second = s.add(new ConstantSelector(0.5f));
    s.add(new OffsetFilter());
    auto* lone = s.add(new ConstantSelector(0.1f));
    s.add(new OffsetFilter());
    s.add(new OffsetFilter());

    // The disabled selector is skipped without ending the run, and list order is kept.
    GrowArray<ImageModSelector*> run = selectorsBefore(s.list, 3);
    ASSERT_EQ(run.count, 2);
    EXPECT_EQ(run[0], first);
    EXPECT_EQ(run[1], second);
    const StepMask mask(run);
    FloatImage image(1, 1, 3);
    // The array itself ignores the enabled flag, so selectorsBefore has to leave the disabled
    // selector out; its weight of 0 would turn 0.5 * 0.5 into 0.
    EXPECT_EQ(mask.mask()->maskWeightFloat(image, 0, 0, nullptr), 0.25f);

    // A plain filter ends the run: the selector masks only the filter right after it.
    GrowArray<ImageModSelector*> single = selectorsBefore(s.list, 5);
    ASSERT_EQ(single.count, 1);
    EXPECT_EQ(single[0], lone);
    // A run of one is used directly without a wrapping array, and an empty run gives no mask at
    // all.
    EXPECT_EQ(StepMask(single).mask(), lone);
    EXPECT_EQ(selectorsBefore(s.list, 6).count, 0);
    EXPECT_EQ(StepMask(selectorsBefore(s.list, 6)).mask(), nullptr);

    // The list has 7 entries, so 7 is the first index past its end.
    for (int outside : { -1, 7, 100 })
        EXPECT_EQ(selectorsBefore(s.list, outside).count, 0) << outside;
    EXPECT_EQ(selectorsBefore(s.list, 0).count, 0);
}

TEST(Masks, BitmapSelectorReadsItsWeights)
{
    ImageModBitmapSelector empty;
    FloatImage image(3, 2, 3);
    ByteImage bytes(3, 2, 3);
    EXPECT_EQ(empty.maskWeightFloat(image, 1, 1, nullptr), 0.0f);
    EXPECT_EQ(empty.maskWeightByte(bytes, 1, 1, nullptr), 0.0f);
    EXPECT_EQ(std::string(empty.name.c_str()), "Bitmap Selector");

    ImageModBitmapSelector baked;
    baked.bitmap = new FloatImage(3, 2, 1);
    // Multiples of 0.125 are exact in float. Pixel (2, 1) is sample 1 * 3 + 2 = 5, which gives
    // 0.625.
    for (int i = 0; i < 6; ++i)
        baked.bitmap->buffer[i] = i * 0.125f;
    EXPECT_EQ(baked.maskWeightFloat(image, 2, 1, nullptr), 0.625f);
    EXPECT_EQ(baked.maskWeightByte(bytes, 1, 0, nullptr), 0.125f);
    // Outside the bitmap nothing is read.
    EXPECT_EQ(baked.maskWeightFloat(image, 3, 0, nullptr), 0.0f);
    // Columns are checked as well as the end of the buffer, since column 3 of row 0 would
    // otherwise land on sample 3, the start of row 1, and give 0.375.
    EXPECT_EQ(baked.maskWeightFloat(image, 0, 2, nullptr), 0.0f);
    EXPECT_EQ(baked.maskWeightFloat(image, -1, 0, nullptr), 0.0f);

    // A clone carries no bitmap, so it weighs 0 everywhere until it is given one of its own.
    std::unique_ptr<ImageMod> copy(baked.clone());
    EXPECT_EQ(static_cast<ImageModBitmapSelector*>(copy.get())->bitmap, nullptr);
}

TEST(Masks, PreviewTintsBySelectedColourOnlyWhileSelected)
{
    struct Case
    {
        const char* what;
        int colour; // index into Red, Green, Blue, None
        bool selected;
        float weight;
        float expected[4];
    };
    // The tint mixes as sample * (1 - weight) + tint * weight: red at 0.5 turns 100, 100, 150 into
    // 177.5, 50, 75. The fourth sample stays at 77 throughout.
    const Case cases[] = {
        { "blue, full weight", 2, true, 1.0f, { 0, 0, 255, 77 } },
        { "red, half weight", 0, true, 0.5f, { 177.5f, 50, 75, 77 } },
        { "green, no weight", 1, true, 0.0f, { 100, 100, 150, 77 } },
        { "none", 3, true, 1.0f, { 100, 100, 150, 77 } },
        { "not selected", 2, false, 1.0f, { 100, 100, 150, 77 } },
    };
    for (const Case& c : cases) {
        ConstantSelector selector(c.weight, true);
        ASSERT_NE(selector.previewColorVariable, nullptr);
        EXPECT_EQ(selector.variables.last(), selector.previewColorVariable);
        selector.previewColorVariable->choiceData()->selectedIndex = c.colour;
        selector.selected = c.selected;
        FloatImage image(3, 2, 4);
        for (int i = 0; i < 6; ++i) {
            float* p = image.buffer + i * 4;
            p[0] = 100, p[1] = 100, p[2] = 150, p[3] = 77;
        }
        selector.processFloat(image, nullptr);
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(image.buffer[i * 4 + k], c.expected[k]) << c.what << " pixel " << i << " sample " << k;
    }
}

TEST(Masks, PreviewEdgeCases)
{
    // A preview setting of another kind counts as red.
    ConstantSelector selector(1.0f, true);
    selector.selected = true;
    // The value 2 would mean blue if it were read as an index, so the red result shows the
    // fallback.
    selector.previewColorVariable->setFloat(2, 0, 3, true, true);
    FloatImage image(1, 1, 3);
    fillFloat(image, 9.0f);
    selector.processFloat(image, nullptr);
    EXPECT_EQ(image.buffer[0], 255.0f);
    EXPECT_EQ(image.buffer[1], 0.0f);

    // An 8-bit image is never tinted, nor is a grey one or one without a preview setting.
    ByteImage bytes(2, 1, 3);
    fillBytes(bytes, 9);
    selector.processByte(bytes, nullptr);
    EXPECT_EQ(bytes.buffer[1], 9);
    FloatImage grey(2, 1, 1);
    fillFloat(grey, 9.0f);
    selector.processFloat(grey, nullptr);
    EXPECT_EQ(grey.buffer[1], 9.0f);
    ConstantSelector plain(1.0f);
    plain.selected = true;
    fillFloat(image, 9.0f);
    plain.processFloat(image, nullptr);
    EXPECT_EQ(image.buffer[0], 9.0f);
}

} // namespace
