#pragma once

// Color Correction, kept for older documents and used by the film looks: shifts the
// shadows, midtones and highlights each by its colour's deviation from its own grey,
// weighted by smooth luminance curves and the hidden "Amount". Each region's shift is
// applied three times, clamped each time. Ignores masks; rows in parallel; pictures
// without three colour channels are left as they are.

#include "filters/engine/imagemod.h"

class ImageModColorCorrector : public ImageMod
{
public:
    // Variables: 0 "Amount" (not shown), 1 "Shadows", 2 "Midtones", 3 "Highlights".
    ImageModColorCorrector(float amount, const ColorRGBA& shadows, const ColorRGBA& midtones,
                           const ColorRGBA& highlights);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
