/*
 * Tests the flare filter mostly through layout(), which turns the settings and the picture size
 * into a list of elements with positions, radii and colours, so geometry can be checked without
 * rendering. The typed kernel test renders whole pictures through process(), and the squash test
 * draws single discs. Settings are reached by index: 0 strength, 1 variation, 2 handle, 3 custom
 * colour. Each test builds its own filter, and a version set on it must come before the handle is
 * read, because the version decides the unit of the handle's coordinates.
 */
#include "filters/effects/imagemodlensflare.h"

#include "filters/engine/imagemodvaranimator.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace effectstest;

namespace {

// Overwrites the first stored point, so the handle's point list must not be empty. The unit
// follows the filter's version: full-resolution pixels under version 1, fractions of the picture
// under version 2.
void setHandle(ImageModLensFlare& flare, float x, float y)
{
    flare.variableAt(2)->pixelData()->points[0] = CurvePoint{x, y};
}

// Writes the stored value directly, which lets a test use negative or fractional variations such
// as -2444.999.
void setVariation(ImageModLensFlare& flare, float v)
{
    flare.variableAt(1)->floatData()->value = v;
}

// Extent of the red samples above 0 along a row and a column through the middle.
void discExtent(const ByteImage& disc, int& across, int& down)
{
    across = 0;
    down = 0;
    // One index serves both the row and the column, so the disc image has to be square. Each
    // comparison adds 0 or 1, which makes the results counts of lit pixels, faint edge pixels
    // included.
    for (int i = 0; i < disc.width; ++i) {
        across += sampleAt(disc, i, disc.height / 2) > 0;
        down += sampleAt(disc, disc.width / 2, i) > 0;
    }
}

template <typename Image>
class LensFlareKernel : public testing::Test
{
};
TYPED_TEST_SUITE(LensFlareKernel, ImageTypes);

} // namespace

TEST(ImageModLensFlare, Settings)
{
    ImageModLensFlare flare;
    EXPECT_EQ(flare.name, GrowString("Lens Flare"));
    EXPECT_EQ(flare.title(), GrowString("Lens Flare"));
    EXPECT_EQ(flare.version, 2);
    EXPECT_TRUE(flare.placedOnImage());
    EXPECT_FALSE(flare.needsAnalysisImage());
    ASSERT_EQ(flare.variables.count, 4);
    EXPECT_EQ(flare.floatAt(0), 0.5f);
    EXPECT_TRUE(flare.variableAt(0)->floatData()->useDisplayRange);
    EXPECT_EQ(flare.variableAt(1)->shownLabel(), GrowString("Remix"));
    // The variation may go past its maximum, unlike a clamped setting.
    EXPECT_FALSE(flare.variableAt(1)->floatData()->clampMaximum);
    const ImageModVariable* handle = flare.variableAt(2);
    EXPECT_EQ(handle->name, GrowString("Handle"));
    ASSERT_NE(handle->pixelData(), nullptr);
    EXPECT_TRUE(handle->pixelData()->draggable);
    EXPECT_TRUE(handle->pixelData()->allowOutside);
    EXPECT_EQ(handle->pixelData()->points[0].x, 0.0f);
    EXPECT_EQ(handle->controlStyle, 15);
    EXPECT_EQ(flare.variableAt(3)->name, GrowString("Custom Coloring"));
    EXPECT_EQ(flare.colorAt(3).r + flare.colorAt(3).g + flare.colorAt(3).b, 0.0f);
    ASSERT_EQ(flare.animators.count, 2);
    EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(flare.animators[0])->cycleFrames, 149);
    EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(flare.animators[1])->cycleFrames, 25);

    // The version change restyles the existing handle variable in place, so the pointer taken
    // earlier shows the new style. The clone has to carry the version over and style its own
    // handle to match.
    flare.setVersion(1);
    EXPECT_EQ(handle->controlStyle, 14);
    std::unique_ptr<ImageMod> copy(flare.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(copy->variableAt(2)->controlStyle, 14);
}

