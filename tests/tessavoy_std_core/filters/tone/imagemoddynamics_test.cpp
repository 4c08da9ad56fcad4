/*
 * Checks a filter that compares a picture with its own blurred copy and changes contrast by one of
 * two methods. The helper builds a filter from amount, method and radius, and notifies it of the
 * change so that its inner blur is ready before the first render. Float and 8-bit renders are held
 * against worked values, then the cases that must leave the picture alone are tried, and finally a
 * copied filter is made to blur with the current radius.
 */
#include "filters/tone/imagemoddynamics.h"

#include "filters/effects/imagemodblur.h"

#include "tessavoy_std_core/filters/allocationprobe.h"
#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

using namespace tonetest;

namespace {

// The settings are written straight into the variables, which tells the filter nothing. The
// closing variableChanged(1) is what passes the radius on to the inner blur, so it has to come
// after the radius is stored.
std::unique_ptr<ImageModDynamics> dynamics(float amount, int method, float radius = 50.0f)
{
    auto d = std::make_unique<ImageModDynamics>();
    d->variableAt(0)->floatData()->value = amount;
    d->variableAt(1)->floatData()->value = radius;
    d->variableAt(2)->choiceData()->selectedIndex = method;
    d->variableChanged(1);
    return d;
}

// A dark picture with a bright square in the middle.
template <typename Image>
Image brightSquare(int channels)
{
    Image image = filled<Image>(40, 30, channels, 40.0f);
    // The square covers columns 18 to 21 and rows 13 to 16, so column 17 is the last dark one to
    // its left. Looping over colorChannels leaves an alpha sample at the fill value.
    for (int y = 13; y < 17; ++y)
        for (int x = 18; x < 22; ++x)
            for (int k = 0; k < image.colorChannels; ++k)
                setSample(image, x, y, k, 200.0f);
    return image;
}

} // namespace

TEST(ImageModDynamics, OverlayPullsFlatAreasTowardMidGrey)
{
    const std::unique_ptr<ImageModDynamics> filter = dynamics(100, kDynamicsOverlay);
    ImageModDynamics& d = *filter;
    // 50 x (2/255) x (255 - 50) and 255 - 55 x (2/255) x 200.
    for (const auto& [value, expected, expectedByte] : {std::tuple{50.0f, 80.39f, 80}, {200.0f, 168.73f, 169}}) {
        const FloatImage image = rendered(d, filled<FloatImage>(24, 16, 4, value));
        // The 8-bit results round to the nearest level: 80.39 gives 80 and 168.73 gives 169, where
        // cutting off would give 168.
        const ByteImage bytes = rendered(d, filled<ByteImage>(24, 16, 4, value));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(sampleAt(image, 5, 7, k), expected, 0.01f) << value;
            EXPECT_EQ(sampleAt(bytes, 5, 7, k), expectedByte) << value;
        }
        EXPECT_EQ(sampleAt(image, 5, 7, 3), value);
        EXPECT_EQ(sampleAt(bytes, 5, 7, 3), value);
    }
    // One channel: the luminance is the channel itself.
    EXPECT_NEAR(sampleAt(rendered(d, filled<FloatImage>(24, 16, 1, 50.0f)), 3, 3), 80.39f, 0.01f);
}

