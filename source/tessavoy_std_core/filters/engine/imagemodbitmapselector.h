#pragma once

// ImageModBitmapSelector: a mask whose weights were computed beforehand into a
// one-channel float bitmap of the masked image's size (the samples are the weights
// themselves, not on the 0..255 scale). A compound bakes the mask around it this way.

#include "filters/engine/imagemodselector.h"

class ImageModBitmapSelector : public ImageModSelector
{
public:
    FloatImage* bitmap = nullptr; // owned; none in a new selector

    ImageModBitmapSelector();
    ~ImageModBitmapSelector() override;

    ImageMod* clone() const override; // without a bitmap
    // The bitmap's first sample at (x, y); 0 without a bitmap or outside it.
    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion* region) const override;
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion* region) const override;
    void maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const override;
    void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region, float* weights) const override;

private:
    float weightAt(int x, int y) const;
    void rowWeights(int y, int width, float* weights) const;
};
