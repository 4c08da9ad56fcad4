#pragma once

// Exposure: brightens or darkens by a power curve on each colour channel; darkening
// also pulls the colours toward grey. Amount 1 is neutral (range 0..2, shown 0..100).
// Honours masks by scaling its strength; runs in parallel rows.
//
// The legacy "Gamma" filter of older documents and the multi tool: the same power
// curve without the colour pull, by version (2 clamps and inverts when brightening,
// 1 raises to 2 - Amount). It ignores masks and runs in parallel rows; the film looks
// call its kernels on bare images.

#include "filters/engine/imagemod.h"

class ImageModExposure : public ImageMod
{
public:
    explicit ImageModExposure(float amount);

    ImageModVariable* amountVariable() const override { return variableAt(0); }
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    bool processFloatFrom(const FloatImage& from, FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModGammaLegacy : public ImageMod
{
public:
    explicit ImageModGammaLegacy(float amount);

    ImageModVariable* amountVariable() const override { return variableAt(0); }
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
