#pragma once

// ImageModSpotSelector ("Spot Mask"): limits the next filter to a soft circular spot.
// The centre is a point of the full-resolution picture, so the spot stays on it at any
// zoom, crop or proxy scale; an unplaced centre (-1, -1) sits in the middle of the
// visible picture. The radius counts in full-resolution pixels; the edge falls from the
// amount at the centre to 0 at the radius, steeper with higher sharpness.

#include "filters/engine/imagemodpositionselector.h"

class ImageModSpotSelector : public ImageModPositionSelector
{
public:
    ImageModSpotSelector();

    ImageMod* clone() const override;

protected:
    void prepareGeometry(int width, int height, float imageScale, const RenderRegion* region) override;
    float weightAt(int x, int y) const override;
    void rowWeights(int y, int width, float* weights) const override;

private:
    float squaredRowDistance(int y) const;
    float weightAtDistance(int x, float dy2) const;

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
