#pragma once

// White Balance, kept for older documents: moves every pixel toward the chosen colour
// by "Amount" times the colour's difference from its own grey. Ignores masks; rows in
// parallel.

#include "filters/engine/imagemod.h"

class ImageModWhiteBalance : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100, .1 at first), 1 "Color".
    explicit ImageModWhiteBalance(const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
