#pragma once

// Exposure Curve: brightens or darkens each pixel by the height of a horizontal curve
// over its luminance; 0.5 changes nothing, 0 darkens fully, 1 brightens fully. Version
// 2 ("Gamma Curve", what new filters get) applies the power per channel, any other
// version ("Exposure Curve") the exposure shift, which also pulls darkened colours
// toward grey. Amount (0..1) scales the strength, a mask weight multiplies it; the flat
// curve (0, .5)-(1, .5) is skipped. Rows run in parallel. The matte filter owns one.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

class ImageModExposureCurve : public ImageMod
{
public:
    explicit ImageModExposureCurve(Curve curve);

    // Stores the version and sets the title and description that go with it.
    void setVersion(int v) override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
