#pragma once

// ImageModGradientSelector ("Gradient Mask"): fades the next filter in along the line
// from P1 to P2, from "Min Amount" before P1 to "Max Amount" beyond P2, constant along
// every line across it. The points are fractions of the full, uncropped picture, so
// the gradient stays put at any zoom, crop or proxy scale. "Falloff" moves the point
// of steepest change; 0.5 is linear.

#include "filters/engine/imagemodpositionselector.h"

class ImageModGradientSelector : public ImageModPositionSelector
{
public:
    ImageModGradientSelector();

    ImageMod* clone() const override;

protected:
    void prepareGeometry(int width, int height, float imageScale, const RenderRegion* region) override;
    float weightAt(int x, int y) const override;
    void rowWeights(int y, int width, float* weights) const override;

private:
    float rowTerm(int y) const;
    float weightAlong(int x, float rowTerm) const;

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
