/*
 * Checks the weights a gradient mask gives to pixels between two points, P1 and P2. A test changes
 * the variables through setPoints and setFloat, then calls prepareFor, then reads weights with
 * weightAt; once a setting changes, prepareFor runs again before the next read. The points are
 * fractions of the picture, so the expected weights follow from how far a pixel lies along the
 * line from P1 to P2, held between the minimum and maximum amounts.
 */
#include "filters/engine/imagemodgradientselector.h"

#include "selectortests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The values are positions in the selector's variable list, so their order has to match it; the
// fifth variable is the preview colour and has no name here.
enum Setting { kMinAmount, kMaxAmount, kFalloff, kPoints };

void setPoints(ImageModGradientSelector& g, GrowArray<CurvePoint> points)
{
    g.variableAt(kPoints)->pixelData()->points = points;
}

void setFloat(ImageModGradientSelector& g, int index, float value)
{
    g.variableAt(index)->floatData()->value = value;
}

TEST(GradientMask, Settings)
{
    ImageModGradientSelector g;
    ASSERT_EQ(g.variables.count, 5);
    EXPECT_EQ(g.variables.last(), g.previewColorVariable);
    const ImageModVariable* points = g.variableAt(kPoints);
    EXPECT_EQ(points->controlStyle, 15);
    ASSERT_EQ(points->displayHints.count, 1);
    EXPECT_EQ(points->displayHints[0], GrowString("drawpointswithline"));
    ASSERT_EQ(points->pixelData()->points.count, 2);
    EXPECT_EQ(points->pixelData()->points[1].y, 0.2f);
}

TEST(GradientMask, DefaultsRiseFromEightyToTwentyPercentOfTheHeight)
{
    ImageModGradientSelector g;
    FloatImage image(10, 100, 3);
    prepareFor(g, image, nullptr);
    struct Row
    {
        int y;
        float expected;
    };
    // P1 at 0.8 of 100 rows is row 80 and P2 is row 20, so row 35 gives (80 - 35) / 60 = 0.75.
    // Rows outside that span hold 0 or 1.
    for (const Row r : { Row{ 99, 0.0f }, Row{ 80, 0.0f }, Row{ 50, 0.5f }, Row{ 35, 0.75f }, Row{ 20, 1.0f },
                         Row{ 0, 1.0f } })
        for (int x = 0; x < image.width; ++x)
            EXPECT_EQ(weightAt(g, image, x, r.y), r.expected) << x << ", " << r.y;
}

TEST(GradientMask, PointsAreFractionsOfTheUncroppedPicture)
{
    // Uncropped 60 rendered rows (120 full-resolution pixels), 10 cropped at the top, the
    // part starting 5 rows down: P1 lands on row 33, P2 on row -3.
    RenderRegion region;
    region.fullWidth = 40;
    region.fullHeight = 50;
    region.cropTop = 10;
    region.offsetY = 5;
    region.scale = 2.0f;
    ImageModGradientSelector g;
    FloatImage image(40, 40, 3);
    prepareFor(g, image, &region);
    EXPECT_EQ(weightAt(g, image, 3, 34), 0.0f);
    EXPECT_EQ(weightAt(g, image, 3, 33), 0.0f);
    // From row 33 to row -3 is a span of 36, so row 15 gives 18 / 36. Row 0 stops at 33 / 36
    // because P2 lies above the rendered part.
    EXPECT_EQ(weightAt(g, image, 3, 15), 0.5f);
    EXPECT_EQ(weightAt(g, image, 3, 0), 33.0f / 36.0f);
}

