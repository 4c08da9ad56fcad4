/*
 * Checks how the blur filter turns its settings into a radius, a mix and a margin, and how it
 * applies them to float and 8-bit pictures. The expected pictures come from calling the blur
 * routines directly with a radius worked out by hand, so the arithmetic of the filter is tested
 * here and not the quality of the blur. The radius is (Amount / 100) squared x the long side x
 * 0.02, times 1.5 for Gaussian, plus 1. Most tests are typed and run once for each image type.
 */
#include "filters/effects/imagemodblur.h"

#include "filters/engine/blur.h"
#include "filters/engine/imagemodvaranimator.h"

#include "effectstestsupport.h"
#include "tessavoy_std_core/filters/allocationprobe.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>

using namespace effectstest;

namespace {

// Needs no state of its own; it exists so that the typed tests below have a suite to bind the list
// of image types to.
template <typename Image>
class ImageModBlurTyped : public testing::Test
{
};
TYPED_TEST_SUITE(ImageModBlurTyped, ImageTypes);

// Produces the reference picture. The mix is a fraction here, so the filter's Mix of 100
// corresponds to 1.0, and the radius is in pixels rather than an Amount.
template <typename Image>
Image blurredBy(const Image& source, int method, float radius, float mix)
{
    Image image(source);
    if constexpr (std::is_same_v<Image, FloatImage>)
        blurImageFloat(image, method, radius, mix);
    else
        blurImageByte(image, method, radius, mix);
    return image;
}

// Works on a copy, so one source picture can be used for several filters and still serve as the
// unblurred reference. The kernel is chosen by the image type through process().
template <typename Image>
Image rendered(ImageMod& filter, const Image& source, const FilterRenderContext* ctx = nullptr)
{
    Image image(source);
    process(filter, image, ctx);
    return image;
}

} // namespace

TEST(ImageModBlur, Settings)
{
    ImageModBlur blur(30, 70, BlurCircle);
    EXPECT_EQ(blur.name, GrowString("Blur"));
    EXPECT_EQ(blur.title(), GrowString("Blur"));
    ASSERT_EQ(blur.variables.count, 3);
    const char* names[] = {"Amount", "Mix", "Blur Method"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blur.variableAt(i)->name, GrowString(names[i]));
    EXPECT_EQ(blur.floatAt(0), 30.0f);
    EXPECT_EQ(blur.variableAt(0)->floatData()->displayMaximum, 100.0f);
    EXPECT_EQ(blur.floatAt(1), 70.0f);
    EXPECT_EQ(blur.variableAt(1)->floatData()->maximum, 100.0f);
    EXPECT_EQ(blur.choiceAt(2), BlurCircle);
    EXPECT_EQ(blur.variableAt(2)->choiceData()->shownName(1), GrowString("Box"));
    const int cycles[] = {59, 51, 114};
    ASSERT_EQ(blur.animators.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(blur.animators[i])->cycleFrames, cycles[i]);

    std::unique_ptr<ImageMod> copy(blur.clone());
    // The clone goes back to the defaults, and with Amount 0 these describe a blur that changes
    // nothing.
    EXPECT_EQ(copy->floatAt(0), 0.0f);
    EXPECT_EQ(copy->floatAt(1), 100.0f);
    EXPECT_EQ(copy->choiceAt(2), BlurGaussian);
}

// The margin is the radius less 1, rounded up. Amount 50 with Gaussian on 4000 pixels gives 0.25 x
// 4000 x 0.02 x 1.5 = 30, while Amount 10 with Box on 100 pixels gives 0.02 and still needs a
// margin of 1. The long side counts whichever way the picture is turned, so 4000 x 10 has the same
// margin as 3000 x 4000.
TEST(ImageModBlur, MarginIsTheRadiusLessOne)
{
    struct Case
    {
        float amount;
        int method;
        int width, height;
        int margin;
    } cases[] = {
        {100, BlurGaussian, 4000, 3000, 120}, {100, BlurBox, 3000, 4000, 80}, {100, BlurCircle, 4000, 10, 80},
        {50, BlurGaussian, 4000, 3000, 30},   {10, BlurBox, 100, 50, 1},     {0, BlurGaussian, 4000, 3000, 0},
        // Stored beyond the range: held to 0..100.
        {std::numeric_limits<float>::quiet_NaN(), BlurBox, 4000, 3000, 0},   {-50, BlurBox, 4000, 3000, 0},
        {1e30f, BlurBox, 4000, 3000, 80},
    };
    for (const Case& c : cases) {
        ImageModBlur blur(0, 100, c.method);
        // Written straight into the stored value, past the constructor, so the range has to be
        // enforced where the margin is computed. NaN has to end up as 0 there.
        blur.variableAt(0)->floatData()->value = c.amount;
        // The third argument of 0.5 does not halve the margin: the first row still expects the
        // full 120.
        EXPECT_EQ(blur.pixelMargin(c.width, c.height, 0.5f), c.margin) << c.amount << " " << c.method;
    }
    // The largest picture side still gives a margin that fits.
    ImageModBlur blur(100, 100, BlurGaussian);
    // About 2147483647 x 0.02 x 1.5 = 64.4 million, so the result fits an int although the side
    // itself is the largest int.
    const int margin = blur.pixelMargin(INT_MAX, 1, 1.0f);
    EXPECT_GT(margin, 60000000);
    EXPECT_LT(margin, 70000000);
}

