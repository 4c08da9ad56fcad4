/*
 * Runs five basic filters in place, one after another, with one template serving float and byte
 * images. Amount goes into every step, and Variation moves the gamma, the vignette and the
 * saturation along cosines of different rates. Order matters, since each step works on the result
 * of the one before.
 */
#include "filters/looks/imagemodsaloon.h"

#include "filters/colour/imagemoddye.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

ImageModSaloon::ImageModSaloon()
    : ImageModStyle("Saloon", "Old-timey fun with a white vignette.", 1)
{ }

ImageMod* ImageModSaloon::clone() const
{
    return new ImageModSaloon();
}

template <typename Image>
void ImageModSaloon::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    // The cosine part spans -0.155 to 0.495, so at Amount 1 the gamma setting lies between 0.845
    // and 1.495; it closes in on 1 as Amount falls.
    apply(ImageModGammaLegacy((static_cast<float>(cosAt(v, 0.10549468261324363, 1.5789999961853027) *
                                                      0.32499999552965164 - 0.1249999925494194) + 0.29499996f) * a +
                              1.0f),
          image, ctx);
    // A negative amount lightens the edges toward white.
    apply(ImageModVignette(static_cast<float>(a * -0.8),
                           static_cast<float>(cosAt(v, 0.061763710368916945, 1.2899999618530273) * 17.5 + 2.5) + 37.0f,
                           0.842f),
          image, ctx);
    apply(ImageModLuminanceCurve(a, curve("0.000000 0.190850 0.205533 0.231665 0.308529 0.481292 0.785465 0.919104 "
                                          "1.000000 1.000000")),
          image, ctx);
    apply(ImageModDye(1, a, ColorRGBA(255, 212.925, 178.5, 255)), image, ctx);
    // Between 0.8 and 1.2 at Amount 1, so Variation can either mute or strengthen the dyed
    // colours.
    apply(ImageModSaturation(
              static_cast<float>(cosAt(v, 0.08419468525123935, 1.340000033378601) * 0.20000000298023224) * a + 1.0f, 1),
          image, ctx);
}

void ImageModSaloon::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModSaloon::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
