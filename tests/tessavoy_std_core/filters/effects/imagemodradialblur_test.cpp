#include "filters/effects/imagemodradialblur.h"

#include "filters/effects/radialfalloff.h"
#include "filters/engine/blur.h"
#include "filters/engine/imagemodvaranimator.h"
#include "filters/engine/pixelops.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace effectstest;

namespace {

std::vector<float> listOf(const GrowArray<float>& list)
{
    return std::vector<float>(list.begin(), list.end());
}

// The design's steps one pixel at a time with the shared routines: per-pixel kernels
// along the rows of a copy, then along its columns; or a disc around each pixel.
template <typename Image>
Image reference(const Image& source, float amount, float falloffPercent, float radius, int method,
                const ImageModSelector* mask = nullptr)
{
    RadialFalloff falloff = radialFalloff(source, nullptr, nullptr, falloffPercent);
    falloff.outerRadius = falloff.halfDiagonal * (radius * 1.85f);
    const float longest = static_cast<float>(std::max(source.width, source.height)) * amount *
                          (method == 0 ? 1.5f : 1.0f) * 0.025f;
    Image image(source);
    Image copy(source);
    GrowArray<float> kernel;
    const auto each = [&](const auto& pixel) {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                float strength = falloff.strength(x, y);
                if (mask) {
                    if constexpr (std::is_same_v<Image, FloatImage>)
                        strength *= mask->maskWeightFloat(copy, x, y, nullptr);
                    else
                        strength *= mask->maskWeightByte(copy, x, y, nullptr);
                }
                const float reach = strength * longest;
                if (reach > 0.0f)
                    pixel(x, y, reach);
            }
    };
    constexpr bool kFloat = std::is_same_v<Image, FloatImage>;
    if (method == 2) {
        each([&](int x, int y, float reach) {
            auto* out = image.row(y) + static_cast<std::size_t>(x) * image.channels;
            if constexpr (kFloat)
                discBlurPixelFloat(copy, x, y, reach, out);
            else
                discBlurPixelByte(copy, x, y, reach, out);
        });
        return image;
    }
    const auto build = method == 0 ? buildEaseKernel : buildBoxKernel;
    each([&](int x, int y, float reach) {
        build(reach, kernel);
        if constexpr (kFloat)
            convolvePixelAlongRowFloat(copy, x, y, image, kernel);
        else
            convolvePixelAlongRowByte(copy, x, y, image, kernel);
    });
    copy.assign(image);
    each([&](int x, int y, float reach) {
        build(reach, kernel);
        if constexpr (kFloat)
            convolvePixelAlongColumnFloat(copy, x, y, image, kernel);
        else
            convolvePixelAlongColumnByte(copy, x, y, image, kernel);
    });
    if constexpr (kFloat)
        image.clamp(0.0f, 255.0f);
    return image;
}

// A mask that lets the blur in more and more toward the right, so that the reaches
// change along every row.
class RampMask : public ImageModSelector
{
public:
    RampMask() : ImageModSelector(GrowString("Ramp"), GrowString("")) {}
    ImageMod* clone() const override { return new RampMask; }
    float maskWeightFloat(const FloatImage& image, int x, int, const RenderRegion*) const override
    {
        return weight(image.width, x);
    }
    float maskWeightByte(const ByteImage& image, int x, int, const RenderRegion*) const override
    {
        return weight(image.width, x);
    }

private:
    static float weight(int width, int x) { return static_cast<float>(x + 1) / static_cast<float>(width); }
};

template <typename Image>
class ImageModRadialBlurTyped : public testing::Test
{
};

TYPED_TEST_SUITE(ImageModRadialBlurTyped, ImageTypes);

} // namespace

