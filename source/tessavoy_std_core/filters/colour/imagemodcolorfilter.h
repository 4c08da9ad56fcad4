#pragma once

// Color Filter, kept for older documents and used by the film looks: like a coloured
// glass, brightens each channel whose colour component is above the middle and darkens
// each one below, by "Amount". Ignores masks; rows in parallel.

#include "filters/engine/imagemod.h"

class ImageModColorFilter : public ImageMod
{
public:
    // Variables: 0 "Amount" (shown as 0 .. 100), 1 "Color".
    ImageModColorFilter(float amount, const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
