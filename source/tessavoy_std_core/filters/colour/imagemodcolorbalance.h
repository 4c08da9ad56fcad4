#pragma once

// Color Balance: adds the signed "Red", "Green" and "Blue" offsets (-255 .. 255) to their
// channels, scaled by the hidden "Amount" and the mask, clamped; rows in parallel.

#include "filters/engine/imagemod.h"

class ImageModColorBalance : public ImageMod
{
public:
    // Variables: 0 "Amount" (1, not shown), 1 "Red", 2 "Green", 3 "Blue" (0 each).
    ImageModColorBalance();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
