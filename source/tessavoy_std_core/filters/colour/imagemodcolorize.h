#pragma once

// Colorize, kept for older documents: shifts every pixel by the colour's deviation from
// its own grey mean, times "Amount", clamped. Ignores masks; rows in parallel.

#include "filters/engine/imagemod.h"

class ImageModColorize : public ImageMod
{
public:
    // Variables: 0 "Amount" (0, shown as 0 .. 100), 1 "Color".
    explicit ImageModColorize(const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
