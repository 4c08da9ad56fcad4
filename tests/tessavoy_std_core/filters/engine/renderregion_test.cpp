/*
 * Checks visibleCenter, which gives the centre of the picture inside its frame, measured from the
 * corner of the visible part. Each case runs on a float and on a byte image, which must agree.
 */
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderRegion, VisibleCenterOfThePictureInsideItsFrame)
{
    RenderRegion framed;
    framed.fullWidth = 1000;
    framed.fullHeight = 800;
    framed.frameLeft = 100;
    framed.frameRight = 100;
    framed.frameTop = 50;
    framed.frameBottom = 50;
    framed.offsetX = 200;
    framed.offsetY = 100;

    RenderRegion lopsided; // odd sizes give half pixels; an uneven frame moves the centre
    lopsided.fullWidth = 101;
    lopsided.fullHeight = 51;
    lopsided.frameLeft = 10;

    struct Case
    {
        const char* what;
        int width;
        int height;
        const RenderRegion* region;
        float x;
        float y;
    };
    // Framed, x: 100 + (1000 - 200) / 2 - 200 = 300, and y: 50 + (800 - 100) / 2 - 100 = 300.
    // Uneven, x: 10 + (101 - 10) / 2 = 55.5. Without a region the half pixel is dropped, so 101
    // gives 50.
    const Case cases[] = {
        { "no region, odd size", 101, 51, nullptr, 50.0f, 25.0f },
        { "no region, even size", 100, 50, nullptr, 50.0f, 25.0f },
        { "framed part", 300, 300, &framed, 300.0f, 300.0f },
        { "uneven frame", 10, 10, &lopsided, 55.5f, 25.5f },
    };
    for (const Case& c : cases) {
        float x = -1.0f, y = -1.0f;
        visibleCenter(x, y, FloatImage(c.width, c.height, 3), c.region);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        x = y = -1.0f;
        visibleCenter(x, y, ByteImage(c.width, c.height, 3), c.region);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }

    const RenderRegion fresh;
    EXPECT_EQ(fresh.scale, 1.0f);
    EXPECT_EQ(fresh.analysisImage, nullptr);
}

} // namespace
