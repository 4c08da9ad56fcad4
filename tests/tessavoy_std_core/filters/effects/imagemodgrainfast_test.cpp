#include "filters/effects/imagemodgrainfast.h"

#include "filters/engine/imagemodvaranimator.h"
#include "platform/random.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace effectstest;

namespace {

// How many values the calling thread's generator gave since it was seeded with seed:
// where the next four values stand in the sequence of that seed.
int drawsSince(unsigned seed)
{
    int next[4];
    for (int& v : next)
        v = nextRandom();
    RandomSequence replay(seed);
    int window[4];
    for (int& v : window)
        v = replay.next();
    for (int n = 0; n < 1000000; ++n) {
        bool same = true;
        for (int k = 0; k < 4; ++k)
            same = same && window[(n + k) % 4] == next[k];
        if (same)
            return n;
        window[n % 4] = replay.next();
    }
    return -1;
}

void setSettings(ImageMod& grain, float amount, float scale, float uniformity)
{
    grain.variableAt(0)->floatData()->value = amount;
    grain.variableAt(1)->floatData()->value = scale;
    grain.variableAt(2)->floatData()->value = uniformity;
}

// Pass 0 and pass 1, as the renderer runs them.
template <typename Image>
void renderPasses(ImageMod& grain, Image& image, RenderRegion* region, int frame = 0)
{
    for (int pass = 0; pass < grain.passCount(); ++pass) {
        const FilterRenderContext ctx = contextWith(region, nullptr, pass, frame);
        if constexpr (std::is_same_v<Image, FloatImage>)
            grain.processFloat(image, &ctx);
        else
            grain.processByte(image, &ctx);
    }
}

} // namespace

TEST(ImageModGrainFast, SettingsPassesAndClone)
{
    ImageModGrainFast grain;
    EXPECT_EQ(grain.name, GrowString("Grain"));
    EXPECT_EQ(grain.title(), GrowString("Grain"));
    EXPECT_EQ(grain.description, GrowString("Apply film grain to the image."));
    EXPECT_EQ(grain.version, 3);
    EXPECT_EQ(grain.frameDuration(), 0.4f);
    EXPECT_TRUE(grain.needsFullResolution());
    EXPECT_EQ(grain.passCount(), 2);
    const char* names[] = {"Amount", "Scale", "Uniformity"};
    const float defaults[] = {25, 25, 50};
    const int cycles[] = {5, 8, 7};
    ASSERT_EQ(grain.variables.count, 3);
    ASSERT_EQ(grain.animators.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grain.variableAt(i)->name, GrowString(names[i]));
        EXPECT_EQ(grain.floatAt(i), defaults[i]);
        EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(grain.animators[i])->cycleFrames, cycles[i]) << names[i];
    }

    FloatImage image = picture<FloatImage>(3, 20, 20);
    grain.processFloat(image, nullptr);
    ASSERT_NE(grain.fGrainField, nullptr);
    grain.setVersion(1);
    EXPECT_EQ(grain.passCount(), 1);
    std::unique_ptr<ImageMod> copy(grain.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(static_cast<ImageModGrainFast*>(copy.get())->fGrainField, nullptr);
}

// A 100 x 100 picture without context: radius 0.53125, a 38 x 38 field of 3 x 3 stamps,
// laid one pixel apart because the radius is below one: 68 draws for the stamps and
// 2 x 38 x 38 x 4 for the sweeps.
TEST(ImageModGrainFast, FieldOfASmallPicture)
{
    ImageModGrainFast grain;
    const ImageModGrainFast::Setup setup = grain.setupFor(100, 100, 1.0f, nullptr);
    EXPECT_EQ(setup.radius, 0.53125f);
    EXPECT_EQ(setup.requestedSide, 39);
    EXPECT_EQ(setup.softeningRadius, 0.0f);
    const ImageModGrainFast::Layout layout = ImageModGrainFast::layoutFor(setup.radius, setup.requestedSide);
    EXPECT_EQ(layout.side, 38);
    EXPECT_EQ(layout.stampSize, 3);
    EXPECT_EQ(layout.step, 1.0f);
    EXPECT_EQ(layout.cells, 38);
    EXPECT_EQ(grain.pixelMargin(100, 100, 1.0f), 0);

    FloatImage first = picture<FloatImage>(3, 100, 100);
    seedRandom(4242);
    grain.processFloat(first, nullptr);
    EXPECT_EQ(drawsSince(4242), 11620);
    ASSERT_NE(grain.fGrainField, nullptr);
    EXPECT_EQ(grain.fGrainField->width, 38);
    EXPECT_EQ(grain.fGrainField->height, 38);
    EXPECT_EQ(grain.fGrainField->channels, 1);

    ImageModGrainFast again;
    FloatImage second = picture<FloatImage>(3, 100, 100);
    seedRandom(4242);
    again.processFloat(second, nullptr);
    EXPECT_TRUE(identical(first, second));
    EXPECT_FALSE(identical(first, picture<FloatImage>(3, 100, 100)));
}

