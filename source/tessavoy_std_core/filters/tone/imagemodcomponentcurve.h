#pragma once

// Component Curve: one curve on the colour channels its Components choice selects
// (one, or a pair), one parallel pass over the rows per channel. Amount (0..1) mixes
// the curved value in, a mask weight multiplies it. Unselected channels and alpha
// stay.
//
// Luminance Curve: the Rec.601 luminance through one curve, the pixel's colour kept,
// mixed by Amount; no mask, rows in parallel. Kept for older documents and the looks.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

class ImageModComponentCurve : public ImageMod
{
public:
    explicit ImageModComponentCurve(Curve curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModLuminanceCurve : public ImageMod
{
public:
    ImageModLuminanceCurve(float amount, Curve curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
