/*
 * Works out where a radial effect is centred, how large the visible picture is and how sharply the
 * effect falls off. Both overloads, float and 8-bit, go through one template, which takes the
 * middle of the visible picture first and then replaces it with a placed point. The outer radius
 * stays at 0 here, and strength() divides by it, so the caller has to set it before asking for any
 * strength.
 */
#include "filters/effects/radialfalloff.h"

#include "filters/engine/imagemodvariabledata.h"
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

namespace {

template <typename Image>
RadialFalloff falloffOf(const Image& image, const RenderRegion* region, const ImageModVariableDataPixel* center,
                        float falloffPercent)
{
    RadialFalloff f;
    // A falloff of 0 gives exponent 1; 50 gives 0.5^-1.68, about 3.2.
    f.exponent = std::pow(1.0f - falloffPercent * 0.01f, -1.68f);
    float cx = 0.0f;
    float cy = 0.0f;
    visibleCenter(cx, cy, image, region);
    f.centerX = saturateToInt(cx);
    f.centerY = saturateToInt(cy);
    f.visibleWidth = image.width;
    f.visibleHeight = image.height;
    if (region) {
        f.visibleWidth = region->fullWidth - region->frameRight - region->frameLeft;
        f.visibleHeight = region->fullHeight - region->frameBottom - region->frameTop;
    }
    const float halfWidth = static_cast<float>(f.visibleWidth) / 2.0f;
    const float halfHeight = static_cast<float>(f.visibleHeight) / 2.0f;
    f.halfDiagonal = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);

    // The point is scaled down by p, then moved by the region's offset and crop: x 2000 with p 2,
    // offset 300 and crop 100 gives 600. The result may lie outside the image.
    if (center && center->points.count > 0 && center->points[0].x != -1.0f && center->points[0].y != -1.0f) {
        const float p = renderPixelScale(image, region);
        float x = center->points[0].x / p;
        float y = center->points[0].y / p;
        if (region) {
            x = x - static_cast<float>(region->offsetX) - static_cast<float>(region->cropLeft);
            y = y - static_cast<float>(region->offsetY) - static_cast<float>(region->cropTop);
        }
        f.centerX = saturateToInt(x);
        f.centerY = saturateToInt(y);
    }
    return f;
}

} // namespace

RadialFalloff radialFalloff(const FloatImage& image, const RenderRegion* region,
                            const ImageModVariableDataPixel* center, float falloffPercent)
{
    return falloffOf(image, region, center, falloffPercent);
}

RadialFalloff radialFalloff(const ByteImage& image, const RenderRegion* region,
                            const ImageModVariableDataPixel* center, float falloffPercent)
{
    return falloffOf(image, region, center, falloffPercent);
}
