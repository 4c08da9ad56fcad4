#pragma once

// Multi Tool: exposure, contrast and saturation in one tile, each 0..100 with 50
// neutral (0.02 x slider is the step's Amount). Each render runs, in this order, an
// Exposure, a version-2 Contrast (pivot 90) and a Rec.601 Saturation built for the
// call; a slider at 50 costs nothing. Below version 2 the exposure step is the legacy
// gamma curve and ignores the mask; contrast and saturation always follow it.

#include "filters/engine/imagemod.h"

class ImageModMultiTool : public ImageMod
{
public:
    ImageModMultiTool();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