// What the variation draws: the number of elements, pictures or discs, the base hue.
TEST(ImageModLensFlare, VariationsGiveTheirFlares)
{
    struct Case
    {
        float variation;
        // -1 skips the check on the number of elements.
        int count;
        int discs; // -1: either
        float baseHue;
    };
    for (const Case c : {Case{0, 8, 0, 180}, Case{2, 7, 1, 180}, Case{3, 4, 0, 180}, Case{100, 10, -1, 180},
                         Case{-2444.999f, -1, -1, -59.76f}}) {
        ImageModLensFlare flare;
        flare.variableAt(0)->floatData()->value = 1.0f;
        setVariation(flare, c.variation);
        // No context is passed, so the 300 x 200 image counts as the whole picture and the handle
        // stays at its default corner.
        const LensFlareLayout plan = flare.layout(300, 200, 1.0f, nullptr);
        ASSERT_TRUE(plan.draws);
        if (c.count >= 0) {
            EXPECT_EQ(static_cast<int>(plan.elements.size()), c.count) << c.variation;
        }
        if (c.discs >= 0) {
            EXPECT_EQ(plan.useDiscs, c.discs == 1) << c.variation;
        }
        EXPECT_NEAR(plan.baseHue, c.baseHue, 0.01f) << c.variation;
        // From the handle at the corner through the centre (150, 100) to (300, 200).
        for (const LensFlareElement& e : plan.elements) {
            // The line from (0, 0) through (150, 100) has y = 2x / 3, hence 2x = 3y; at the centre
            // both sides are 300.
            EXPECT_NEAR(e.light.x * 2.0f, e.light.y * 3.0f, 1e-2f) << c.variation;
            EXPECT_GE(e.light.x, 0.0f);
            EXPECT_LT(e.light.x, 300.0f);
            EXPECT_GT(e.size, 0);
            EXPECT_LE(e.size, 100);
            EXPECT_GE(e.light.opacity, 0.1f);
            EXPECT_LE(e.light.opacity, 1.0f);
            EXPECT_NEAR(e.light.innerRadius, e.light.outerRadius * plan.coreRatio, 1e-3f);
        }
    }
}

// With the handle level with the centre the flare runs along x (angle 0): elements away
// from the centre get discs narrower along x than across.
TEST(ImageModLensFlare, DiscsSquashedAlongTheFlareLine)
{
    ImageModLensFlare flare;
    setVariation(flare, 2);
    // On a 400 x 200 picture this is (0, 100), level with the centre at (200, 100). Variation 2 is
    // used because it draws discs, not pictures.
    setHandle(flare, 0.0f, 0.5f);
    const LensFlareLayout plan = flare.layout(400, 200, 1.0f, nullptr);
    ASSERT_TRUE(plan.useDiscs);
    EXPECT_EQ(plan.angle, 0.0f);
    int squashed = 0;
    for (const LensFlareElement& e : plan.elements) {
        EXPECT_EQ(e.light.y, 100.0f);
        EXPECT_LE(e.light.squash, 1.0f);
        // Nearly round or small discs prove nothing within the 3-pixel tolerance: at size 20 a
        // squash of 0.95 narrows the disc by a single pixel.
        if (e.light.squash > 0.95f || e.size < 20)
            continue;
        const double half = e.size * 0.5;
        // The caller owns the returned image. Both radii are cut to whole pixels, one source of
        // the difference the tolerance below allows.
        const std::unique_ptr<ByteImage> disc(discElementImage(
            e.size, static_cast<int>(plan.coreRatio * half), static_cast<int>(half), e.light.squash, plan.angle));
        int across, down;
        discExtent(*disc, across, down);
        // A disc 40 pixels high with squash 0.5 should be about 20 wide.
        EXPECT_NEAR(across, down * e.light.squash, 3.0) << e.size;
        ++squashed;
    }
    // Without this the test would pass even if the loop had skipped every element.
    EXPECT_GT(squashed, 0);
}

