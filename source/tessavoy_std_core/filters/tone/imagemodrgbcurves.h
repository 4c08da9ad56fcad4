#pragma once

// R,G,B Curves: red, green and blue each through a curve of their own, then all three
// through the master curve ("RGB", hidden in the panel). Amount (0..1) mixes the result
// in; with a mask the weight alone is the mix, Amount only switching the filter on.
// Alpha is never touched. Rows run in parallel; the looks set their own curves and
// call the kernels on bare images.
//
// RGB Curve: one curve on every sample, alpha included, mixed by Amount; no mask, rows
// in parallel. Kept for older documents and the looks.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

class ImageModRGBCurves : public ImageMod
{
public:
    ImageModRGBCurves(Curve red, Curve green, Curve blue, Curve master, float amount);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModRGBCombinedCurve : public ImageMod
{
public:
    ImageModRGBCombinedCurve(float amount, Curve curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