// A 200 x 150 part of a 4000 x 3000 picture at Scale 100: radius 5.5, so a field of
// 77 x 77 from 13 x 13 stamps, 15 x 15 cells a sweep, softened because the grain is big.
TEST(ImageModGrainFast, FieldOfAPartOfALargePicture)
{
    ImageModGrainFast grain;
    setSettings(grain, 25, 100, 50);
    RenderRegion region = partOf(4000, 3000, 1200, 900);
    const FilterRenderContext ctx = contextWith(&region);
    const ImageModGrainFast::Setup setup = grain.setupFor(200, 150, 1.0f, &ctx);
    EXPECT_EQ(setup.radius, 5.5f);
    EXPECT_FLOAT_EQ(setup.softeningRadius, 1.2175f);
    const ImageModGrainFast::Layout layout = ImageModGrainFast::layoutFor(setup.radius, setup.requestedSide);
    EXPECT_EQ(layout.side, 77);
    EXPECT_EQ(layout.stampSize, 13);
    EXPECT_EQ(layout.cells, 15);
    EXPECT_EQ(grain.pixelMargin(4000, 3000, 1.0f), 3);

    FloatImage image = picture<FloatImage>(3, 200, 150);
    seedRandom(77);
    renderPasses(grain, image, &region);
    EXPECT_EQ(drawsSince(77), 1868);
    ASSERT_NE(grain.fGrainField, nullptr);
    EXPECT_EQ(grain.fGrainField->width, 77);
}

TEST(ImageModGrainFast, AmountZeroOnlyClamps)
{
    ImageModGrainFast grain;
    setSettings(grain, 0, 25, 50);
    FloatImage image = filled<FloatImage>(30, 20, 3, 100.0f);
    setSample(image, 3, 4, 1, 300.0f);
    setSample(image, 5, 6, 2, -20.0f);
    grain.processFloat(image, nullptr);
    FloatImage expected = filled<FloatImage>(30, 20, 3, 100.0f);
    setSample(expected, 3, 4, 1, 255.0f);
    setSample(expected, 5, 6, 2, 0.0f);
    EXPECT_TRUE(identical(image, expected));
}

// The field is built once for its keys: a new frame or a new part of the picture moves
// it without a draw, a new Scale makes another.
TEST(ImageModGrainFast, FieldIsKeptUntilItsKeysChange)
{
    ImageModGrainFast grain;
    RenderRegion region = partOf(400, 300, 0, 0);
    FloatImage image = picture<FloatImage>(3, 200, 150);
    renderPasses(grain, image, &region);

    seedRandom(9);
    renderPasses(grain, image, &region, 3);
    region.offsetX = 100;
    region.offsetY = 50;
    renderPasses(grain, image, &region, 3);
    EXPECT_EQ(drawsSince(9), 0);

    grain.variableAt(1)->floatData()->value = 60;
    seedRandom(9);
    renderPasses(grain, image, &region);
    EXPECT_GT(drawsSince(9), 0);

    // Pass 1 of a clone that never built a field changes nothing.
    std::unique_ptr<ImageMod> copy(grain.clone());
    copy->copySettingsFrom(grain);
    const FloatImage before = picture<FloatImage>(3, 200, 150);
    FloatImage untouched = picture<FloatImage>(3, 200, 150);
    const FilterRenderContext applyOnly = contextWith(&region, nullptr, 1);
    copy->processFloat(untouched, &applyOnly);
    EXPECT_TRUE(identical(untouched, before));
}