// The radius follows the whole picture's long side: 81 at Amount 100 on 4000 pixels
// (121 for Gaussian), whatever the size of the part in hand.
TYPED_TEST(ImageModBlurTyped, RadiusFromTheWholePicture)
{
    // The part is only 24 pixels wide. Taken from its own size the radius would be about 1.5
    // instead of 81, so the comparison fails clearly if the region is ignored.
    const TypeParam source = picture<TypeParam>(3, 24, 16);
    RenderRegion region = partOf(4000, 3000, 100, 200);
    const FilterRenderContext ctx = contextWith(&region);
    for (const auto& [method, radius] : {std::pair{BlurGaussian, 121.0f}, {BlurBox, 81.0f}, {BlurCircle, 81.0f}}) {
        ImageModBlur blur(100, 100, method);
        EXPECT_TRUE(identical(rendered(blur, source, &ctx), blurredBy(source, method, radius, 1.0f))) << method;
    }
    // Without a region, the image's own long side: (0.5)^2 x 200 x 0.02 + 1.
    const TypeParam wide = picture<TypeParam>(3, 200, 10);
    ImageModBlur box(50, 100, BlurBox);
    EXPECT_TRUE(identical(rendered(box, wide), blurredBy(wide, BlurBox, 2.0f, 1.0f)));
    // A context that carries no region has to behave exactly like a missing context.
    FilterRenderContext none;
    EXPECT_TRUE(identical(rendered(box, wide, &none), blurredBy(wide, BlurBox, 2.0f, 1.0f)));
    // A stored Amount beyond the range blurs as 100 does.
    ImageModBlur huge(100, 100, BlurBox);
    huge.variableAt(0)->floatData()->value = 1e9f;
    EXPECT_TRUE(identical(rendered(huge, source, &ctx), blurredBy(source, BlurBox, 81.0f, 1.0f)));
}

TYPED_TEST(ImageModBlurTyped, CopiesOnlyWhenMaskedAndNothingAtAmountZero)
{
    // Large enough that the blur's own scratch rows stay far below a picture's size.
    const TypeParam source = picture<TypeParam>(4, 160, 100);
    const std::size_t pictureBytes = source.sampleCount() * sizeof(*source.buffer);
    LeftHalfMask mask;
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    // Negative zero and NaN have to take the same early way out as plain zero, with a mask and
    // without one.
    for (float amount : {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ImageModBlur blur(0, 100, BlurGaussian);
        blur.variableAt(0)->floatData()->value = amount;
        for (const FilterRenderContext* c : {&ctx, static_cast<const FilterRenderContext*>(nullptr)}) {
            TypeParam image(source);
            // Starts only after the image has been copied, so the test's own allocation is not
            // counted.
            allocationprobe::Probe probe(pictureBytes);
            process(blur, image, c);
            EXPECT_EQ(probe.count(), 0) << amount;
            EXPECT_TRUE(identical(image, source)) << amount;
        }
    }
    ImageModBlur blur(40, 100, BlurGaussian);
    TypeParam image(source);
    {
        // The inner block ends this probe before the next one starts, so each counts a single
        // call. Without a mask the blur works in place and needs no copy of the picture.
        allocationprobe::Probe probe(pictureBytes);
        process(blur, image, nullptr);
        EXPECT_EQ(probe.large(), 0);
        EXPECT_FALSE(identical(image, source));
    }
    {
        allocationprobe::Probe probe(pictureBytes);
        process(blur, image, &ctx);
        // The image was already blurred by the block before; only the number of copies matters
        // here. The one allowed is the unblurred input that the mask blends back in.
        EXPECT_EQ(probe.large(), 1);
    }
    // Without memory for the copy, nothing is blurred past the mask.
    TypeParam kept(source);
    // Set up after the image, whose own copy would otherwise need the very memory that is being
    // withheld.
    allocationprobe::Probe full(pictureBytes, true);
    process(blur, kept, &ctx);
    EXPECT_TRUE(identical(kept, source));
}

TYPED_TEST(ImageModBlurTyped, MixesWithTheUnblurredPicture)
{
    const TypeParam source = picture<TypeParam>(3, 40, 30);
    ImageModBlur full(60, 100, BlurGaussian);
    const TypeParam blurred = rendered(full, source);
    ASSERT_FALSE(identical(blurred, source));
    // Mix 0 has to return the source exactly, even though Amount alone would give a visible blur.
    ImageModBlur none(60, 0, BlurGaussian);
    EXPECT_TRUE(identical(rendered(none, source), source));
    ImageModBlur half(60, 50, BlurGaussian);
    const TypeParam mixed = rendered(half, source);
    // Bytes: both halves were truncated once already.
    const float tolerance = std::is_same_v<TypeParam, FloatImage> ? 1e-4f : 1.0f;
    // In bytes a source of 101 and a true blur of 60.7 mix to 80.85, stored as 80, while the
    // average taken here uses the stored 60 and gives 80.5. Hence the tolerance of one whole step.
    for (std::size_t i = 0; i < source.sampleCount(); ++i) {
        const float average = (static_cast<float>(source.buffer[i]) + static_cast<float>(blurred.buffer[i])) * 0.5f;
        EXPECT_NEAR(static_cast<float>(mixed.buffer[i]), average, tolerance) << i;
    }
}

// Rendered with the whole picture's region and the filter's margin around it, a part
// comes out as those pixels of the whole picture do.
TYPED_TEST(ImageModBlurTyped, APartBlursAsTheWhole)
{
    const int fullWidth = 200, fullHeight = 120;
    const TypeParam whole = picture<TypeParam>(3, fullWidth, fullHeight);
    for (int method : {BlurGaussian, BlurBox}) {
        ImageModBlur blur(100, 100, method);
        const TypeParam wholeBlurred = rendered(blur, whole);
        const int margin = blur.pixelMargin(fullWidth, fullHeight, 1.0f);
        // The long side of 200 gives 200 x 0.02 = 4, and 6 for Gaussian. The sizes and offsets
        // below all depend on this value.
        ASSERT_EQ(margin, method == BlurGaussian ? 6 : 4);
        const int x0 = 50, y0 = 40, w = 60, h = 30;
        // The part is padded on every side: with a margin of 6 it is 72 x 42 pixels and starts at
        // 44, 34 in the whole picture. It has to lie inside that picture, since the loop reads its
        // samples without any bounds check of its own.
        TypeParam part(w + 2 * margin, h + 2 * margin, 3);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x)
                for (int k = 0; k < 3; ++k)
                    setSample(part, x, y, k, sampleAt(whole, x0 - margin + x, y0 - margin + y, k));
        // The offsets name the corner of the padded part, not of the 60 x 30 area wanted. The full
        // size is what keeps the radius equal to that of the whole picture.
        RenderRegion region = partOf(fullWidth, fullHeight, x0 - margin, y0 - margin);
        const FilterRenderContext ctx = contextWith(&region);
        process(blur, part, &ctx);
        // Only the inner area is compared. Pixels in the margin lack some of their neighbours and
        // may differ from the whole picture.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(sampleAt(part, margin + x, margin + y, k), sampleAt(wholeBlurred, x0 + x, y0 + y, k))
                        << method << " at " << x << "," << y;
    }
}

