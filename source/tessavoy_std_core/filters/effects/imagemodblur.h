#pragma once

// Blur: blurs the picture with the "Blur Method" kernel (Gaussian, Box or Circle) and
// mixes the result over it by Mix (0..100). The radius grows with the square of Amount
// (0..100) and with the long side of the whole picture being rendered (the region's
// full size when there is one), so a part of the picture blurs as the whole does. A
// mask blends the blurred picture back over a copy of the input; only then is the
// picture copied.
//
// Built as an inner tool by Dynamics and the film looks, which call its kernels on bare
// images (a null context: the image's own size, no mask).

#include "filters/engine/imagemod.h"

class ImageModBlur : public ImageMod
{
public:
    ImageModBlur(float amount, float mix, int method);

    ImageMod* clone() const override;
    // ceil(long side x Amount^2 x 0.000002), times 1.5 for Gaussian: the radius less its 1.
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
