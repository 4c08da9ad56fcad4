#pragma once

// Selective Saturation, kept for older documents: changes the saturation of the pixels
// whose hue lies near the hue of the chosen colour, fully within "Tolerance" x 1.8
// degrees and fading out over half as far again. Ignores masks; rows in parallel (each
// pixel depends on itself alone); pictures of fewer than three channels stay.

#include "filters/engine/imagemod.h"

class ImageModSelectiveColor : public ImageMod
{
public:
    // Variables: 0 "Color", 1 "Tolerance" (0 .. 100, 20 at first), 2 "Saturation"
    // (0 .. 2, shown as 0 .. 100: 1, no change, shows as 50; .3 at first).
    explicit ImageModSelectiveColor(const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
