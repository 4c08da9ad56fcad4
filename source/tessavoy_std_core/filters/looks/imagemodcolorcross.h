#pragma once

// Colorcross Camera: a cross-processed look. Each colour channel goes through a curve
// of its own, five points whose inner three wander with Variation, so the curves depend
// on Variation alone and Amount mixes the result with the input. Alpha, the mask and
// the rest of the render context are not used; rows in parallel. One recipe for every
// version.
//
// Other looks run it as a step: ImageModColorcross(amount, variation) applied to their
// image with any context (or none).

#include "filters/looks/imagemodstyle.h"

class ImageModColorcross : public ImageModStyle
{
public:
    // The initial Amount and Variation; version 2.
    ImageModColorcross(float amount, float variation);

    // The red, green and blue curves of a Variation.
    static void channelCurves(float variation, Curve curves[3]);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
