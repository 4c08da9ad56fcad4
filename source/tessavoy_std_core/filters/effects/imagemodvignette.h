#pragma once

// Vignette: darkens the picture toward its edges (a negative Amount lightens it) by a
// radial ramp around a centre, reaching out with the visible picture's diagonal times
// Radius, its steepness set by "Sharpness" (shown as Falloff). The centre is the middle
// of the visible picture unless one is placed with the centre picker. Alpha is kept.
// The film looks build it with their own arguments and call its kernels directly.

#include "filters/engine/imagemod.h"

class ImageModVignette : public ImageMod
{
public:
    ImageModVariable* centerVariable = nullptr; // the "Center" point, one of variables

    ImageModVignette(float amount, float sharpness, float radius);

    ImageMod* clone() const override;
    bool placedOnImage() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
