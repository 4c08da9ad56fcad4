#pragma once

// Circular Blur: keeps a circle around a centre sharp and blurs more and more toward the
// edges. The reach at a pixel follows an eased ramp of its distance from the centre,
// up to a longest reach L of a few percent of the visible picture's long side, and the
// pixel gets a kernel of its own size: Gaussian and Box in two separable passes (alpha
// blurred too), Circle as one disc (alpha kept). The centre is placed as the
// vignette's. The film looks build it with their own arguments and call its kernels.

#include "filters/engine/imagemod.h"

class ImageModRadialBlur : public ImageMod
{
public:
    ImageModVariable* centerVariable = nullptr; // the "Center" point, one of variables

    ImageModRadialBlur(float amount, float radius, int method);

    ImageMod* clone() const override;
    bool placedOnImage() const override { return true; }
    // L + 1 for a picture of that long side.
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

// The normalised 1D kernels of a fractional reach r > 0, 2 ceil(r) + 1 taps, into the
// list (emptied first). Ease: weights powerEaseInOut(1 - k / (r + 1), 2) around a
// centre of 1. Box: equal taps, the two end ones cut to the fraction of the reach.
void buildEaseKernel(float reach, GrowArray<float>& kernel);
void buildBoxKernel(float reach, GrowArray<float>& kernel);
