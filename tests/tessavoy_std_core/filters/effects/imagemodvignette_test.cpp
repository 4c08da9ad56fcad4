/*
 * Checks the vignette filter by running it on small flat pictures, in float and byte form, and
 * comparing single samples with values worked out by hand. The constructor takes amount, falloff
 * and radius, which become variables 0 to 2, while the centre is variable 3 and is set separately
 * through a helper. Most tests build a filter, process one picture in place and then read it back,
 * so each new run needs a freshly filled picture. A null context means the whole picture at full
 * size, and a context adds a render region or a mask.
 */
#include "filters/effects/imagemodvignette.h"

#include "filters/engine/imagemodvaranimator.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace effectstest;

namespace {

// Overwrites the existing first point instead of adding one, so the centre variable must already
// hold a point, as the Settings test asserts.
void place(ImageModVignette& vignette, float x, float y)
{
    vignette.centerVariable->pixelData()->points[0] = CurvePoint{x, y};
}

} // namespace

TEST(ImageModVignette, Settings)
{
    ImageModVignette vignette(0.5f, 20, 1.5f);
    EXPECT_EQ(vignette.name, GrowString("Vignette"));
    EXPECT_EQ(vignette.title(), GrowString("Vignette"));
    EXPECT_TRUE(vignette.placedOnImage());
    EXPECT_EQ(vignette.pixelMargin(4000, 3000, 1.0f), 0);
    ASSERT_EQ(vignette.variables.count, 4);
    EXPECT_EQ(vignette.floatAt(0), 0.5f);
    EXPECT_EQ(vignette.variableAt(0)->floatData()->displayMinimum, -100.0f);
    EXPECT_TRUE(vignette.variableAt(0)->floatData()->useDisplayRange);
    EXPECT_EQ(vignette.floatAt(1), 20.0f);
    EXPECT_EQ(vignette.variableAt(1)->shownLabel(), GrowString("Falloff"));
    EXPECT_EQ(vignette.floatAt(2), 1.5f);
    ImageModVariable* center = vignette.variableAt(3);
    EXPECT_EQ(center, vignette.centerVariable);
    EXPECT_EQ(center->name, GrowString("Center"));
    EXPECT_EQ(center->controlStyle, 14);
    ASSERT_NE(center->pixelData(), nullptr);
    EXPECT_TRUE(center->pixelData()->draggable);
    EXPECT_TRUE(center->pixelData()->allowOutside);
    // The count is asserted before the first point is read. A fresh filter holds -1 there, which
    // marks the centre as not placed.
    ASSERT_EQ(center->pixelData()->points.count, 1);
    EXPECT_EQ(center->pixelData()->points[0].x, -1.0f);
    const int cycles[] = {46, 39, 56};
    // There are three animators for four variables. The cast below is unchecked, so it relies on
    // each of them being a float animator.
    ASSERT_EQ(vignette.animators.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(vignette.animators[i])->cycleFrames, cycles[i]);

    // A clone starts from the default settings 1, 50 and 1 and does not take over the 0.5, 20 and
    // 1.5 given above.
    std::unique_ptr<ImageMod> copy(vignette.clone());
    EXPECT_EQ(copy->floatAt(0), 1.0f);
    EXPECT_EQ(copy->floatAt(1), 50.0f);
    EXPECT_EQ(copy->floatAt(2), 1.0f);
}

// Amount 1, Falloff 50, Radius 1: a corner is half the reach out, t = 0.5, so it loses
// (1 - 0.95^3.2 / 2) x 255; the centre keeps its value. Amount -1 brightens as much.
TEST(ImageModVignette, WorkedCorner)
{
    ImageModVignette vignette(1, 50, 1);
    // The middle is pixel (100 / 2, 80 / 2) = (50, 40). The corner lies 64.03 pixels from it, half
    // of the 128.06 diagonal.
    FloatImage white = filled<FloatImage>(100, 80, 3, 255.0f);
    vignette.processFloat(white, nullptr);
    EXPECT_NEAR(sampleAt(white, 0, 0), 108.18f, 0.01f);
    EXPECT_EQ(sampleAt(white, 50, 40), 255.0f);
    EXPECT_EQ(sampleAt(white, 0, 0, 2), sampleAt(white, 0, 0, 0));

    ByteImage bytes = filled<ByteImage>(100, 80, 3, 255.0f);
    vignette.processByte(bytes, nullptr);
    EXPECT_EQ(sampleAt(bytes, 0, 0), 108.0f);
    EXPECT_EQ(sampleAt(bytes, 50, 40), 255.0f);

    // From black the corner gains what white lost there: 255 - 108.18 = 146.82.
    ImageModVignette lighten(-1, 50, 1);
    FloatImage black = filled<FloatImage>(100, 80, 4, 0.0f);
    lighten.processFloat(black, nullptr);
    EXPECT_NEAR(sampleAt(black, 0, 0), 146.82f, 0.01f);
    EXPECT_EQ(sampleAt(black, 0, 0, 3), 0.0f); // alpha kept
    EXPECT_EQ(sampleAt(black, 50, 40), 0.0f);

    FloatImage untouched = picture<FloatImage>(3, 20, 10);
    ImageModVignette(0, 50, 1).processFloat(untouched, nullptr);
    EXPECT_TRUE(identical(untouched, picture<FloatImage>(3, 20, 10)));
}

