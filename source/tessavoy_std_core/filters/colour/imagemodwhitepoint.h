#pragma once

// White Balance ("White Point" in documents): the user picks a pixel that ought to be
// neutral; every pixel moves by the picked colour's difference from its own grey,
// weighted by a curve of the pixel's luminance that fades to nothing at black and
// white, so that the picked colour itself becomes exactly grey. Rows in parallel; the
// float result is clamped to 0 .. 255 (alpha too). Ignores masks; pictures of fewer
// than three channels stay.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

class ImageModWhitePoint : public ImageMod
{
public:
    // The weight of a pixel's luminance on 0 .. 1: (0, 0), (1, 1), (1, 0) smoothed.
    Curve fWeightCurve;

    // Variables: 0 "Neutral Color" (picked from the image), 1 "Reset" (a button that
    // makes it white again, keeping its alpha).
    explicit ImageModWhitePoint(const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;
};
