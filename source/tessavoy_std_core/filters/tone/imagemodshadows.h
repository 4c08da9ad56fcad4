#pragma once

// Shadows and Highlights brighten or darken one end of the tonal range. Amount 1 is
// neutral (0..2, shown 0..100): above 1 brightens, below darkens.
//
// Version 2 (new filters) moves each pixel's HSV value toward a fixed curve of the
// filter, brightenCurve or darkenCurve, by |Amount - 1| (times the mask weight); hue
// and saturation stay. Any other version curves the Rec.601 luminance through four
// points that Amount places, mixed by the mask weight, the channel ratios kept. The
// curves are built by every instance, never stored or copied.
//
// Each pixel depends on itself alone, so the rows run in parallel. The film looks build
// a Shadows filter and call its kernels on bare images.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

class ImageModHighlights : public ImageMod
{
public:
    ImageModHighlights();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    Curve brightenCurve; // used above Amount 1
    Curve darkenCurve;   // used below Amount 1
};

class ImageModShadows : public ImageMod
{
public:
    explicit ImageModShadows(float amount);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    Curve brightenCurve;
    Curve darkenCurve;
};