TEST(GradientMask, AlongADiagonal)
{
    ImageModGradientSelector g;
    setPoints(g, { CurvePoint{ 0.2f, 0.2f }, CurvePoint{ 0.8f, 0.8f } });
    setFloat(g, kMinAmount, 0.25f);
    setFloat(g, kMaxAmount, 0.75f);
    FloatImage image(100, 100, 3);
    prepareFor(g, image, nullptr);
    EXPECT_EQ(weightAt(g, image, 10, 15), 0.25f); // before P1
    EXPECT_EQ(weightAt(g, image, 90, 85), 0.75f); // beyond P2
    // One weight along a line across the gradient.
    const float across = weightAt(g, image, 50, 50);
    // Halfway between the points the weight is 0.25 + 0.5 * (0.75 - 0.25) = 0.5. Adding d to x and
    // taking it from y moves at right angles to the gradient, so the weight stays.
    EXPECT_FLOAT_EQ(across, 0.5f);
    for (int d : { 5, 20, 40 }) {
        EXPECT_FLOAT_EQ(weightAt(g, image, 50 + d, 50 - d), across) << d;
        EXPECT_FLOAT_EQ(weightAt(g, image, 50 - d, 50 + d), across) << d;
    }
}

TEST(GradientMask, ConstantOrMinimumEverywhere)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float minimum, maximum;
        GrowArray<CurvePoint> points;
        float expected;
    };
    // Coinciding points leave no direction to measure along. Like too few points or a NaN
    // coordinate, that has to end in the minimum; a NaN weight would fail the comparison, since
    // NaN equals nothing.
    const Case cases[] = {
        { "min = max", 0.4f, 0.4f, { CurvePoint{ 0.5f, 0.8f }, CurvePoint{ 0.5f, 0.2f } }, 0.4f },
        { "coinciding points", 0.3f, 0.9f, { CurvePoint{ 0.5f, 0.5f }, CurvePoint{ 0.5f, 0.5f } }, 0.3f },
        { "one point", 0.3f, 0.9f, { CurvePoint{ 0.1f, 0.5f } }, 0.3f },
        { "no point", 0.3f, 0.9f, {}, 0.3f },
        { "a point not a number", 0.3f, 0.9f, { CurvePoint{ nan, 0.5f }, CurvePoint{ 0.5f, 0.2f } }, 0.3f },
    };
    FloatImage image(20, 20, 3);
    for (const Case& c : cases) {
        ImageModGradientSelector g;
        setFloat(g, kMinAmount, c.minimum);
        setFloat(g, kMaxAmount, c.maximum);
        setPoints(g, c.points);
        prepareFor(g, image, nullptr);
        for (int y = 0; y < image.height; y += 3)
            for (int x = 0; x < image.width; x += 3)
                EXPECT_EQ(weightAt(g, image, x, y), c.expected) << c.what << " at " << x << ", " << y;
    }
}

TEST(GradientMask, Falloff)
{
    // P1 at row 80, P2 at row 20 of a 100-row image.
    FloatImage image(4, 100, 3);
    ImageModGradientSelector g;
    setFloat(g, kFalloff, 0.0f);
    prepareFor(g, image, nullptr);
    EXPECT_EQ(weightAt(g, image, 1, 81), 0.0f);
    EXPECT_EQ(weightAt(g, image, 1, 80), 0.0f);
    for (int y : { 79, 60, 21, 5 })
        EXPECT_EQ(weightAt(g, image, 1, y), 1.0f) << y; // a step at P1

    setFloat(g, kFalloff, 1.0f);
    prepareFor(g, image, nullptr);
    for (int y : { 79, 60, 21 })
        EXPECT_EQ(weightAt(g, image, 1, y), 0.0f) << y; // a step at P2
    EXPECT_EQ(weightAt(g, image, 1, 20), 1.0f);

    // Another falloff passes through (falloff, falloff), flat toward both ends.
    setFloat(g, kFalloff, 0.25f);
    prepareFor(g, image, nullptr);
    // Row 65 is (80 - 65) / 60 = 0.25 of the way from P1, where the weight equals the falloff.
    EXPECT_EQ(weightAt(g, image, 1, 65), 0.25f);
    EXPECT_LT(weightAt(g, image, 1, 74), 0.1f); // t = 0.1
    EXPECT_GT(weightAt(g, image, 1, 50), 0.5f);
}

} // namespace
