/*
 * Tests two colour filters together because the light leak is a Discolor whose settings are
 * computed from its own Amount and Variation by lightLeakDiscolor. The typed tests draw on flat or
 * patterned pictures in both float and 8-bit form, and compare the result with a hand-computed
 * tint, another render or the source. The light leak tests then cover the random draw behind
 * remix() and check that its render matches the Discolor it derives, sample for sample.
 */
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodlightleak.h"

#include "filters/engine/imagemodvaranimator.h"
#include "platform/random.h"
#include "utilities/colormath.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace effectstest;
using filtertest::rendered;

namespace {

template <typename Image>
class DiscolorKernel : public testing::Test
{
};
// Each TYPED_TEST below runs once per type in ImageTypes with TypeParam as the picture type. The
// fixture holds no state, so every test builds its own filter and pictures.
TYPED_TEST_SUITE(DiscolorKernel, ImageTypes);

} // namespace

TEST(ImageModDiscolor, Settings)
{
    ImageModDiscolor discolor(0.4f, 150, ColorRGBA(10, 20, 30, 40), 1.5f, 0.2f);
    EXPECT_EQ(discolor.name, GrowString("Discolor"));
    EXPECT_EQ(discolor.title(), GrowString("Discolor"));
    EXPECT_EQ(discolor.description, GrowString("Apply uneven discoloration to the image."));
    ASSERT_EQ(discolor.variables.count, 5);
    // Settings are read by index throughout these tests, so the order of the names matters as much
    // as the names themselves.
    const char* names[] = {"Amount", "Offset", "Color", "Scale", "Stretch"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(discolor.variableAt(i)->name, GrowString(names[i]));
    EXPECT_EQ(discolor.floatAt(0), 0.4f);
    EXPECT_EQ(discolor.floatAt(1), 150.0f); // not clamped
    EXPECT_FALSE(discolor.variableAt(1)->floatData()->clampMaximum);
    EXPECT_EQ(discolor.colorAt(2).a, 40.0f);
    EXPECT_EQ(discolor.variableAt(3)->floatData()->maximum, 2.0f);
    EXPECT_EQ(discolor.floatAt(4), 0.2f);

    // clone() yields a filter with default settings, not those of its source: Amount is 1 here
    // although the source has 0.4, and green is 127 rather than 20.
    std::unique_ptr<ImageMod> copy(discolor.clone());
    EXPECT_EQ(copy->floatAt(0), 1.0f);
    EXPECT_EQ(copy->colorAt(2).g, 127.0f);
    EXPECT_EQ(copy->floatAt(3), 1.0f);
}

// Scale 0 puts every pixel at the noise origin: one tint strength for the whole
// picture, g = ease(0.5 + 0.75 v(0, 0) / 2) with the cubic ease in and out. A component of 127.5
// leaves its channel, 255 lightens it and 0 darkens it.
TYPED_TEST(DiscolorKernel, ScaleZeroGivesOneTint)
{
    ImageModDiscolor discolor(0.9f, 30, ColorRGBA(127.5f, 255, 0, 255), 0, 1);
    const TypeParam grey = filled<TypeParam>(12, 7, 3, 100.0f);
    const TypeParam out = rendered(discolor, grey);
    // Both noise terms read the same point at Scale 0, so they add up to 1.5 v. The clamp and the
    // halving keep n within -0.5..0.5, and therefore h within 0..1, where the ease is defined. For
    // v = 0.4, n is 0.3, h is 0.8, the ease gives 1 - 0.4^3 / 2 = 0.968, and Amount 0.9 makes g
    // 0.8712.
    const float v = valueNoise2D(0, 0);
    const float n = std::fmax(-1.0f, std::fmin(1.0f, v + 0.5f * v)) * 0.5f;
    const double h = n + 0.5;
    const float g = static_cast<float>((h < 0.5 ? std::pow(2 * h, 3) / 2 : 1 - std::pow(2 - 2 * h, 3) / 2) * 0.9);
    // The colour factor 127.5 * 0.007843138 is about 1, so g alone decides how far the channel
    // moves: over the 155 left up to 255, or over the 100 down to 0. With g = 0.8712 that gives
    // about 235.04 and 12.88.
    const float lighter = 100.0f + 127.5f * 0.007843138f * g * 155.0f;
    const float darker = 100.0f - 127.5f * 0.007843138f * g * 100.0f;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(sampleAt(out, x, y, 0), 100.0f);
            if constexpr (std::is_same_v<TypeParam, FloatImage>) {
                EXPECT_NEAR(sampleAt(out, x, y, 1), lighter, 1e-3f);
                EXPECT_NEAR(sampleAt(out, x, y, 2), darker, 1e-3f);
            } else {
                // The 8-bit kernel drops the fraction instead of rounding, so 12.88 is stored as
                // 12.
                EXPECT_EQ(sampleAt(out, x, y, 1), std::trunc(lighter));
                EXPECT_EQ(sampleAt(out, x, y, 2), std::trunc(darker));
            }
        }
}