TYPED_TEST(ImageModBlurTyped, MaskBlendsTheBlurOverTheInput)
{
    const TypeParam source = picture<TypeParam>(3, 30, 20);
    ImageModBlur blur(80, 100, BlurBox);
    const TypeParam unmasked = rendered(blur, source);
    filtertest::FlatMask none(0.0f), full(1.0f);
    const FilterRenderContext noneCtx = contextWith(nullptr, &none), fullCtx = contextWith(nullptr, &full);
    EXPECT_TRUE(identical(rendered(blur, source, &noneCtx), source));
    EXPECT_TRUE(identical(rendered(blur, source, &fullCtx), unmasked));
    LeftHalfMask left;
    const FilterRenderContext leftCtx = contextWith(nullptr, &left);
    const TypeParam half = rendered(blur, source, &leftCtx);
    // The picture is 30 wide, so columns 0 to 14 have to hold the full blur and the rest the
    // untouched input, with no blending at the boundary.
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            ASSERT_EQ(sampleAt(half, x, y, 1), sampleAt(x < 15 ? unmasked : source, x, y, 1)) << x << "," << y;
}

TYPED_TEST(ImageModBlurTyped, EveryChannelIsBlurredAlphaToo)
{
    for (int channels : {1, 3, 4}) {
        const TypeParam source = picture<TypeParam>(channels, 30, 20);
        for (int method : {BlurGaussian, BlurBox, BlurCircle}) {
            ImageModBlur blur(100, 100, method);
            const TypeParam image = rendered(blur, source);
            // (100 x 0.01)^2 x 30 x 0.02, times 1.5 for Gaussian, plus 1.
            const float radius = 30.0f * 0.02f * (method == BlurGaussian ? 1.5f : 1.0f) + 1.0f;
            // For 30 pixels the radius is 30 x 0.02 + 1 = 1.6, or 1.9 for Gaussian.
            EXPECT_TRUE(identical(image, blurredBy(source, method, radius, 1.0f))) << channels << " " << method;
            bool lastChanged = false;
            // Starts at the last channel and steps a pixel at a time, so with four channels it
            // visits samples 3, 7, 11 and so on. The comparison above would still hold if the blur
            // routine itself skipped alpha, so this looks for a real change.
            for (std::size_t i = channels - 1; i < source.sampleCount(); i += channels)
                lastChanged = lastChanged || image.buffer[i] != source.buffer[i];
            EXPECT_TRUE(lastChanged) << channels << " " << method;
        }
    }
}
