/*
 * Tests a filter that repaints one bad pixel, or a small disc around it, with the mean of the
 * pixels on a ring about it. repairFor turns the picked point, radius, pixel scale and render
 * region into a centre, a ring size and two squared radii; the renders then check that the change
 * stays within that disc. The picked point and the typed coordinates mirror each other through
 * variableChanged, so a test that writes one side must report it by its index.
 */
#include "filters/utility/imagemodstuckpixel.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/renderregion.h"
#include "overlaytestsupport.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using overlaytest::Box;
using overlaytest::changedBox;

// A picture with one bright pixel at (x, y) on a smooth ramp.
FloatImage stuckAt(int width, int height, int x, int y)
{
    // The ramp is linear both ways, so points placed evenly around a pixel average to that pixel's
    // own ramp value. This is how the tests know the repaired colour.
    FloatImage image(width, height, 3);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int k = 0; k < 3; ++k)
                image.row(r)[c * 3 + k] = static_cast<float>(c + r + k * 10);
    for (int k = 0; k < 3; ++k)
        image.row(y)[x * 3 + k] = 255.0f;
    return image;
}

// Writes the picked point, then reports variable 3, on which the filter copies it into variables 0
// and 1. Without the report the typed coordinates would keep their old values.
void pick(ImageModStuckPixel& filter, float x, float y)
{
    CurvePoint& point = filter.pixelVariable->pixelData()->points[0];
    point.x = x;
    point.y = y;
    filter.variableChanged(3);
}

TEST(DeadPixelTest, UnpickedItRepairsTheCentreFromItsEightNeighbours)
{
    ImageModStuckPixel filter;
    EXPECT_EQ(filter.version, 2);
    const ImageModStuckPixel::Repair repair = filter.repairFor(100, 80, 1.0f, nullptr);
    EXPECT_EQ(repair.centerX, 50);
    EXPECT_EQ(repair.centerY, 40);
    EXPECT_EQ(repair.ringPoints, 8);
    const FloatImage input = stuckAt(100, 80, 50, 40);
    const FloatImage out = filtertest::rendered(filter, input);
    // The box's right and bottom lie one past the last changed pixel, so this is exactly one
    // pixel.
    EXPECT_EQ(changedBox(out, input), (Box{50, 40, 51, 41}));
    // The ramp's eight neighbours average to the ramp's own value there.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out.row(40)[50 * 3 + k], 90.0f + k * 10, 1e-4f) << k;
}

TEST(DeadPixelTest, RadiusAndPixelScaleSizeTheDisc)
{
    struct Case {
        float radius;
        float scale;
        int ringPoints, inner, outer, margin;
    };
    // The radius is divided by the scale, and a scale of 0 or NaN counts as 1. Radius 5 at scale 2
    // is 2.5: the circumference 15.7 gives 15 points, 1.5 squared gives 2, 2.5 squared gives 6,
    // and the margin rounds up to 3. A radius of 1e30 acts as 10, and 0.25 gives the least values,
    // 8 points and squares of 1.
    for (const Case c : {Case{5, 1, 31, 16, 25, 5}, Case{5, 2, 15, 2, 6, 3}, Case{1, 4, 8, 1, 1, 1},
                         Case{5, 0, 31, 16, 25, 5}, Case{5, NAN, 31, 16, 25, 5}, Case{1e30f, 1, 62, 81, 100, 10}}) {
        ImageModStuckPixel filter;
        filter.variableAt(2)->ensureFloat()->value = c.radius;
        const ImageModStuckPixel::Repair repair = filter.repairFor(200, 100, c.scale, nullptr);
        EXPECT_EQ(repair.ringPoints, c.ringPoints) << c.radius << " at " << c.scale;
        EXPECT_EQ(repair.innerSquared, c.inner) << c.radius << " at " << c.scale;
        EXPECT_EQ(repair.outerSquared, c.outer) << c.radius << " at " << c.scale;
        EXPECT_EQ(filter.pixelMargin(200, 100, c.scale), c.margin) << c.radius << " at " << c.scale;
    }
}

TEST(DeadPixelTest, TheDiscTakesTheMeanInsideAndFadesToTheRing)
{
    ImageModStuckPixel filter;
    filter.variableAt(2)->ensureFloat()->value = 5.0f;
    pick(filter, 30.0f, 20.0f);
    EXPECT_EQ(filter.floatAt(0), 30.0f);
    EXPECT_EQ(filter.floatAt(1), 20.0f);
    FloatImage input(60, 40, 3);
    for (std::size_t i = 0; i < input.sampleCount(); ++i)
        input.buffer[i] = 10.0f;
    // Only the first channel of the centre is off. The mean is taken from the ring, so the 250
    // must leave no trace.
    input.row(20)[30 * 3] = 250.0f;
    // Within distance 4 the mean, between 4 and 5 a fade to the ring: on a flat picture
    // everything is its colour again.
    const FloatImage out = filtertest::rendered(filter, input);
    for (std::size_t i = 0; i < out.sampleCount(); ++i)
        ASSERT_NEAR(out.buffer[i], 10.0f, 1e-5f) << i;
    FloatImage ramp = stuckAt(60, 40, 30, 20);
    const Box disc = changedBox(filtertest::rendered(filter, ramp), ramp);
    // Radius 5 about (30, 20) reaches columns 25 to 35 and rows 15 to 25. These are limits rather
    // than exact edges, as a faded pixel at the rim may come out unchanged.
    EXPECT_GE(disc.left, 25);
    EXPECT_LE(disc.right, 36);
    EXPECT_GE(disc.top, 15);
    EXPECT_LE(disc.bottom, 26);
}

