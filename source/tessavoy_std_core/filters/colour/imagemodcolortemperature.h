#pragma once

// Temperature ("Colorize Temperature"): one signed slider, warmer (toward orange) above
// 0 and cooler (toward blue) below. Every render builds a coloring-curve filter whose
// curve, colour and strength follow from the slider and the version (new filters are
// version 4; older documents keep 3, 2 or 1, each with its own recipe), and runs it
// under the same context.

#include "filters/engine/imagemod.h"

class ImageModColorTemperature : public ImageMod
{
public:
    // Variable 0 "Amount": -1 .. 1, shown as -100 .. 100.
    ImageModColorTemperature();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
