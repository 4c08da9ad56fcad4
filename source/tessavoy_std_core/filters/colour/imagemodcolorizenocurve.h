#pragma once

// Coloring ("Colorize Basic"): colours the whole picture at one strength, "Amount",
// with any of the eight colour methods, through an owned coloring-curve filter whose
// curve is flat at 1. The owned filter takes this filter's settings at every render.

#include "filters/colour/imagemodcolorizecurve.h"

class ImageModColorizeNoCurve : public ImageMod
{
public:
    // Variables: 0 "Color", 1 "Amount" (0.5), 2 "Color Method" ("Colorize").
    explicit ImageModColorizeNoCurve(const ColorRGBA& color);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    void updateCurveFilter();

    ImageModColorizeCurve fCurveFilter;
};
