#pragma once

// L,a,b Curves (older documents): each pixel to CIE L*a*b* (D65, the RGB samples taken
// as linear), L, a and b through a curve each, and back, clamped to 0..255. Curves
// span L 0..100 and a, b -64..64; a curve of exactly (0, 0)-(1, 1) leaves its
// component, but every pixel is still converted. Amount is a switch: 0 off, anything
// else the full effect. No mask; rows in parallel.
//
// A one-channel picture is read as grey and gets the Rec.601 luminance of its result.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

class ImageModLabCurves : public ImageMod
{
public:
    ImageModLabCurves(Curve l, Curve a, Curve b);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
