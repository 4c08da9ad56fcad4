/*
 * Forwards the mask interface for both image types to three position-based hooks: prepareGeometry,
 * weightAt and rowWeights. Images supply just their size and scale, and the region given to the
 * weight methods is ignored, because the one in the context was already worked in during
 * preparation. A prepare method must therefore run before weights are asked for, and again when
 * size, scale or region changes.
 */
#include "filters/engine/imagemodpositionselector.h"

#include "filters/engine/filterrendercontext.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

float ImageModPositionSelector::maskWeightByte(const ByteImage&, int x, int y, const RenderRegion*) const
{
    return weightAt(x, y);
}

float ImageModPositionSelector::maskWeightFloat(const FloatImage&, int x, int y, const RenderRegion*) const
{
    return weightAt(x, y);
}

void ImageModPositionSelector::maskWeightsByte(const ByteImage& image, int y, const RenderRegion*,
                                               float* weights) const
{
    rowWeights(y, image.width, weights);
}

void ImageModPositionSelector::maskWeightsFloat(const FloatImage& image, int y, const RenderRegion*,
                                                float* weights) const
{
    rowWeights(y, image.width, weights);
}

void ImageModPositionSelector::prepareMask(const FloatImage& image, const FilterRenderContext& ctx)
{
    prepareGeometry(image.width, image.height, image.scale, ctx.region);
}

// An 8-bit render is prepared as a float one of the same size, scale and region.
void ImageModPositionSelector::prepareMaskByte(const ByteImage& image, const FilterRenderContext& ctx)
{
    prepareGeometry(image.width, image.height, image.scale, ctx.region);
}
