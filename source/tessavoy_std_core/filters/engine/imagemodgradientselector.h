#pragma once

// ImageModGradientSelector ("Gradient Mask"): fades the next filter in along the line
// from P1 to P2, from "Min Amount" before P1 to "Max Amount" beyond P2, constant along
// every line across it. The points are fractions of the full, uncropped picture, so
// the gradient stays put at any zoom, crop or proxy scale. "Falloff" moves the point
// of steepest change; 0.5 is linear.

#include "filters/engine/imagemodselector.h"

class ImageModGradientSelector : public ImageModSelector
{
public:
    ImageModGradientSelector();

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
    float rowTerm(int y) const;
    float weightAt(int x, float rowTerm) const;
    void rowWeights(int y, int width, float* weights) const;

    // Prepared state, in the rendered image's pixels.
    float minimum = 0.0f;
    float maximum = 0.0f;
    float falloff = 0.5f;
    float exponent = 1.0f; // of the falloff curve, when falloff is not 0.5
    float startX = 0.0f; // P1
    float startY = 0.0f;
    float length = 0.0f; // |P2 - P1|
    float unitX = 0.0f; // (P2 - P1) / length
    float unitY = 0.0f;
};
