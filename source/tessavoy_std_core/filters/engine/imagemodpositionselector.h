#pragma once

// The shared base of the masks whose weight depends only on the pixel's position (spot,
// gradient, painted). Their geometry is prepared once per render from the image's size
// and scale and the render region, the same for an 8-bit render as for a float one, and
// their weights never read the pixels.

#include "filters/engine/imagemodselector.h"

class ImageModPositionSelector : public ImageModSelector
{
public:
    using ImageModSelector::ImageModSelector;

    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion* region) const final;
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion* region) const final;
    void maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const final;
    void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region, float* weights) const final;
    void prepareMask(const FloatImage& image, const FilterRenderContext& ctx) final;
    void prepareMaskByte(const ByteImage& image, const FilterRenderContext& ctx) final;

protected:
    // The geometry of one render of an image of that size and scale; region may be null.
    virtual void prepareGeometry(int width, int height, float imageScale, const RenderRegion* region) = 0;
    virtual float weightAt(int x, int y) const = 0;
    // weightAt for the columns 0 .. width - 1 of row y.
    virtual void rowWeights(int y, int width, float* weights) const = 0;
};