// On a flat grey picture each pixel shows the field at its own position: frame 1 shifts
// the grain by 679 and 433 pixels, which the 396-pixel field wraps to 283 and 37.
TEST(ImageModGrainFast, FramesShiftTheSameField)
{
    ImageModGrainFast grain;
    FloatImage frame0 = filled<FloatImage>(1000, 1000, 3, 128.0f);
    FloatImage frame1 = filled<FloatImage>(1000, 1000, 3, 128.0f);
    grain.processFloat(frame0, nullptr);
    ASSERT_NE(grain.fGrainField, nullptr);
    EXPECT_EQ(grain.fGrainField->width, 396);
    FilterRenderContext second = contextWith(nullptr, nullptr, -1, 1);
    grain.processFloat(frame1, &second);
    EXPECT_NE(sampleAt(frame0, 0, 0), sampleAt(frame0, 283, 37));
    // Frame -1 moves the grain back: -679 and -433 wrap to 113 and 359, never outside.
    FloatImage before = filled<FloatImage>(1000, 1000, 3, 128.0f);
    FilterRenderContext previous = contextWith(nullptr, nullptr, -1, -1);
    grain.processFloat(before, &previous);
    const int probes[][2] = {{0, 0}, {5, 0}, {0, 9}, {112, 358}, {900, 950}};
    for (const auto& p : probes) {
        EXPECT_EQ(sampleAt(frame1, p[0], p[1]), sampleAt(frame0, (p[0] + 283) % 396, (p[1] + 37) % 396))
            << p[0] << ", " << p[1];
        EXPECT_EQ(sampleAt(before, p[0], p[1]), sampleAt(frame0, (p[0] + 113) % 396, (p[1] + 359) % 396))
            << p[0] << ", " << p[1];
    }
}

TEST(ImageModGrainFast, KeepsAlphaAndHonoursTheMask)
{
    ImageModGrainFast grain;
    grain.variableAt(0)->floatData()->value = 100;
    FloatImage image = filled<FloatImage>(60, 40, 4, 120.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            setSample(image, x, y, 3, 200.0f);
    grain.processFloat(image, nullptr);
    bool changed = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            EXPECT_EQ(sampleAt(image, x, y, 3), 200.0f);
            changed = changed || sampleAt(image, x, y, 0) != 120.0f;
        }
    EXPECT_TRUE(changed);

    LeftHalfMask mask;
    FloatImage masked = filled<FloatImage>(60, 40, 3, 120.0f);
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    grain.processFloat(masked, &ctx);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
            ASSERT_EQ(sampleAt(masked, x, y, 1), 120.0f) << x << ", " << y;
}

// The 8-bit kernel adds what the float one adds, stored truncated and held to 0..255.
TEST(ImageModGrainFast, BytesFollowTheFloatKernel)
{
    ImageModGrainFast grain;
    grain.variableAt(0)->floatData()->value = 100;
    FloatImage floats = picture<FloatImage>(3, 80, 60);
    ByteImage bytes = picture<ByteImage>(3, 80, 60);
    seedRandom(5);
    grain.processFloat(floats, nullptr);
    grain.processByte(bytes, nullptr); // the field is kept
    for (std::size_t i = 0; i < floats.sampleCount(); ++i)
        ASSERT_NEAR(bytes.buffer[i], std::trunc(floats.buffer[i]), 1.0) << i;
}

// A field side of 0 cannot tile: the picture stays as it was and nothing is drawn.
TEST(ImageModGrainFast, NoFieldLeavesThePicture)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        float scale;
    };
    const Case cases[] = {
        {"under three pixels", 2, 2, 25},
        {"grain larger than the field", 40, 30, 1.0e9f},
    };
    for (const Case& c : cases) {
        ImageModGrainFast grain;
        grain.variableAt(1)->floatData()->value = c.scale;
        const FloatImage before = picture<FloatImage>(3, c.width, c.height);
        FloatImage image = picture<FloatImage>(3, c.width, c.height);
        seedRandom(3);
        grain.processFloat(image, nullptr);
        EXPECT_EQ(grain.fGrainField, nullptr) << c.what;
        EXPECT_TRUE(identical(image, before)) << c.what;
        EXPECT_EQ(drawsSince(3), 0) << c.what;
    }
}
