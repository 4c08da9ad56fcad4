#pragma once

// Sharpen: adds a scaled high-pass response (the picture convolved with a zero-sum
// kernel, a positive centre cell minus its neighbours) back onto every sample, alpha
// included. The kernel grows only for renders enlarged beyond full size; from version 2
// on its weights follow the pixel scale and the strength is (Amount / 100)^1.5. Asks the
// display for full-resolution previews.
//
// Rows run in parallel in place: each block of rows keeps the original rows it reads
// around its own, so no second picture is made.

#include "filters/engine/imagemod.h"

class ImageModSharpen : public ImageMod
{
public:
    ImageModSharpen();

    ImageMod* clone() const override;
    bool needsFullResolution() const override { return true; }
    // The kernel's half size, ceil(0.5 / scale).
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
