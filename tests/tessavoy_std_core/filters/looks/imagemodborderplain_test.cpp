/*
 * Checks two border filters, one painting an even or rounded frame and one adding bars to reach a
 * set aspect. Sizes are asked for first, then a picture is fitted into the larger output, which
 * records the frame in the image's margins, and last the border is painted over it. Margins
 * therefore link the fitting step to the painting step for the bars. A shared helper paints the
 * same picture whole and in parts, in float and byte form, and requires equal samples.
 */
#include "filters/looks/imagemodborderfillout.h"
#include "filters/looks/imagemodborderplain.h"

#include "filters/engine/renderregion.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <limits>
#include <memory>

namespace {

using filtertest::identical;
using filtertest::sampleAt;

const ColorRGBA kWhite(255, 255, 255, 255);

// Samples stay within 20 to 219, so neither 0 nor 255 occurs in the picture and a frame painted in
// those values can be told from it. At x 50, y 10, channel 1 the sum is 150 + 50 + 70 = 270, which
// wraps to 70 and is stored as 90.
template <typename Image>
Image gradient(int width, int height, int channels)
{
    Image image(width, height, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k)
                image.row(y)[x * channels + k] = static_cast<uint8_t>((x * 3 + y * 5 + k * 70) % 200 + 20);
    return image;
}

TEST(ImageModBorderPlainTest, ThicknessFromTheShorterSide)
{
    ImageModBorderPlain border(false, kWhite);
    // Thickness is a percentage of the shorter side: 5 % of 800 is 40, added on both sides of each
    // dimension.
    EXPECT_EQ(border.thickness(1000, 800, false), 40);
    float w = 0;
    float h = 0;
    border.outputSize(1000, 800, nullptr, 0.0f, w, h);
    EXPECT_EQ(w, 1080.0f);
    EXPECT_EQ(h, 880.0f);
    // With true the size given already includes the frame, so the percentage has to be undone: 880
    // is 800 x 1.1, and 880 x 0.05 / 1.1 is 40 again. Taking 5 % of 880 would give 44 and no
    // longer match the output size.
    EXPECT_EQ(border.thickness(1080, 880, true), 40);
    FloatImage source = gradient<FloatImage>(1000, 800, 3);
    FloatImage fitted;
    // The fitted image must carry the same 40 as margins that outputSize added, or picture and
    // frame would disagree about the opening.
    border.fitImageFloat(source, &fitted, 1080, 880, nullptr, 0.0f, true);
    EXPECT_EQ(fitted.width, 1080);
    EXPECT_EQ(fitted.height, 880);
    EXPECT_EQ(fitted.marginLeft, 40);
    EXPECT_EQ(fitted.marginRight, 40);
    EXPECT_EQ(fitted.marginTop, 40);
    EXPECT_EQ(fitted.marginBottom, 40);

    // Any thickness above 0 is at least one pixel; 0 is none.
    border.variables[0]->floatData()->value = 0.5f;
    // 0.5 % of 20 is 0.1, which would vanish as a whole pixel count without the minimum of one.
    EXPECT_EQ(border.thickness(30, 20, false), 1);
    EXPECT_EQ(border.thickness(30, 20, true), 1);
    border.variables[0]->floatData()->value = 0.0f;
    EXPECT_EQ(border.thickness(30, 20, false), 0);
    border.outputSize(30, 20, nullptr, 0.0f, w, h);
    EXPECT_EQ(w, 30.0f);
    EXPECT_EQ(h, 20.0f);
}

// Documents keep settings as they were read: NaN is no frame, anything beyond the range
// the range's end, so no size grows without bound.
TEST(ImageModBorderPlainTest, StoredSettingsOutsideTheirRange)
{
    struct Case
    {
        float thickness;
        float width, height;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity acts as 100 %: 800 is added on each side, giving 1000 + 1600 by 800 + 1600. NaN and
    // minus infinity both leave the size unchanged.
    for (const Case c : {Case{std::nanf(""), 1000, 800}, Case{inf, 2600, 2400}, Case{-inf, 1000, 800}}) {
        ImageModBorderPlain border(true, kWhite);
        border.variables[0]->floatData()->value = c.thickness;
        border.variables[1]->floatData()->value = std::nanf("");
        float w = 0;
        float h = 0;
        border.outputSize(1000, 800, nullptr, 0.0f, w, h);
        EXPECT_EQ(w, c.width) << c.thickness;
        EXPECT_EQ(h, c.height) << c.thickness;
        FloatImage image = gradient<FloatImage>(40, 30, 3);
        // Painting has to cope with the same stored values as sizing, including a NaN Rounding; no
        // pixel is compared here.
        border.processFloat(image, nullptr);
    }
    ImageModBorderFillout fill(kWhite);
    for (const float aspect : {std::nanf(""), inf, 0.0f}) {
        fill.variables[0]->floatData()->value = aspect;
        float w = 0;
        float h = 0;
        fill.outputSize(300, 200, nullptr, 0.0f, w, h);
        // Neither side may pass 1000 times the longer side of the 300 x 200 input, whatever aspect
        // is stored. The aspect reported for layout is held between 0.001 and 10.
        EXPECT_LE(w, 300.0f * 1000) << aspect;
        EXPECT_LE(h, 300.0f * 1000) << aspect;
        EXPECT_GE(fill.outputAspect(1.5f), 0.001f) << aspect;
        EXPECT_LE(fill.outputAspect(1.5f), 10.0f) << aspect;
    }
}

TEST(ImageModBorderPlainTest, AspectOfTheFramedOutput)
{
    ImageModBorderPlain border(true, kWhite);
    // 1500 x 1000 gains 50 on each side.
    EXPECT_FLOAT_EQ(border.outputAspect(1.5f), 1600.0f / 1100.0f);
    border.variables[0]->floatData()->value = 0.0f;
    EXPECT_FLOAT_EQ(border.outputAspect(1.5f), 1.5f);
}

TEST(ImageModBorderPlainTest, NamesVariablesAndClones)
{
    struct Case
    {
        bool rounded;
        const char* name;
        const char* title;
    };
    for (const Case c : {Case{false, "Custom Straight", "Custom Straight"}, Case{true, "Custom Rounded", "Basic Border"}}) {
        ImageModBorderPlain border(c.rounded, ColorRGBA(10, 20, 30, 255));
        EXPECT_STREQ(border.name.c_str(), c.name);
        EXPECT_STREQ(border.title().c_str(), c.title);
        ASSERT_EQ(border.variables.count, 3);
        EXPECT_STREQ(border.variables[0]->name.c_str(), "Thickness");
        EXPECT_EQ(border.variables[0]->floatValue(), 5.0f);
        EXPECT_STREQ(border.variables[1]->name.c_str(), "Rounding");
        EXPECT_EQ(border.variables[1]->shownInPanel, c.rounded);
        EXPECT_EQ(border.colorAt(2).r, 10.0f);
        ASSERT_EQ(border.tags.count, 1);
        EXPECT_EQ(border.tags[0], kTagBorder);

        border.variables[0]->floatData()->value = 12.0f;
        // A clone keeps the kind of corner but starts with its own default settings. Changing
        // Thickness and using a colour other than white beforehand makes the later equality depend
        // on copySettingsFrom.
        std::unique_ptr<ImageMod> copy(border.clone());
        auto* plain = dynamic_cast<ImageModBorderPlain*>(copy.get());
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->rounded, c.rounded);
        EXPECT_EQ(plain->colorAt(2).r, 255.0f); // white until the settings are copied
        copy->copySettingsFrom(border);
        EXPECT_TRUE(copy->equals(border));
    }
}

TEST(ImageModBorderFilloutTest, BarsMakeTheAspect)
{
    ImageModBorderFillout border(kWhite);
    EXPECT_STREQ(border.name.c_str(), "Fill Out");
    EXPECT_STREQ(border.title().c_str(), "Fill Border");
    FloatImage source = gradient<FloatImage>(300, 200, 3);
    struct Case
    {
        float aspect;
        float width, height;
        int left, top;
    };
    // 1 on 3:2 adds bars above and below, 2 beside, the picture's own aspect none.
    for (const Case c : {Case{1.0f, 300, 300, 0, 50}, Case{2.0f, 400, 200, 50, 0}, Case{1.5f, 300, 200, 0, 0}}) {
        border.variables[0]->floatData()->value = c.aspect;
        // The result is the stored aspect, not the 0.3 passed in: bars can bring a picture of any
        // shape to it.
        EXPECT_EQ(border.outputAspect(0.3f), c.aspect);
        float w = 0;
        float h = 0;
        // One side keeps its length and the other grows: aspect 1 turns 200 high into 300, so 50
        // goes above and 50 below; aspect 2 turns 300 wide into 400, so 50 goes on each side.
        border.outputSize(300, 200, nullptr, 0.0f, w, h);
        EXPECT_EQ(w, c.width) << c.aspect;
        EXPECT_EQ(h, c.height) << c.aspect;
        FloatImage fitted;
        border.fitImageFloat(source, &fitted, w, h, nullptr, 0.0f, true);
        EXPECT_EQ(fitted.marginLeft, c.left) << c.aspect;
        EXPECT_EQ(fitted.marginRight, c.left) << c.aspect;
        EXPECT_EQ(fitted.marginTop, c.top) << c.aspect;
        EXPECT_EQ(fitted.marginBottom, c.top) << c.aspect;
        // The picture fills the opening; the bars are what the border paints.
        border.variables[1]->setColorValue(0, 255, 0, 255);
        border.processFloat(fitted, nullptr);
        // Green is compared because the bars are 255 there and the gradient never is. With bars
        // the corner belongs to the border; at aspect 1.5 there are none, so the corner must still
        // be the source's own sample.
        EXPECT_EQ(sampleAt(fitted, 0, 0, 1), c.left + c.top > 0 ? 255.0f : sampleAt(source, 0, 0, 1)) << c.aspect;
        EXPECT_NE(sampleAt(fitted, c.left, c.top, 1), 255.0f) << c.aspect;
    }
}

// The frame painted into a part of the output is exactly the full render's there.
template <typename Image>
void expectRegionsMatchTheFullRender(ImageModBorder& border, Image full)
{
    // The full image arrives by value and is painted in place, so this copy keeps the unpainted
    // samples and the margins from which the parts are cut.
    const Image source = full;
    if constexpr (std::is_same_v<Image, FloatImage>)
        border.processFloat(full, nullptr);
    else
        border.processByte(full, nullptr);
    struct Part
    {
        int x, y, w, h;
    };
    // The parts cover the top left corner, an inner area and two areas ending at the right and
    // bottom edges. Rows are read without a bounds check, so the source must be at least 100 x 90:
    // 70 + 30 and 50 + 40 reach exactly that far.
    for (const Part p : {Part{0, 0, 30, 20}, Part{25, 17, 40, 33}, Part{70, 50, 30, 40}, Part{10, 60, 90, 30}}) {
        Image part(p.w, p.h, source.channels);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w * source.channels; ++x)
                part.row(y)[x] = source.row(p.y + y)[p.x * source.channels + x];
        // A part alone cannot tell where the frame lies. The region supplies the full size, the
        // part's offset and the frame's margins, all in pixels of the full output.
        RenderRegion region;
        region.fullWidth = source.width;
        region.fullHeight = source.height;
        region.offsetX = p.x;
        region.offsetY = p.y;
        region.frameLeft = source.marginLeft;
        region.frameRight = source.marginRight;
        region.frameTop = source.marginTop;
        region.frameBottom = source.marginBottom;
        FilterRenderContext ctx;
        ctx.region = &region;
        if constexpr (std::is_same_v<Image, FloatImage>)
            border.processFloat(part, &ctx);
        else
            border.processByte(part, &ctx);
        // Exact equality is required even for floats, since a small difference would show as a
        // seam where parts meet.
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w * source.channels; ++x)
                ASSERT_EQ(part.row(y)[x], full.row(p.y + y)[p.x * source.channels + x])
                    << border.name.c_str() << " at " << p.x << ", " << p.y << ": " << x << ", " << y;
    }
}