TEST(ImageModRadialBlur, Settings)
{
    ImageModRadialBlur blur(0.3f, 1.2f, 2);
    EXPECT_EQ(blur.name, GrowString("Radial Blur"));
    EXPECT_EQ(blur.title(), GrowString("Circular Blur"));
    EXPECT_TRUE(blur.placedOnImage());
    ASSERT_EQ(blur.variables.count, 5);
    const char* names[] = {"Amount", "Falloff", "Radius", "Blur Method", "Center"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(blur.variableAt(i)->name, GrowString(names[i]));
    EXPECT_EQ(blur.floatAt(0), 0.3f);
    EXPECT_EQ(blur.variableAt(0)->floatData()->displayMaximum, 100.0f);
    EXPECT_EQ(blur.floatAt(1), 50.0f);
    EXPECT_EQ(blur.floatAt(2), 1.2f);
    EXPECT_EQ(blur.choiceAt(3), 2);
    EXPECT_EQ(blur.variableAt(3)->choiceData()->entryCount(), 3);
    EXPECT_EQ(blur.variableAt(3)->choiceData()->shownName(1), GrowString("Box"));
    EXPECT_EQ(blur.variableAt(4), blur.centerVariable);
    EXPECT_EQ(blur.centerVariable->controlStyle, 14);
    EXPECT_TRUE(blur.centerVariable->pixelData()->draggable);
    EXPECT_TRUE(blur.centerVariable->pixelData()->allowOutside);
    const int cycles[] = {46, 66, 56, 114};
    ASSERT_EQ(blur.animators.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(blur.animators[i])->cycleFrames, cycles[i]);

    std::unique_ptr<ImageMod> copy(blur.clone());
    EXPECT_EQ(copy->floatAt(0), 0.5f);
    EXPECT_EQ(copy->floatAt(2), 1.0f);
    EXPECT_EQ(copy->choiceAt(3), 0);
}

TEST(ImageModRadialBlur, KernelsOfAFractionalReach)
{
    GrowArray<float> kernel;
    buildBoxKernel(1.5f, kernel);
    EXPECT_EQ(listOf(kernel), (std::vector<float>{0.125f, 0.25f, 0.25f, 0.25f, 0.125f}));
    buildBoxKernel(2.0f, kernel);
    EXPECT_EQ(listOf(kernel), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.2f, 0.2f}));
    buildEaseKernel(1.0f, kernel);
    EXPECT_EQ(listOf(kernel), (std::vector<float>{0.25f, 0.5f, 0.25f}));

    // A longer ease kernel is symmetric, falls away from its centre and sums to 1.
    buildEaseKernel(3.3f, kernel);
    ASSERT_EQ(kernel.count, 9);
    float sum = 0.0f;
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(kernel[k], kernel[8 - k]);
        if (k > 0 && k <= 4) {
            EXPECT_LT(kernel[k - 1], kernel[k]);
        }
        sum += kernel[k];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

// The longest reach is 2.5 % of the long side times Amount, half as far again for the
// Gaussian; the margin is one more. Stored amounts beyond reason stop at the long side.
TEST(ImageModRadialBlur, MarginFollowsTheLongestReach)
{
    ImageModRadialBlur gaussian(0.5f, 1, 0);
    EXPECT_EQ(gaussian.pixelMargin(4000, 3000, 1.0f), 76);
    EXPECT_EQ(gaussian.pixelMargin(3000, 4000, 2.0f), 76);
    ImageModRadialBlur box(0.5f, 1, 1);
    EXPECT_EQ(box.pixelMargin(4000, 3000, 1.0f), 51);
    ImageModRadialBlur circle(0.5f, 1, 2);
    EXPECT_EQ(circle.pixelMargin(4000, 3000, 1.0f), 51);
    ImageModRadialBlur huge(1.0e9f, 1, 0);
    EXPECT_EQ(huge.pixelMargin(4000, 3000, 1.0f), 4001);
}

// The filter's rows give exactly what the shared routines give pixel by pixel, for
// every method, with and without alpha, reaches short and long.
TYPED_TEST(ImageModRadialBlurTyped, RowsGiveTheSharedRoutinesResult)
{
    struct Case
    {
        float amount;
        float falloff;
        float radius;
        int channels;
    };
    const Case cases[] = {{1, 50, 1, 3}, {0.6f, 20, 0.4f, 4}, {1, 90, 1.5f, 1}};
    for (const Case& c : cases)
        for (int method : {0, 1, 2}) {
            const TypeParam source = picture<TypeParam>(c.channels, 131, 57);
            ImageModRadialBlur blur(c.amount, c.radius, method);
            blur.variableAt(1)->floatData()->value = c.falloff;
            TypeParam image(source);
            process(blur, image, nullptr);
            EXPECT_TRUE(identical(image, reference(source, c.amount, c.falloff, c.radius, method)))
                << method << " " << c.amount << " " << c.channels;
        }
}

