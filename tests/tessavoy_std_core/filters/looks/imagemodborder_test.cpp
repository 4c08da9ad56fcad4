/*
 * Checks the geometry that ImageModBorder supplies by itself, through a subclass that adds nothing
 * but clone(). The output size is the part of the source left by the crop and the rotation, and
 * fitting either stretches the photo to the given size or keeps its aspect inside it. With no
 * frame to leave room for, the fitted image has to end up with zero margins.
 */
#include "filters/looks/imagemodborder.h"

#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The base's geometry with no frame of its own.
class BareBorder : public ImageModBorder
{
public:
    BareBorder()
        : ImageModBorder(GrowString("Bare Border"), GrowString(""))
    { }
    ImageMod* clone() const override { return new BareBorder(); }
};

TEST(ImageModBorderTest, IsAnOutputStageBorder)
{
    BareBorder border;
    EXPECT_EQ(border.kind(), kKindBorder);
    EXPECT_EQ(border.stage(), kStageOutput);
    EXPECT_EQ(border.border(), &border);
    ASSERT_EQ(border.tags.count, 1);
    EXPECT_EQ(border.tags[0], kTagBorder);
    // Without a frame both aspects pass through unchanged.
    EXPECT_EQ(border.outputAspect(1.5f), 1.5f);
    EXPECT_EQ(border.openingAspect(0.75f), 0.75f);
}

TEST(ImageModBorderTest, OutputSizeIsTheVisibleSource)
{
    const float zeros[4] = {0, 0, 0, 0};
    // Fractions cut from left, right, top and bottom: 4000 x 3000 becomes 2400 x 1500.
    const float crop[4] = {0.1f, 0.3f, 0.25f, 0.25f};
    // A turned photo is enlarged by this factor to fill its corners, so only 1 / zoom of each side
    // stays visible.
    const float zoom = rotationFillScale(4000.0f, 3000.0f, 3.0f);
    ASSERT_GT(zoom, 1.0f);
    struct Case {
        const float* crop;
        float degrees;
        float width, height;
    };
    // The expected sizes are compared exactly, so their float operations are written in the order
    // that gives the same rounding, such as 0.1f + 0.3f before the subtraction.
    const Case cases[] = {
        {nullptr, 0.0f, 4000.0f, 3000.0f},
        {zeros, 0.0f, 4000.0f, 3000.0f},
        {crop, 0.0f, 4000.0f * (1.0f - (0.1f + 0.3f)), 3000.0f * 0.5f},
        {nullptr, 3.0f, 4000.0f * (1.0f / zoom), 3000.0f * (1.0f / zoom)},
    };
    BareBorder border;
    for (const Case& c : cases) {
        float w = 0;
        float h = 0;
        border.outputSize(4000.0f, 3000.0f, c.crop, c.degrees, w, h);
        EXPECT_EQ(w, c.width) << c.degrees;
        EXPECT_EQ(h, c.height) << c.degrees;
    }
}

TEST(ImageModBorderTest, FitStretchesOrKeepsTheAspect)
{
    FloatImage source(300, 200, 3);
    source.clear();
    struct Case {
        bool stretch;
        float width, height;
        int outWidth, outHeight;
    };
    // Keeping 3:2, 100 x 100 gives 100 x 66.7, rounded to 67, and 300 x 100 is limited by its
    // height to 150 x 100. A box of 0.2 still gives one pixel.
    for (const Case c : {Case{true, 100, 100, 100, 100}, Case{false, 100, 100, 100, 67}, Case{false, 300, 100, 150, 100},
                         Case{false, 0.2f, 0.2f, 1, 1}}) {
        BareBorder border;
        FloatImage destination;
        EXPECT_EQ(border.fitImageFloat(source, &destination, c.width, c.height, nullptr, 0.0f, c.stretch), &destination);
        EXPECT_EQ(destination.width, c.outWidth) << c.width << " x " << c.height;
        EXPECT_EQ(destination.height, c.outHeight) << c.width << " x " << c.height;
    }
    // The base leaves no frame, whatever the destination or the source carried.
    for (const bool stretch : {true, false}) {
        BareBorder border;
        FloatImage framed(300, 200, 3);
        framed.clear();
        // Old margins on the source and the destination must both be dropped, even when the size
        // stays the same.
        framed.marginLeft = framed.marginBottom = 6;
        FloatImage destination(300, 200, 3);
        destination.marginLeft = destination.marginRight = destination.marginTop = destination.marginBottom = 12;
        border.fitImageFloat(framed, &destination, 300, 200, nullptr, 0.0f, stretch);
        EXPECT_EQ(destination.marginLeft, 0) << stretch;
        EXPECT_EQ(destination.marginRight, 0) << stretch;
        EXPECT_EQ(destination.marginTop, 0) << stretch;
        EXPECT_EQ(destination.marginBottom, 0) << stretch;
    }
    BareBorder border;
    // With a null destination the result is a new image that the caller has to delete.
    std::unique_ptr<FloatImage> made(border.fitImageFloat(source, nullptr, 40, 40, nullptr, 0.0f, true));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 40);
}

} // namespace