// Full strength: brighter than the neighbourhood goes to white, darker to black; a flat
// area stays, though a float blur of it is flat only up to rounding.
TEST(ImageModDynamics, LuminanceSplitsEdgesAndKeepsFlatAreas)
{
    const std::unique_ptr<ImageModDynamics> filter = dynamics(100, kDynamicsLuminance, 100);
    ImageModDynamics& d = *filter;
    for (int channels : {1, 3}) {
        const FloatImage square = rendered(d, brightSquare<FloatImage>(channels));
        const ByteImage squareBytes = rendered(d, brightSquare<ByteImage>(channels));
        // By the margin formula in the last test, a picture 40 wide at radius 100 blurs over
        // ceil(40 x 100^2 x 0.000002 x 1.5) = 2 pixels. Column 17 therefore feels the square
        // beside it and drops to black, while (2, 2) is out of reach and keeps its 40.
        EXPECT_EQ(sampleAt(square, 19, 14), 255.0f) << channels;
        EXPECT_EQ(sampleAt(square, 17, 14), 0.0f) << channels;
        EXPECT_EQ(sampleAt(square, 2, 2), 40.0f) << channels;
        EXPECT_EQ(sampleAt(squareBytes, 19, 14), 255) << channels;
        EXPECT_EQ(sampleAt(squareBytes, 17, 14), 0) << channels;
        EXPECT_EQ(sampleAt(squareBytes, 2, 2), 40) << channels;
    }
    // The comparison is exact, so a tiny rounding difference between a pixel and its blur must not
    // count as an edge; at full strength it would otherwise end as black or white.
    for (float value : {50.0f, 37.3f, 200.0f, 128.0f}) {
        const FloatImage even = filled<FloatImage>(240, 10, 3, value);
        EXPECT_TRUE(identical(rendered(d, even), even)) << value;
        const ByteImage evenBytes = filled<ByteImage>(240, 10, 3, value);
        EXPECT_TRUE(identical(rendered(d, evenBytes), evenBytes)) << value;
    }
}

TEST(ImageModDynamics, AmountZeroMaskWeightsAndNoMemory)
{
    ImageModDynamics none;
    EXPECT_EQ(none.floatAt(0), 0.0f);
    const FloatImage colours = picture<FloatImage>(4, 30, 20);
    EXPECT_TRUE(identical(rendered(none, colours), colours));
    // Without memory for the blurred copy the picture stays as it was.
    for (int method : {kDynamicsOverlay, kDynamicsLuminance}) {
        const std::unique_ptr<ImageModDynamics> filter = dynamics(60, method, 80);
        // The picture is copied before the probe starts, because the probe is set to the byte size
        // of just such a copy. The filter then works in place, since rendered() would need an
        // image of that size for its result.
        FloatImage image(colours);
        allocationprobe::Probe full(image.sampleCount() * sizeof(float), true);
        filter->processFloat(image, nullptr);
        EXPECT_TRUE(identical(image, colours));
    }
    for (int method : {kDynamicsOverlay, kDynamicsLuminance}) {
        const std::unique_ptr<ImageModDynamics> filter = dynamics(60, method, 80);
        ImageModDynamics& d = *filter;
        expectMaskEnds(d, picture<FloatImage>(4, 30, 20));
        expectMaskEnds(d, picture<ByteImage>(3, 30, 20));
    }
}

// Radius reaches the inner blur at once and again in every copy the renderer makes.
TEST(ImageModDynamics, ClonesBlurWithTheCurrentRadius)
{
    const std::unique_ptr<ImageModDynamics> filter = dynamics(70, kDynamicsOverlay);
    ImageModDynamics& d = *filter;
    const FloatImage source = picture<FloatImage>(3, 60, 40);
    const FloatImage atFifty = rendered(d, source);
    d.variableAt(1)->floatData()->value = 90;
    d.variableChanged(1);
    EXPECT_EQ(d.innerBlur->floatAt(0), 90.0f);
    EXPECT_EQ(d.innerBlur->floatAt(1), 100.0f);
    EXPECT_EQ(d.innerBlur->choiceAt(2), 0);
    const std::unique_ptr<ImageMod> copy = copyOf(d);
    EXPECT_EQ(static_cast<ImageModDynamics&>(*copy).innerBlur->floatAt(0), 90.0f);
    // Two comparisons are needed: the copy must agree with its source, and both must differ from
    // the render at 50, or a blur stuck at the old radius would pass.
    const FloatImage atNinety = rendered(*copy, source);
    EXPECT_TRUE(identical(atNinety, rendered(d, source)));
    EXPECT_FALSE(identical(atNinety, atFifty));
    // The margin is the inner blur's: ceil(4000 x 90^2 x 0.000002 x 1.5).
    EXPECT_EQ(copy->pixelMargin(4000, 3000, 1.0f), 98);
    EXPECT_EQ(copy->pixelMargin(4000, 3000, 1.0f), ImageModBlur(90, 100, 0).pixelMargin(4000, 3000, 1.0f));
}