TYPED_TEST(DiscolorKernel, StretchZeroRepeatsRows)
{
    ImageModDiscolor discolor(1, 0, ColorRGBA(255, 20, 200, 255), 1.9f, 0);
    const TypeParam grey = filled<TypeParam>(40, 9, 3, 128.0f);
    const TypeParam out = rendered(discolor, grey);
    // Without this check, a filter that drew nothing would pass too, since all rows of a flat
    // picture are equal.
    EXPECT_FALSE(identical(out, grey));
    for (int y = 1; y < 9; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(sampleAt(out, x, y, 2), sampleAt(out, x, 0, 2)) << x << "," << y;
}

// The field is anchored to the visible picture: a part rendered with its region (inside
// a frame, at an offset) gets the whole picture's pixels there, on every frame.
TYPED_TEST(DiscolorKernel, PartEqualsTheWholeOnEveryFrame)
{
    ImageModDiscolor discolor(1, 10, ColorRGBA(250, 60, 180, 255), 1.6f, 0.7f);
    RenderRegion fullRegion = partOf(90, 60);
    fullRegion.frameLeft = 6;
    fullRegion.frameRight = 4;
    fullRegion.frameTop = 3;
    const FilterRenderContext wholeCtx = contextWith(&fullRegion);
    const TypeParam source = picture<TypeParam>(3, 90, 60);
    const TypeParam whole = rendered(discolor, source, &wholeCtx);
    EXPECT_FALSE(identical(whole, source));

    // The part receives the source's own pixels, because the tint depends on the pixel value as
    // well as on the field. Its pixel (0, 0) is (41, 25) of the whole.
    TypeParam part(30, 20, 3);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            for (int k = 0; k < 3; ++k)
                setSample(part, x, y, k, sampleAt(source, x + 41, y + 25, k));
    // Copying the full region keeps the picture size and frame margins equal, so only the offset
    // differs. Frame 17 shows that the field does not move with the frame number.
    RenderRegion region = fullRegion;
    region.offsetX = 41;
    region.offsetY = 25;
    const FilterRenderContext ctx = contextWith(&region, nullptr, 0, 17);
    process(discolor, part, &ctx);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(sampleAt(part, x, y, k), sampleAt(whole, x + 41, y + 25, k)) << x << "," << y;
}

TYPED_TEST(DiscolorKernel, AmountZeroMaskAndAlpha)
{
    const TypeParam image = picture<TypeParam>(4, 20, 8);
    ImageModDiscolor none(0, 0, ColorRGBA(255, 0, 0, 255), 1, 1);
    EXPECT_TRUE(identical(rendered(none, image), image));

    ImageModDiscolor discolor(1, 0, ColorRGBA(255, 0, 60, 255), 1.3f, 1);
    LeftHalfMask mask;
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    const TypeParam out = rendered(discolor, image, &ctx);
    const TypeParam full = rendered(discolor, image);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 20; ++x)
            for (int k = 0; k < 4; ++k) {
                // Alpha and the right half, from x = 10 on, must be the source exactly. The left
                // half must equal the unmasked render, so the mask limits where the tint lands
                // without changing its strength.
                const float expected = k == 3 || x >= 10 ? sampleAt(image, x, y, k) : sampleAt(full, x, y, k);
                ASSERT_EQ(sampleAt(out, x, y, k), expected) << x << "," << y << "," << k;
            }
}

// Offsets of any size place the field without overflowing its origin.
TEST(ImageModDiscolor, ExtremeOffsets)
{
    // 3e9 is already past the largest 32-bit int, 2147483647, and infinity can turn into NaN in
    // later arithmetic.
    for (const float offset : {1e30f, -1e30f, INFINITY, 3e9f}) {
        ImageModDiscolor discolor(1, offset, ColorRGBA(255, 0, 0, 255), 1, 1);
        FloatImage image = filled<FloatImage>(8, 4, 3, 100.0f);
        discolor.processFloat(image, nullptr);
        // The range test also catches NaN, since both comparisons are false for it.
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            ASSERT_TRUE(image.buffer[i] >= 0.0f && image.buffer[i] <= 255.0f) << offset;
    }
}

