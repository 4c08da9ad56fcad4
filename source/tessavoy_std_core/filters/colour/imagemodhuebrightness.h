#pragma once

// Hue Exposure ("Hue Brightness" in documents, and the title of versions below 3):
// brightens or darkens each pixel by the "Hue Region" curve at its hue, scaled by
// "Amount" and the mask; rows in parallel. Version 3, that of new filters, changes the
// exposure, weighted toward saturated and bright pixels; version 2 the HSL lightness,
// weighted away from black, white and greys; every other version adds to the channels.
// Pictures of fewer than three channels stay.

#include "filters/engine/imagemod.h"

class Curve;

class ImageModHueBrightness : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100), 1 "Hue Region" (a periodic
    // copy of the curve).
    explicit ImageModHueBrightness(const Curve& curve);

    // The title follows the version.
    void setVersion(int v) override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
