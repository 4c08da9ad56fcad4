#pragma once

// Tint, kept for older documents: mixes the colour in linearly by "Amount". Ignores
// masks; rows in parallel; pictures without three colour channels are left as they are.

#include "filters/engine/imagemod.h"

class ImageModTint : public ImageMod
{
public:
    // Variables: 0 "Amount" (always 0 at first, shown as 0 .. 100), 1 "Color".
    explicit ImageModTint(const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