// Reaches past the kernels summed tap by tap come from running sums: the tap-by-tap
// pixels within 2e-3 (float) or one level (8-bit, and only where a sum lies within
// rounding of a level), for every method; windows reaching far past the edges, thin
// pictures, reaches a mask varies along the rows, kernels of several hundred taps.
TYPED_TEST(ImageModRadialBlurTyped, LongReachesGiveTheTapByTapPixels)
{
    struct Case
    {
        int method;
        float amount; // far past 1, so that a small picture gets long reaches
        float falloff;
        int width;
        int height;
        int channels;
        bool ramp;
    };
    const Case cases[] = {
        {BlurGaussian, 20, 50, 131, 57, 3, false}, // reaches up to 98
        {BlurBox, 30, 50, 131, 57, 4, false},
        {BlurCircle, 20, 50, 131, 57, 3, false}, // discs up to 65
        {BlurGaussian, 20, 20, 3, 260, 4, true},
        {BlurBox, 25, 80, 260, 2, 1, true},
        {BlurCircle, 25, 50, 5, 150, 4, true},
        {BlurCircle, 16, 90, 120, 90, 1, true},
        {BlurGaussian, 20, 50, 2, 600, 3, false}, // up to 450: both lengths of running sums
        {BlurBox, 30, 60, 700, 3, 3, true},
    };
    RampMask ramp;
    for (const Case& c : cases) {
        const TypeParam source = picture<TypeParam>(c.channels, c.width, c.height);
        ImageModRadialBlur blur(c.amount, 1, c.method);
        blur.variableAt(1)->floatData()->value = c.falloff;
        TypeParam image(source);
        const FilterRenderContext ctx = contextWith(nullptr, c.ramp ? &ramp : nullptr);
        process(blur, image, &ctx);
        const TypeParam expected = reference(source, c.amount, c.falloff, 1, c.method, c.ramp ? &ramp : nullptr);
        int differing = 0;
        for (std::size_t i = 0; i < image.sampleCount(); ++i) {
            const float got = image.buffer[i];
            const float want = expected.buffer[i];
            if constexpr (std::is_same_v<TypeParam, FloatImage>)
                ASSERT_NEAR(got, want, 2e-3f) << c.method << " " << c.width << "x" << c.height << " at " << i;
            else
                ASSERT_LE(std::abs(got - want), 1.0f) << c.method << " " << c.width << "x" << c.height << " at " << i;
            differing += got != want;
        }
        if constexpr (std::is_same_v<TypeParam, ByteImage>) {
            EXPECT_LE(differing, static_cast<int>(image.sampleCount() / 50)) << c.method << " " << c.width;
        }
    }
}

// The centre pixel is never blurred; the corners are. Circle leaves alpha alone, the
// separable methods blur it like the colours.
TYPED_TEST(ImageModRadialBlurTyped, CentreAlphaAndCorners)
{
    const TypeParam source = picture<TypeParam>(4, 61, 41);
    for (int method : {0, 1, 2}) {
        ImageModRadialBlur blur(1, 1, method);
        TypeParam image = picture<TypeParam>(4, 61, 41);
        process(blur, image, nullptr);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(sampleAt(image, 30, 20, c), sampleAt(source, 30, 20, c)) << method;
        EXPECT_NE(sampleAt(image, 0, 0, 0), sampleAt(source, 0, 0, 0)) << method;
        bool alphaChanged = false;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 61; ++x)
                alphaChanged = alphaChanged || sampleAt(image, x, y, 3) != sampleAt(source, x, y, 3);
        EXPECT_EQ(alphaChanged, method != 2) << method;
    }
}

// Blurring a flat area keeps it: the 8-bit sums are stored once, never darkening.
TYPED_TEST(ImageModRadialBlurTyped, FlatAreaKeepsItsValue)
{
    for (int method : {0, 1, 2}) {
        ImageModRadialBlur blur(1, 0, method);
        TypeParam image = filled<TypeParam>(50, 30, 3, 173.0f);
        process(blur, image, nullptr);
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            ASSERT_NEAR(image.buffer[i], 173.0f, 1e-3f) << method << " at " << i;
    }
}

TEST(ImageModRadialBlur, AmountZeroMaskAndPlacedCentre)
{
    const FloatImage source = picture<FloatImage>(3, 40, 30);
    FloatImage image = picture<FloatImage>(3, 40, 30);
    ImageModRadialBlur none(0, 1, 0);
    none.processFloat(image, nullptr);
    EXPECT_TRUE(identical(image, source));

    LeftHalfMask mask;
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    ImageModRadialBlur blur(1, 1, 1);
    blur.processFloat(image, &ctx);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ(sampleAt(image, x, y), sampleAt(source, x, y)) << x << ", " << y;
    EXPECT_NE(sampleAt(image, 0, 0), sampleAt(source, 0, 0));

    // A placed point, in full-resolution pixels, is the sharp centre of a half-size render.
    ImageModRadialBlur placed(1, 1, 0);
    placed.centerVariable->pixelData()->points[0] = CurvePoint{10, 50};
    RenderRegion region = partOf(80, 60, 0, 0, 2.0f);
    const FilterRenderContext half = contextWith(&region);
    FloatImage part = picture<FloatImage>(3, 40, 30);
    placed.processFloat(part, &half);
    EXPECT_EQ(sampleAt(part, 5, 25), sampleAt(source, 5, 25));
    EXPECT_NE(sampleAt(part, 20, 15), sampleAt(source, 20, 15));
    EXPECT_NE(sampleAt(part, 39, 0), sampleAt(source, 39, 0));
}

// A stored Amount far out of range reaches at most across the picture.
TEST(ImageModRadialBlur, StoredAmountStaysBounded)
{
    for (int method : {0, 1, 2}) {
        ImageModRadialBlur blur(1.0e9f, 1, method);
        ByteImage image = picture<ByteImage>(3, 24, 16);
        blur.processByte(image, nullptr);
        EXPECT_EQ(sampleAt(image, 12, 8), sampleAt(picture<ByteImage>(3, 24, 16), 12, 8));
    }
}