TEST(ImageModBorderPlainTest, RegionsPaintTheFullRendersFrame)
{
    // The fractions show how the colour is converted: 10.7 and 30.9 would become 11 and 31 if
    // rounded, but are expected as 10 and 30 in bytes.
    const ColorRGBA colour(10.7f, 200.2f, 30.9f, 128.5f);
    ImageModBorderPlain plain(true, colour);
    plain.variables[1]->floatData()->value = 40.0f;
    ImageModBorderFillout fill(colour);
    for (const int channels : {3, 4}) {
        FloatImage floats = gradient<FloatImage>(100, 90, channels);
        ByteImage bytes = gradient<ByteImage>(100, 90, channels);
        expectRegionsMatchTheFullRender(plain, floats);
        expectRegionsMatchTheFullRender(plain, bytes);
        // Unequal top and bottom margins make a mix-up of the two visible, which equal ones would
        // hide.
        floats.marginLeft = floats.marginRight = 7;
        floats.marginTop = 3;
        floats.marginBottom = 11;
        bytes.marginLeft = bytes.marginRight = 7;
        bytes.marginTop = 3;
        bytes.marginBottom = 11;
        expectRegionsMatchTheFullRender(fill, floats);
        expectRegionsMatchTheFullRender(fill, bytes);
    }
    // Bytes take the colour truncated; the corner pixel is frame.
    ByteImage bytes = gradient<ByteImage>(100, 90, 4);
    plain.processByte(bytes, nullptr);
    EXPECT_EQ(sampleAt(bytes, 0, 0, 0), 10.0f);
    EXPECT_EQ(sampleAt(bytes, 0, 0, 1), 200.0f);
    EXPECT_EQ(sampleAt(bytes, 0, 0, 2), 30.0f);
    EXPECT_EQ(sampleAt(bytes, 0, 0, 3), 128.0f);
}

