/*
 * Tests a round mask whose weight is highest at a centre point and falls to nothing at its radius,
 * with an optional inversion. The centre is kept as a point of the full-resolution picture and is
 * converted to the rendered image through the RenderRegion; without a placed point the middle of
 * the picture is used. preparedWeight takes the region and has to come first, because the weightAt
 * calls after it take none and reuse what it set up.
 */
#include "filters/engine/imagemodspotselector.h"

#include "selectortests.h"

#include <gtest/gtest.h>

namespace {

// These positions follow the order of the selector's variables; the sixth, the preview colour,
// comes last and is reached by its own pointer.
enum Setting { kAmount, kRadius, kSharpness, kCenter, kMethod };

ImageModVariableDataPixel& center(ImageModSpotSelector& spot)
{
    return *spot.variableAt(kCenter)->pixelData();
}

void place(ImageModSpotSelector& spot, float x, float y)
{
    center(spot).points = { CurvePoint{ x, y } };
}

TEST(SpotMask, Settings)
{
    ImageModSpotSelector spot;
    ASSERT_EQ(spot.variables.count, 6);
    EXPECT_EQ(spot.kind(), kKindSelector);
    EXPECT_EQ(spot.variables.last(), spot.previewColorVariable);
    EXPECT_EQ(spot.floatAt(kRadius), 1000.0f);
    // The slider ends at 5000, but a larger radius can still be set, as the maximum is not
    // clamped.
    EXPECT_EQ(spot.variableAt(kRadius)->floatData()->sliderMaximum, 5000.0f);
    EXPECT_FALSE(spot.variableAt(kRadius)->floatData()->clampMaximum);
    EXPECT_EQ(spot.variableAt(kCenter)->controlStyle, 14);
    ASSERT_EQ(center(spot).points.count, 1);
    EXPECT_EQ(center(spot).points[0].x, -1.0f);
    EXPECT_TRUE(center(spot).draggable && center(spot).allowOutside);
}

TEST(SpotMask, UnplacedSitsInTheMiddleOfTheVisiblePicture)
{
    // The full picture 1000 x 800 in a frame of 100 / 50, its part from (200, 100) shown.
    RenderRegion region;
    region.fullWidth = 1000;
    region.fullHeight = 800;
    region.frameLeft = region.frameRight = 100;
    region.frameTop = region.frameBottom = 50;
    region.offsetX = 200;
    region.offsetY = 100;
    FloatImage part(400, 400, 3);
    ImageModSpotSelector spot;
    spot.variableAt(kRadius)->floatData()->value = 20.0f;
    // Equal borders on both sides leave the middle at (500, 400) of the full picture; minus the
    // offset (200, 100) this is (300, 300), not the middle (200, 200) of the rendered part.
    EXPECT_EQ(preparedWeight(spot, part, 300, 300, &region), 1.0f);
    EXPECT_LT(weightAt(spot, part, 301, 300), 1.0f);
    EXPECT_LT(weightAt(spot, part, 300, 299), 1.0f);

    // Without a region: the image's own centre by integer division.
    FloatImage image(101, 51, 3);
    EXPECT_EQ(preparedWeight(spot, image, 50, 25), 1.0f);
    EXPECT_LT(weightAt(spot, image, 51, 25), 1.0f);
    // A centre without any point counts as unplaced.
    center(spot).points.clear();
    EXPECT_EQ(preparedWeight(spot, image, 50, 25), 1.0f);
}

TEST(SpotMask, PlacedStaysOnItsPointOfTheFullPicture)
{
    struct Case
    {
        const char* what;
        float scale;
        int cropLeft, cropTop, offsetX, offsetY;
        int expectX, expectY; // where the point lands in the rendered image
    };
    // The point (1400, 700) of the full-resolution picture.
    const Case cases[] = {
        { "whole picture", 1.0f, 0, 0, 0, 0, 1400, 700 },
        { "proxy 1.4", 1.4f, 0, 0, 0, 0, 1000, 500 },
        { "cropped", 1.0f, 300, 200, 0, 0, 1100, 500 },
        { "zoomed part", 1.0f, 0, 0, 1350, 620, 50, 80 },
        { "all three", 1.4f, 100, 50, 850, 400, 50, 50 },
    };
    for (const Case& c : cases) {
        RenderRegion region;
        region.fullWidth = 3000;
        region.fullHeight = 2000;
        // The point is divided by the scale first, then crop and offset are subtracted in rendered
        // pixels. In the last case 1400 / 1.4 = 1000 and 1000 - 100 - 850 = 50, and likewise 700 /
        // 1.4 - 50 - 400 = 50.
        region.scale = c.scale;
        region.cropLeft = c.cropLeft;
        region.cropTop = c.cropTop;
        region.offsetX = c.offsetX;
        region.offsetY = c.offsetY;
        ImageModSpotSelector spot;
        place(spot, 1400.0f, 700.0f);
        spot.variableAt(kRadius)->floatData()->value = 50.0f;
        FloatImage image(1500, 800, 3);
        EXPECT_EQ(preparedWeight(spot, image, c.expectX, c.expectY, &region), 1.0f) << c.what;
        // All four neighbours must weigh less, which pins the centre to one exact pixel.
        for (const int d : { -1, 1 }) {
            EXPECT_LT(weightAt(spot, image, c.expectX + d, c.expectY), 1.0f) << c.what;
            EXPECT_LT(weightAt(spot, image, c.expectX, c.expectY + d), 1.0f) << c.what;
        }
    }
}

TEST(SpotMask, AmountRadiusSharpnessAndInversion)
{
    struct Case
    {
        const char* what;
        float amount, radius, sharpness;
        int method;
        int dx; // distance from the centre along x
        float expected;
    };
    // The straight fall gives 0.5 * (1 - 10 / 40) = 0.375. At half the radius a sharpness of 0.7
    // still gives half the amount, and sharpness 1 makes a hard step there. Inversion returns 1 -
    // weight, so the 0 past the radius becomes 1. A radius of 0 leaves just the centre pixel.
    const Case cases[] = {
        { "amount at the centre", 0.5f, 40, 0.5f, 0, 0, 0.5f },
        { "nothing past the radius", 0.5f, 40, 0.5f, 0, 41, 0.0f },
        { "inverted centre", 0.5f, 40, 0.5f, 1, 0, 0.5f },
        { "inverted past the radius", 0.5f, 40, 0.5f, 1, 50, 1.0f },
        { "sharpness 0 falls straight", 0.5f, 40, 0.0f, 0, 10, 0.375f },
        { "half the amount at half the radius", 0.8f, 40, 0.7f, 0, 20, 0.4f },
        { "sharpness 1 inside half the radius", 1.0f, 40, 1.0f, 0, 19, 1.0f },
        { "sharpness 1 past half the radius", 1.0f, 40, 1.0f, 0, 21, 0.0f },
        { "radius 0 at the centre", 0.7f, 0, 0.5f, 0, 0, 0.7f },
        { "radius 0 next to it", 0.7f, 0, 0.5f, 0, 1, 0.0f },
    };
    for (const Case& c : cases) {
        ImageModSpotSelector spot;
        spot.variableAt(kAmount)->floatData()->value = c.amount;
        spot.variableAt(kRadius)->floatData()->value = c.radius;
        spot.variableAt(kSharpness)->floatData()->value = c.sharpness;
        spot.variableAt(kMethod)->choiceData()->selectedIndex = c.method;
        place(spot, 50.0f, 30.0f);
        FloatImage image(120, 60, 3);
        EXPECT_EQ(preparedWeight(spot, image, 50 + c.dx, 30), c.expected) << c.what;
    }
}

TEST(SpotMask, BytesArePreparedLikeFloats)
{
    // An 8-bit render prepares the spot too: off its centre it is not 0.
    ImageModSpotSelector spot;
    spot.variableAt(kRadius)->floatData()->value = 40.0f;
    spot.variableAt(kSharpness)->floatData()->value = 0.0f;
    place(spot, 50.0f, 30.0f);
    ByteImage bytes(120, 60, 3);
    // 1 - 10 / 40 = 0.75. The middle of this image is (60, 30), so an unplaced spot would have
    // given 1 here.
    EXPECT_EQ(preparedWeight(spot, bytes, 60, 30), 0.75f);
}

} // namespace
