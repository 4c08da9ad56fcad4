#include "filters/effects/imagemodgrainlegacy.h"

#include "filters/engine/imagemodvaranimator.h"
#include "platform/random.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace effectstest;

namespace {

// Where two renders of the same part differ: per row and per column, whether any sample
// of it does.
template <typename Image>
struct Differences
{
    std::vector<bool> rows;
    std::vector<bool> columns;
    Differences(const Image& a, const Image& b) : rows(a.height), columns(a.width)
    {
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                for (int c = 0; c < a.channels; ++c)
                    if (sampleAt(a, x, y, c) != sampleAt(b, x, y, c))
                        rows[y] = columns[x] = true;
    }
    bool anyOf(const std::vector<bool>& v, int first, int end) const
    {
        return std::find(v.begin() + first, v.begin() + end, true) != v.begin() + end;
    }
};

template <typename Image>
Image renderedFrom(unsigned seed, float scale, int frame)
{
    ImageModGrainLegacy grain(100, scale, 50);
    RenderRegion region = partOf(4000, 3000, 1000, 800);
    const FilterRenderContext ctx = contextWith(&region, nullptr, 0, frame);
    Image image = picture<Image>(3, 200, 150);
    seedRandom(seed);
    process(grain, image, &ctx);
    return image;
}

template <typename Image>
class ImageModGrainLegacyEdges : public testing::Test
{
};

TYPED_TEST_SUITE(ImageModGrainLegacyEdges, ImageTypes);

} // namespace

TEST(ImageModGrainLegacy, SettingsAndClone)
{
    ImageModGrainLegacy grain(10, 20, 30);
    EXPECT_EQ(grain.name, GrowString("Grain Legacy"));
    EXPECT_EQ(grain.title(), GrowString("Grain Legacy"));
    EXPECT_EQ(grain.description, GrowString("Apply film grain to the image."));
    EXPECT_EQ(grain.frameDuration(), 0.4f);
    EXPECT_EQ(grain.version, 1);
    const float values[] = {10, 20, 30};
    const int cycles[] = {5, 8, 7};
    ASSERT_EQ(grain.variables.count, 3);
    ASSERT_EQ(grain.animators.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grain.floatAt(i), values[i]);
        EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(grain.animators[i])->cycleFrames, cycles[i]);
    }
    std::unique_ptr<ImageMod> copy(grain.clone());
    EXPECT_EQ(copy->floatAt(0), 25.0f);
    EXPECT_EQ(copy->floatAt(1), 25.0f);
    EXPECT_EQ(copy->floatAt(2), 50.0f);

    // A 4000-pixel picture at Scale 25: radius 1.625, margin ceil(3.25) + 1.
    ImageModGrainLegacy scale25(25, 25, 50);
    EXPECT_EQ(scale25.grainRadius(4000, 3000, 1.0f), 1.625f);
    EXPECT_EQ(scale25.pixelMargin(4000, 3000, 1.0f), 5);
    EXPECT_EQ(ImageModGrainLegacy(25, 0, 50).grainRadius(4000, 3000, 1.0f), 0.5f);
}

// Cells within about a margin of the part's edges take their draws from the noise table,
// so the outer rows and columns come out the same from any generator state; the inside
// does not. A frame changes the table's keys.
TYPED_TEST(ImageModGrainLegacyEdges, EdgesComeFromTheTable)
{
    const TypeParam a = renderedFrom<TypeParam>(1, 25, 0);
    const TypeParam b = renderedFrom<TypeParam>(987, 25, 0);
    const Differences<TypeParam> d(a, b);
    EXPECT_FALSE(d.anyOf(d.rows, 0, 4));
    EXPECT_FALSE(d.anyOf(d.rows, 146, 150));
    EXPECT_FALSE(d.anyOf(d.columns, 0, 4));
    EXPECT_FALSE(d.anyOf(d.columns, 196, 200));
    EXPECT_TRUE(d.anyOf(d.rows, 20, 130));

    const Differences<TypeParam> nextFrame(a, renderedFrom<TypeParam>(1, 25, 1));
    EXPECT_TRUE(nextFrame.anyOf(nextFrame.rows, 0, 4));
}

// At Scale 0 the dots are half a pixel across and every draw comes from the generator.
TYPED_TEST(ImageModGrainLegacyEdges, SmallDotsNeverUseTheTable)
{
    const Differences<TypeParam> d(renderedFrom<TypeParam>(1, 0, 0), renderedFrom<TypeParam>(987, 0, 0));
    EXPECT_TRUE(d.anyOf(d.rows, 0, 4));
    EXPECT_TRUE(d.anyOf(d.columns, 0, 4));
    EXPECT_TRUE(d.anyOf(d.rows, 146, 150));
}

TEST(ImageModGrainLegacy, AmountZeroOnlyClamps)
{
    ImageModGrainLegacy grain(0, 50, 50);
    FloatImage image = filled<FloatImage>(40, 30, 4, 90.0f);
    setSample(image, 1, 2, 0, 400.0f);
    grain.processFloat(image, nullptr);
    FloatImage expected = filled<FloatImage>(40, 30, 4, 90.0f);
    setSample(expected, 1, 2, 0, 255.0f);
    EXPECT_TRUE(identical(image, expected));

    ByteImage bytes = picture<ByteImage>(3, 40, 30);
    grain.processByte(bytes, nullptr);
    EXPECT_TRUE(identical(bytes, picture<ByteImage>(3, 40, 30)));
}

// Settings as a document may hold them: the stamp stays within the picture, and an
// empty or endless grid still ends.
TEST(ImageModGrainLegacy, StoredSettingsStayBounded)
{
    const float scales[] = {1.0e12f, INFINITY, NAN, -1.0e6f};
    for (float scale : scales) {
        ImageModGrainLegacy grain(50, scale, 50);
        FloatImage image = picture<FloatImage>(3, 30, 20);
        grain.processFloat(image, nullptr);
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            ASSERT_TRUE(image.buffer[i] >= 0.0f && image.buffer[i] <= 255.0f) << scale;
        EXPECT_LE(grain.pixelMargin(30, 20, 1.0f), 30) << scale;
    }
}