TEST(DeadPixelTest, ARadiusJustAboveOneRepairsTheInnerDiscOnly)
{
    ImageModStuckPixel filter;
    filter.variableAt(2)->ensureFloat()->value = 1.2f; // inner and outer squares both 1
    pick(filter, 30.0f, 20.0f);
    const FloatImage input = stuckAt(60, 40, 30, 20);
    const FloatImage out = filtertest::rendered(filter, input);
    // A squared distance of at most 1 takes in the centre and its four direct neighbours, a cross
    // whose box is 3 x 3.
    EXPECT_EQ(changedBox(out, input), (Box{29, 19, 32, 22}));
    for (int y = 18; y <= 22; ++y)
        for (int x = 28; x <= 32; ++x) {
            const bool inner = (x - 30) * (x - 30) + (y - 20) * (y - 20) <= 1;
            for (int k = 0; k < 3; ++k) {
                const float v = out.row(y)[x * 3 + k];
                // Equal inner and outer squares leave the fade no width, and a division by that
                // width could give NaN.
                ASSERT_FALSE(std::isnan(v));
                if (!inner) {
                    EXPECT_EQ(v, input.row(y)[x * 3 + k]) << x << ", " << y;
                }
            }
        }
}

TEST(DeadPixelTest, PointsOutsideTheRenderFallBackToTheVisibleCentre)
{
    ImageModStuckPixel filter;
    pick(filter, 500.0f, 500.0f);
    EXPECT_EQ(filter.repairFor(100, 80, 1.0f, nullptr).centerX, 50);
    // A proxy of half size: the point (60, 40) of the source is (30, 20) rendered.
    pick(filter, 60.0f, 40.0f);
    RenderRegion region;
    region.fullWidth = 100;
    region.fullHeight = 80;
    region.scale = 2.0f;
    ImageModStuckPixel::Repair repair = filter.repairFor(100, 80, 1.0f, &region);
    EXPECT_EQ(repair.centerX, 30);
    EXPECT_EQ(repair.centerY, 20);
    // A part of the picture with crop margins: the point moves by both.
    region.scale = 1.0f;
    region.offsetX = 20;
    region.cropLeft = 10;
    region.cropTop = 5;
    repair = filter.repairFor(60, 60, 1.0f, &region);
    // Across, 60 - 20 - 10 = 30; down, 40 - 0 - 5 = 35.
    EXPECT_EQ(repair.centerX, 30);
    EXPECT_EQ(repair.centerY, 35);
    // Typed coordinates move the point.
    filter.variableAt(0)->ensureFloat()->value = 12.0f;
    // Index 0 reports the typed x, so the copy runs the other way from pick: out of the variable
    // and into the point.
    filter.variableChanged(0);
    EXPECT_EQ(filter.pixelVariable->pixelData()->points[0].x, 12.0f);
}

TEST(DeadPixelTest, UnpickedInACroppedPartItRepairsTheMiddleOfWhatTheCropKeeps)
{
    // A 400 x 300 part at (300, 250) of a 1000 x 800 picture, the crop taking 100 at the
    // left, 50 at the right, 20 at the top and 30 at the bottom.
    RenderRegion region;
    region.fullWidth = 1000;
    region.fullHeight = 800;
    region.offsetX = 300;
    region.offsetY = 250;
    region.cropLeft = 100;
    region.cropRight = 50;
    region.cropTop = 20;
    region.cropBottom = 30;
    FilterRenderContext ctx;
    ctx.region = &region;

    // The crop margins come off the part itself, which keeps columns 100 to 350 and rows 20 to
    // 270; their middles are 225 and 145.
    ImageModStuckPixel filter;
    // The ramp is already 225 + 145 = 370 here, so the 255 is darker than its surroundings. The
    // check needs only a pixel that differs from the mean of its ring.
    const FloatImage input = stuckAt(400, 300, 225, 145);
    FloatImage out = input;
    filter.processFloat(out, &ctx);
    EXPECT_EQ(changedBox(out, input), (Box{225, 145, 226, 146}));
    // A picked point outside the part falls back to the same place.
    pick(filter, 10.0f, 10.0f);
    const ImageModStuckPixel::Repair repair = filter.repairFor(400, 300, 1.0f, &region);
    EXPECT_EQ(repair.centerX, 225);
    EXPECT_EQ(repair.centerY, 145);
}

TEST(DeadPixelTest, APixelAtTheEdgeUsesTheRingPointsInside)
{
    ImageModStuckPixel filter;
    pick(filter, 0.0f, 0.0f);
    FloatImage input(10, 10, 4);
    for (std::size_t i = 0; i < input.sampleCount(); ++i)
        input.buffer[i] = (i % 4 == 3) ? 255.0f : 20.0f;
    input.buffer[0] = 200.0f;
    input.buffer[3] = 40.0f;
    const FloatImage out = filtertest::rendered(filter, input);
    // Ring points at negative coordinates must be left out of the count as well as the sum. The
    // neighbours inside hold 20, so counting an outside point as zero would pull the mean below
    // it.
    EXPECT_EQ(out.buffer[0], 20.0f);
    EXPECT_EQ(out.buffer[3], 255.0f); // the mean is opaque
    EXPECT_EQ(changedBox(out, input), (Box{0, 0, 1, 1}));
}

} // namespace
