#include "filters/effects/imagemodsharpen.h"

#include "filters/engine/blur.h"
#include "filters/engine/imagemodvaranimator.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace effectstest;

namespace {

std::unique_ptr<ImageModSharpen> sharpenOf(float amount, int version = 2)
{
    auto s = std::make_unique<ImageModSharpen>();
    s->variableAt(0)->floatData()->value = amount;
    s->setVersion(version);
    return s;
}

// The design's own steps: the picture convolved with the whole kernel, added back.
FloatImage reference(const FloatImage& source, float strength, float cell, int half)
{
    const int n = 2 * half + 1;
    std::vector<float> kernel(static_cast<std::size_t>(n) * n, -cell);
    kernel[static_cast<std::size_t>(half) * n + half] = (n * n - 1) * cell;
    FloatImage highPass(source.width, source.height, source.channels);
    convolveImage(source, kernel.data(), n, n, highPass);
    FloatImage out(source);
    for (std::size_t i = 0; i < out.sampleCount(); ++i)
        out.buffer[i] = std::clamp(source.buffer[i] + strength * highPass.buffer[i], 0.0f, 255.0f);
    return out;
}

template <typename Image>
class ImageModSharpenTyped : public testing::Test
{
};

TYPED_TEST_SUITE(ImageModSharpenTyped, ImageTypes);

} // namespace

TEST(ImageModSharpen, SettingsAndMargin)
{
    ImageModSharpen sharpen;
    EXPECT_EQ(sharpen.name, GrowString("Sharpen"));
    EXPECT_EQ(sharpen.title(), GrowString("Sharpen"));
    EXPECT_EQ(sharpen.description, GrowString("Sharpen the image using the specified amount."));
    EXPECT_EQ(sharpen.version, 2);
    EXPECT_TRUE(sharpen.needsFullResolution());
    ASSERT_EQ(sharpen.variables.count, 1);
    EXPECT_EQ(sharpen.floatAt(0), 50.0f);
    ASSERT_EQ(sharpen.animators.count, 1);
    EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(sharpen.animators[0])->cycleFrames, 59);

    sharpen.setVersion(1);
    std::unique_ptr<ImageMod> copy(sharpen.clone());
    EXPECT_EQ(copy->version, 2);
    copy->copySettingsFrom(sharpen);
    EXPECT_EQ(copy->version, 1);

    struct Case
    {
        float scale;
        int margin;
    };
    // Scales that are no usable number count as 1; the kernel never outgrows the picture.
    const Case cases[] = {{1.0f, 1}, {1.4f, 1}, {0.5f, 1}, {0.4f, 2}, {0.25f, 2}, {0.2f, 3},
                          {0.0f, 1}, {-2.0f, 1}, {NAN, 1}, {1.0e-9f, 300}};
    for (const Case& c : cases)
        EXPECT_EQ(sharpen.pixelMargin(300, 200, c.scale), c.margin) << c.scale;
}

// Amount 100 at full resolution: a lone 100 on 0 gets 8 x 100 more and its eight
// neighbours lose 100, held to 0..255. Versions 1 and 2 agree there.
TYPED_TEST(ImageModSharpenTyped, LonePixelAtFullResolution)
{
    for (int version : {1, 2}) {
        TypeParam image = filled<TypeParam>(7, 7, 3, 0.0f);
        setSample(image, 3, 3, 1, 100.0f);
        const auto sharpen = sharpenOf(100, version);
        process(*sharpen, image, nullptr);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(sampleAt(image, x, y, 1), x == 3 && y == 3 ? 255.0f : 0.0f) << x << ", " << y;
    }
}

// A render enlarged 2.5 times (scale 0.4) uses the 5 x 5 kernel of -2.5 around +60: a
// lone 100 on 50 reaches two pixels, not three.
TYPED_TEST(ImageModSharpenTyped, EnlargedRenderWidensTheKernel)
{
    TypeParam image = filled<TypeParam>(11, 11, 3, 50.0f);
    setSample(image, 5, 5, 0, 100.0f);
    RenderRegion region = partOf(11, 11, 0, 0, 0.4f);
    const FilterRenderContext ctx = contextWith(&region);
    const auto sharpen = sharpenOf(100);
    process(*sharpen, image, &ctx);
    EXPECT_EQ(sampleAt(image, 5, 5, 0), 255.0f);
    EXPECT_EQ(sampleAt(image, 7, 5, 0), 0.0f);  // 50 - 2.5 x 50
    EXPECT_EQ(sampleAt(image, 3, 3, 0), 0.0f);
    EXPECT_EQ(sampleAt(image, 8, 5, 0), 50.0f);
    EXPECT_EQ(sampleAt(image, 5, 2, 0), 50.0f);
    EXPECT_EQ(sampleAt(image, 7, 5, 1), 50.0f); // other channels stay flat
}

// A flat picture has no high-pass response at any scale, borders and alpha included.
TYPED_TEST(ImageModSharpenTyped, FlatPictureStays)
{
    for (float scale : {1.0f, 1.4f, 0.7f, 0.4f, 0.15f}) {
        TypeParam image = filled<TypeParam>(9, 8, 4, 100.0f);
        image.scale = scale;
        const auto sharpen = sharpenOf(100);
        process(*sharpen, image, nullptr);
        EXPECT_TRUE(identical(image, filled<TypeParam>(9, 8, 4, 100.0f))) << scale;
    }
}

// Rows are worked in blocks in place: on a tall picture the result is the design's
// convolution added back, exactly, whatever the kernel size; alpha is sharpened too.
TEST(ImageModSharpen, InPlaceRowsGiveTheConvolution)
{
    struct Case
    {
        float scale;
        int half;
    };
    const Case cases[] = {{1.0f, 1}, {0.4f, 2}, {0.05f, 10}};
    for (const Case& c : cases) {
        const FloatImage source = picture<FloatImage>(4, 23, 301);
        FloatImage image(source);
        image.scale = c.scale;
        const auto sharpen = sharpenOf(64);
        sharpen->processFloat(image, nullptr);
        const float strength = std::pow(0.64f, 1.5f);
        EXPECT_TRUE(identical(image, reference(source, strength, 1.0f / c.scale, c.half))) << c.scale;

        ByteImage bytes = picture<ByteImage>(4, 23, 301);
        bytes.scale = c.scale;
        sharpen->processByte(bytes, nullptr);
        const FloatImage expected = reference(source, strength, 1.0f / c.scale, c.half);
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
            ASSERT_EQ(bytes.buffer[i], static_cast<uint8_t>(expected.buffer[i])) << c.scale << " at " << i;
    }
}

TEST(ImageModSharpen, AmountZeroAndMask)
{
    FloatImage image = picture<FloatImage>(3, 12, 9);
    const auto none = sharpenOf(0);
    none->processFloat(image, nullptr);
    EXPECT_TRUE(identical(image, picture<FloatImage>(3, 12, 9)));

    LeftHalfMask mask;
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    const auto sharpen = sharpenOf(100);
    sharpen->processFloat(image, &ctx);
    FloatImage whole = picture<FloatImage>(3, 12, 9);
    sharpen->processFloat(whole, nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(sampleAt(image, x, y, c), x < 6 ? sampleAt(whole, x, y, c) : sampleAt(picture<FloatImage>(3, 12, 9), x, y, c));
}