TEST(ImageModBorderPlainTest, FullRoundingRoundsTheWholeOpening)
{
    // A 100 x 100 output at Thickness 5 has t = 4 and, at Rounding 100, r = 46.
    ImageModBorderPlain border(true, ColorRGBA(0, 0, 0, 255));
    // Full rounding takes half the opening's side: (100 - 2 x 4) / 2 = 46. All four corner circles
    // then share one centre at 50, so the opening becomes a single circle.
    border.variables[1]->floatData()->value = 100.0f;
    FloatImage image = filtertest::filled<FloatImage>(100, 100, 3, 200.0f);
    border.processFloat(image, nullptr);
    EXPECT_EQ(sampleAt(image, 3, 50), 0.0f);     // frame
    EXPECT_EQ(sampleAt(image, 4, 4), 0.0f);      // the opening's corner is filled in
    EXPECT_EQ(sampleAt(image, 15, 15), 0.0f);    // 48 from the corner's centre
    EXPECT_EQ(sampleAt(image, 50, 50), 200.0f);  // the middle stays
    EXPECT_EQ(sampleAt(image, 30, 30), 200.0f);  // inside the circle of radius 46
    EXPECT_LT(sampleAt(image, 4, 49), 200.0f);   // the circle touches each side...
    EXPECT_EQ(sampleAt(image, 10, 49), 200.0f);  // ...only there
}

} // namespace
