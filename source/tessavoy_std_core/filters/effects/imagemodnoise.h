#pragma once

// Noise ("Grain"): a smooth value-noise grain of several octaves, anchored to the full
// picture (a rendered part gets the whole picture's grain), scaled to its width and
// moved by the frame number. Version 4 (the default; 3 is the same) and 2 add the grain
// to every channel, a fourth one included, most in the midtones; any other version
// (the film looks run 1) bends the colour channels by a power curve, most in the
// shadows. Rows run in parallel; each pixel depends only on its place and its own
// samples. The context's mask and pass are not used.
//
// The film looks build it with their own arguments, in this order, and call its
// kernels directly.

#include "filters/engine/imagemod.h"

class ImageModNoise : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 100), 1 "Scale" (0 .. 100; 100 gives one noise value
    // for the whole picture), 2 "Offset" (0 .. 100, not clamped).
    ImageModNoise(float amount, float scale, float offset);

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