TEST(ImageModLightleak, Settings)
{
    ImageModLightleak leak;
    EXPECT_EQ(leak.name, GrowString("Lightleak"));
    EXPECT_EQ(leak.title(), GrowString("Light Leak"));
    ASSERT_EQ(leak.variables.count, 2);
    EXPECT_EQ(leak.floatAt(0), 1.0f);
    EXPECT_TRUE(leak.variableAt(0)->floatData()->useDisplayRange);
    EXPECT_EQ(leak.variableAt(0)->floatData()->displayMaximum, 100.0f);
    const ImageModVariable* variation = leak.variableAt(1);
    EXPECT_EQ(variation->name, GrowString("Variation"));
    EXPECT_EQ(variation->shownLabel(), GrowString("Remix"));
    // remix() stores numbers from -5000 to 4999, far outside the slider's maximum of 100, so
    // clamping at either end would collapse many variations into one.
    EXPECT_FALSE(variation->floatData()->clampMinimum);
    EXPECT_FALSE(variation->floatData()->clampMaximum);
    EXPECT_EQ(variation->floatData()->sliderMaximum, 100.0f);
    EXPECT_FALSE(variation->floatData()->useDisplayRange);
    ASSERT_EQ(leak.animators.count, 1);
    EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(leak.animators[0])->cycleFrames, 1999);
}

TEST(ImageModLightleak, RemixDrawsAWholeNumberBelow5000)
{
    ImageModLightleak leak;
    seedRandom(7);
    int expected[50];
    for (int& e : expected)
        e = nextRandom() % 10000 - 5000;
    // Seeding again rewinds the generator, so remix() has to take exactly one value per call; an
    // extra draw would put every later comparison out of step. A draw of 12345 becomes 2345 - 5000
    // = -2655.
    seedRandom(7);
    for (const int e : expected) {
        leak.remix();
        ASSERT_EQ(leak.floatAt(1), static_cast<float>(e));
    }
    leak.variableAt(1)->setColorValue(1, 2, 3, 4); // not a Float: made one
    leak.remix();
    EXPECT_NE(leak.variableAt(1)->floatData(), nullptr);
}

// Variation 0 is the designed Discolor: colour (241.97, 135.89, 109.20), Amount 0.8027,
// Offset 248.75, Scale 1.45, Stretch 0.1984.
TEST(ImageModLightleak, VariationZeroIsItsDiscolor)
{
    ImageModDiscolor derived = lightLeakDiscolor(1, 0);
    EXPECT_NEAR(derived.floatAt(0), 0.8027f, 1e-4f);
    EXPECT_EQ(derived.floatAt(1), 248.75f);
    EXPECT_NEAR(derived.colorAt(2).r, 241.97f, 0.005f);
    EXPECT_NEAR(derived.colorAt(2).g, 135.89f, 0.005f);
    EXPECT_NEAR(derived.colorAt(2).b, 109.20f, 0.005f);
    EXPECT_EQ(derived.floatAt(3), 1.45f);
    EXPECT_NEAR(derived.floatAt(4), 0.1984f, 1e-4f);

    ImageModLightleak leak;
    ImageModDiscolor reference(0.8027f, 248.75f, ColorRGBA(241.97f, 135.89f, 109.20f, 255), 1.45f, 0.1984f);
    const FloatImage image = picture<FloatImage>(4, 64, 48);
    const FloatImage mine = rendered(leak, image);
    EXPECT_FALSE(identical(mine, image));
    // The leak and its derived Discolor use the same unrounded settings, so their renders must
    // match exactly. The reference below is typed in with rounded values and can only come close.
    EXPECT_TRUE(identical(mine, rendered(derived, image)));
    // The rounded settings move a few pixels across a step of the noise's weight table.
    const FloatImage theirs = rendered(reference, image);
    // Differences up to 0.05 are ignored, larger ones are counted, and 0.5 or more fails at once.
    // The picture has 64 x 48 x 4 = 12288 samples, so the limit of one in 200 is 61 and at most 60
    // may be counted.
    int beyond = 0;
    for (std::size_t i = 0; i < mine.sampleCount(); ++i) {
        const float d = std::fabs(mine.buffer[i] - theirs.buffer[i]);
        beyond += d > 0.05f;
        ASSERT_LT(d, 0.5f) << i;
    }
    EXPECT_LT(beyond, static_cast<int>(mine.sampleCount() / 200));

    // Amount 0 must leave both float and 8-bit pictures untouched, even though Variation 0 still
    // describes a visible tint.
    leak.variableAt(0)->floatData()->value = 0;
    EXPECT_TRUE(identical(rendered(leak, image), image));
    ByteImage bytes = picture<ByteImage>(3, 16, 8);
    EXPECT_TRUE(identical(rendered(leak, bytes), bytes));
}
