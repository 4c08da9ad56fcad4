#pragma once

// Hue Saturation ("Saturation Curve" in documents): scales each pixel's saturation by
// the "Hue Region" curve at its hue, from grey at the bottom through unchanged on the
// middle line to the clamped extremes at the top, scaled by "Amount" and the mask; rows
// in parallel. Versions 2 and 3 move the channels from the root of their weighted
// squares (3, that of new filters, with a curve that is gentler near the middle line);
// older versions mix with the luminance. Pictures of fewer than three channels stay.

#include "filters/engine/imagemod.h"

class Curve;

class ImageModSaturationCurve : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100), 1 "Hue Region" (a periodic
    // copy of the curve).
    explicit ImageModSaturationCurve(const Curve& curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
