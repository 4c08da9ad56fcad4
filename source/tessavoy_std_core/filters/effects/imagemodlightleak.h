#pragma once

// Light Leak: the oranges and purples of light getting into a poorly made camera. From
// its Amount and one "Variation" number it derives a warm colour, a strength, an offset
// and a vertical stretch, and tints the picture with a Discolor of those settings (its
// mask and region apply as there). The Variation turns slowly through its animator;
// remix draws a whole number from -5000 to 4999.

#include "filters/effects/imagemoddiscolor.h"

class ImageModLightleak : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100), 1 "Variation" (any value).
    ImageModLightleak();

    ImageMod* clone() const override;
    void remix() override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

// The Discolor a Light Leak of that Amount and Variation runs.
ImageModDiscolor lightLeakDiscolor(float amount, float variation);