// The handle in pixels of the image being rendered: version 1 keeps full-resolution
// pixels, version 2 fractions of the uncropped full picture.
TEST(ImageModLensFlare, HandlePlacement)
{
    ImageModLensFlare old;
    old.setVersion(1);
    setHandle(old, 100, 50);
    // A reduction of 2 halves the stored pixels: (100, 50) becomes (50, 25).
    const LensFlareLayout halved = old.layout(300, 200, 2.0f, nullptr);
    EXPECT_EQ(halved.handleX, 50.0f);
    EXPECT_EQ(halved.handleY, 25.0f);

    ImageModLensFlare flare;
    setHandle(flare, 0.25f, 0.5f);
    const LensFlareLayout plain = flare.layout(200, 100, 1.0f, nullptr);
    EXPECT_EQ(plain.handleX, 50.0f);
    EXPECT_EQ(plain.handleY, 50.0f);
    // A part at (100, 40) of a 400 x 200 picture cropped by 20 left and 10 top, at
    // scale 2: 0.25 x 420 - 100 - 20 and 0.5 x 210 - 40 - 10.
    RenderRegion region = partOf(400, 200, 100, 40, 2.0f);
    region.cropLeft = 20;
    region.cropTop = 10;
    const FilterRenderContext ctx = contextWith(&region);
    // The region's scale does not enter the expected numbers, since a fraction of the picture
    // needs no conversion from full resolution. The negative x is valid: the handle lies 15 pixels
    // left of this part.
    const LensFlareLayout part = flare.layout(120, 80, 1.0f, &ctx);
    EXPECT_EQ(part.handleX, -15.0f);
    EXPECT_EQ(part.handleY, 55.0f);
}

// With the handle at (100, 50), exactly the centre of a 200 x 100 picture, the flare line has no
// direction. The angle then takes the fixed value 180 and the elements pile up on the centre,
// unsquashed.
TEST(ImageModLensFlare, HandleOnTheCentre)
{
    ImageModLensFlare flare;
    setHandle(flare, 0.5f, 0.5f);
    const LensFlareLayout plan = flare.layout(200, 100, 1.0f, nullptr);
    EXPECT_EQ(plan.angle, 180.0f);
    ASSERT_FALSE(plan.elements.empty());
    for (const LensFlareElement& e : plan.elements) {
        EXPECT_EQ(e.light.x, 100.0f);
        EXPECT_EQ(e.light.y, 50.0f);
        EXPECT_EQ(e.light.squash, 1.0f);
    }
}

// A fully saturated bright custom colour gives every element its hue and saturation.
TEST(ImageModLensFlare, CustomColoring)
{
    ImageModLensFlare flare;
    // Pure green has hue 120 and saturation 1, which must replace the hues each variation would
    // otherwise choose, for picture elements (0) and discs (2) alike.
    flare.variableAt(3)->setColor(0, 255, 0, 255);
    for (const float variation : {0.0f, 2.0f, 77.3f}) {
        setVariation(flare, variation);
        for (const LensFlareElement& e : flare.layout(300, 200, 1.0f, nullptr).elements) {
            EXPECT_NEAR(e.light.hue, 120.0f, 1e-3f);
            EXPECT_FLOAT_EQ(e.light.saturation, 1.0f);
        }
    }
}

TYPED_TEST(LensFlareKernel, RepeatsAndLeavesWhatItShould)
{
    const TypeParam image = picture<TypeParam>(4, 160, 100);
    for (const float variation : {0.0f, 2.0f}) {
        ImageModLensFlare flare;
        setVariation(flare, variation);
        TypeParam once = image;
        process(flare, once, nullptr);
        TypeParam twice = image;
        process(flare, twice, nullptr);
        EXPECT_FALSE(identical(once, image)) << variation;
        // Equal results from two runs of one filter object show that no generator state carries
        // over from the first render to the second.
        EXPECT_TRUE(identical(once, twice)) << variation;
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 160; x += 5)
                ASSERT_EQ(sampleAt(once, x, y, 3), sampleAt(image, x, y, 3)); // alpha kept
    }

    // No strength, no point, or a point far off the picture: nothing to draw.
    const TypeParam inRange = filled<TypeParam>(80, 50, 3, 60.0f);
    ImageModLensFlare none;
    none.variableAt(0)->floatData()->value = 0;
    // The same image passes through all the calls below without being reset, so a change made by
    // one of them would also fail the checks after it.
    TypeParam out = inRange;
    process(none, out, nullptr);
    EXPECT_TRUE(identical(out, inRange));
    ImageModLensFlare pointless;
    pointless.variableAt(2)->pixelData()->points.clear();
    process(pointless, out, nullptr);
    EXPECT_TRUE(identical(out, inRange));
    // Under version 2 these are fractions, so 1e30 on an 80-pixel width lands at 8e31, far beyond
    // what an int can hold; infinity must be handled as well.
    for (const float far : {1e30f, -1e30f, INFINITY}) {
        ImageModLensFlare distant;
        setHandle(distant, far, 0.3f);
        process(distant, out, nullptr);
        EXPECT_TRUE(identical(out, inRange)) << far;
    }
}
