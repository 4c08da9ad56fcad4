#pragma once

// Hue Shift: turns each pixel's hue by the "Hue Region" curve at that hue (above the
// middle line one way, below it the other), scaled by "Amount" and the mask; rows in
// parallel. Version 2, that of new filters, shifts by the square of the curve's
// distance from the middle (at most half a turn); older versions linearly. Greys, and
// pictures of fewer than three channels, have no hue and stay.

#include "filters/engine/imagemod.h"

class Curve;

class ImageModHueShift : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100), 1 "Hue Region" (a periodic
    // copy of the curve).
    explicit ImageModHueShift(const Curve& curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
