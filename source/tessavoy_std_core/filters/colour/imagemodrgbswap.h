#pragma once

// RGB Swap, kept for older documents and used by the film looks: replaces pure red,
// green and blue by three chosen colours, a colour matrix whose columns are the colours
// scaled so that white cannot overflow. Ignores masks; rows in parallel; alpha and
// pictures without three colour channels are left as they are.

#include "filters/engine/imagemod.h"

class ImageModRGBSwap : public ImageMod
{
public:
    // Variables: 0 "Red", 1 "Green", 2 "Blue": what each primary becomes.
    ImageModRGBSwap(const ColorRGBA& red, const ColorRGBA& green, const ColorRGBA& blue);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
