#pragma once

// ImageModSpotSelector ("Spot Mask"): limits the next filter to a soft circular spot.
// The centre is a point of the full-resolution picture, so the spot stays on it at any
// zoom, crop or proxy scale; an unplaced centre (-1, -1) sits in the middle of the
// visible picture. The radius counts in full-resolution pixels; the edge falls from the
// amount at the centre to 0 at the radius, steeper with higher sharpness.

#include "filters/engine/imagemodselector.h"

class ImageModSpotSelector : public ImageModSelector
{
public:
    ImageModSpotSelector();

    ImageMod* clone() const override;
    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion* region) const override;
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion* region) const override;
    void maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const override;
    void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region, float* weights) const override;
    void prepareMask(const FloatImage& image, const FilterRenderContext& ctx) override;
    void prepareMaskByte(const ByteImage& image, const FilterRenderContext& ctx) override;

private:
    template <typename Image>
    void prepare(const Image& image, const FilterRenderContext& ctx);
    float squaredRowDistance(int y) const;
    float weightAt(int x, float dy2) const;
    void rowWeights(int y, int width, float* weights) const;

    // Prepared state: the geometry in the rendered image's pixels.
    float amount = 0.0f;
    float radius = 0.0f;
    float sharpness = 0.0f;
    float exponent = 1.0f; // (1 - sharpness)^-1.68
    float scale = 1.0f;
    float centerX = 0.0f;
    float centerY = 0.0f;
    bool inverted = false;
};
