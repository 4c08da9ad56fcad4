#pragma once

// Split Tone: maps the picture's luminance onto a gradient from a dark colour (black)
// to a light colour (white), mixed back by "Amount" and the mask; rows in parallel.
// The film looks build it with their own colours and call its kernels directly.

#include "filters/engine/imagemod.h"

class ImageModSplitTone : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100), 1 "Dark Color", 2 "Light Color";
    // the colours' alpha is not used.
    ImageModSplitTone(float amount, const ColorRGBA& dark, const ColorRGBA& light);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
