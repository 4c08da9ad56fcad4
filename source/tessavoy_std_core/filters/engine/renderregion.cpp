/*
 * Gives position-based filters their centre and pixel scale, from the region when there is one,
 * else from the image itself.
 */
#include "filters/engine/renderregion.h"

#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <cmath>

void visibleCenter(float& x, float& y, int width, int height, const RenderRegion* region)
{
    if (!region) {
        x = static_cast<float>(width / 2);
        y = static_cast<float>(height / 2);
        return;
    }
    const RenderRegion& r = *region;
    // Full width 1000, frames 100 left and 50 right, offset 200: 425 + 100 - 200 = 325. The result
    // may lie outside the rendered part.
    x = static_cast<float>(
        static_cast<double>(r.fullWidth - r.frameRight - r.frameLeft) * 0.5 + r.frameLeft - r.offsetX);
    y = static_cast<float>(
        static_cast<double>(r.fullHeight - r.frameBottom - r.frameTop) * 0.5 + r.frameTop - r.offsetY);
}

void visibleCenter(float& x, float& y, const FloatImage& image, const RenderRegion* region)
{
    visibleCenter(x, y, image.width, image.height, region);
}

void visibleCenter(float& x, float& y, const ByteImage& image, const RenderRegion* region)
{
    visibleCenter(x, y, image.width, image.height, region);
}

float usablePixelScale(float scale)
{
    // NaN already fails the comparison; isfinite is needed for infinity.
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

float renderPixelScale(const FloatImage& image, const RenderRegion* region)
{
    // An unusable region scale becomes 1, without falling back to the image's.
    return usablePixelScale(region ? region->scale : image.scale);
}

float renderPixelScale(const ByteImage& image, const RenderRegion* region)
{
    return usablePixelScale(region ? region->scale : image.scale);
}
