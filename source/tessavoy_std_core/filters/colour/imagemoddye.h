#pragma once

// Dye, kept for older documents and used by the film looks: gives the picture the
// colour's hue while keeping its light and dark detail, mixed in by "Amount". Version 2
// rebuilds each pixel from the colour's hue and saturation at its own brightness (the
// colour blend); every other version uses the colourise step. Ignores masks; rows in
// parallel.

#include "filters/engine/imagemod.h"

class ImageModDye : public ImageMod
{
public:
    // Variables: 0 "Amount" (shown as 0 .. 100), 1 "Color". The version is the argument's.
    ImageModDye(int version, float amount, const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