// Falloff 100 is a step at half the reach; Radius 0 changes everything but the centre.
TEST(ImageModVignette, ShapesOfTheRamp)
{
    struct Case
    {
        // Passed as the second constructor argument, the falloff.
        float sharpness;
        float radius;
        int x;
        float expected;
    };
    // A 201 x 1 row around its centre 100: the reach of Radius 1 is 201 pixels, so the
    // step of Falloff 100 (1.05 t = 0.5) lies 95.7 pixels out.
    const Case cases[] = {
        {100, 1, 100, 255}, {100, 1, 100 - 95, 255}, {100, 1, 100 - 96, 0}, {0, 0.5f, 1, 0},
        {0, 1, 0, 255 - 255 * 1.05f * (100.0f / 201.0f)}, {50, 0, 100, 255}, {50, 0, 99, 0},
    };
    // With falloff 0 the ramp is linear. At radius 0.5 the reach is 100.5, so column 1, 99 pixels
    // out, gives 1.05 x 0.985 = 1.03, which is held to 1 and leaves 0. At radius 1 column 0 gives
    // 1.05 x 100 / 201 = 0.522 and keeps about 121.8.
    for (const Case& c : cases) {
        ImageModVignette vignette(1, c.sharpness, c.radius);
        FloatImage row = filled<FloatImage>(201, 1, 3, 255.0f);
        vignette.processFloat(row, nullptr);
        EXPECT_NEAR(sampleAt(row, c.x, 0), c.expected, 0.01f) << c.sharpness << " " << c.radius << " " << c.x;
    }
}

// A point counts as placed only when neither coordinate is -1; a placed point is in
// full-resolution pixels of the uncropped picture, so it stays on its detail when the
// render is reduced, cropped and panned.
TEST(ImageModVignette, PlacedCentre)
{
    // The baseline with the centre left alone, which the half-placed points must match exactly.
    const FloatImage unplaced = [] {
        FloatImage image = filled<FloatImage>(60, 40, 3, 255.0f);
        ImageModVignette(1, 50, 1).processFloat(image, nullptr);
        return image;
    }();
    for (CurvePoint p : {CurvePoint{-1, 5}, CurvePoint{5, -1}}) {
        ImageModVignette vignette(1, 50, 1);
        place(vignette, p.x, p.y);
        FloatImage image = filled<FloatImage>(60, 40, 3, 255.0f);
        vignette.processFloat(image, nullptr);
        EXPECT_TRUE(identical(image, unplaced)) << p.x << ", " << p.y;
    }

    // The centre is given in full-resolution pixels, while the offsets and crop of the region
    // count in reduced pixels, so the division by the scale has to come first.
    ImageModVignette vignette(1, 50, 1);
    place(vignette, 240, 100);
    RenderRegion region = partOf(200, 150, 30, 15, 2.0f);
    region.cropLeft = 20;
    region.cropTop = 10;
    const FilterRenderContext ctx = contextWith(&region);
    FloatImage image = filled<FloatImage>(100, 80, 3, 255.0f);
    vignette.processFloat(image, &ctx);
    // 240 / 2 - 30 - 20 and 100 / 2 - 15 - 10
    EXPECT_EQ(sampleAt(image, 70, 25), 255.0f);
    // All four neighbours must be darker, so a centre that is off by even one pixel fails here.
    for (const auto& n : {std::pair{69, 25}, std::pair{71, 25}, std::pair{70, 24}, std::pair{70, 26}})
        EXPECT_LT(sampleAt(image, n.first, n.second), 255.0f) << n.first << ", " << n.second;

    // Zero is a real coordinate and must not be taken for unplaced. The far corner is then about
    // 70.7 pixels from the centre instead of 34.7, so it comes out darker than in the baseline.
    ImageModVignette atOrigin(1, 50, 1);
    place(atOrigin, 0, 0);
    FloatImage plain = filled<FloatImage>(60, 40, 3, 255.0f);
    atOrigin.processFloat(plain, nullptr);
    EXPECT_EQ(sampleAt(plain, 0, 0), 255.0f);
    EXPECT_LT(sampleAt(plain, 59, 39), sampleAt(unplaced, 59, 39));
}

TEST(ImageModVignette, HonoursTheMask)
{
    LeftHalfMask mask;
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    ImageModVignette vignette(1, 50, 1);
    ByteImage image = filled<ByteImage>(40, 30, 3, 200.0f);
    vignette.processByte(image, &ctx);
    EXPECT_LT(sampleAt(image, 0, 0), 200.0f);
    // This corner is nearly as far from the middle as the top left one and would darken too
    // without the mask.
    EXPECT_EQ(sampleAt(image, 39, 29), 200.0f);
}
