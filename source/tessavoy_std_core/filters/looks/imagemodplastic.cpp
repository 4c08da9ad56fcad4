/*
 * Imitates a poor camera by running seven filters in a fixed order over one image, each reading
 * the result of the last. The discoloration comes first, so every later tone step also acts on its
 * stains, and the grain comes last, so none of them reshapes it. Variation less 1 is the phase d
 * behind the tint's hue, the vignette and the grain; the other steps depend on Amount alone.
 * recipe reads no version, so clone passes none.
 */
#include "filters/looks/imagemodplastic.h"

#include "filters/colour/imagemodsplittone.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"

#include <utility>

using namespace lookrecipe;

ImageModPlastic::ImageModPlastic()
    : ImageModStyle("Plastic", "The cheapest color camera we could find.", 1)
{ }

ImageMod* ImageModPlastic::clone() const
{
    return new ImageModPlastic();
}

template <typename Image>
void ImageModPlastic::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = variation() - 1.0f;

    const ColorRGBA tint = hsvColor(ColorRGBA(201, 180, 103, 255),
                                    static_cast<float>((cosAt(d, 0.04680973085910563, 2.430000066757202) + 1) * 180),
                                    0.48756218f, 0.7882353f);
    // The third argument of the tint's step is the hue's partner in variety: d - 445 makes the
    // discoloration follow Variation too, -446 at Variation 0.
    apply(ImageModDiscolor(a * 0.5f, d - 445.0f, tint, 1.0f, 1.0f), image, ctx);

    apply(ImageModGammaLegacy(plusOne(a * 0.36f)), image, ctx);

    // Runs from -0.3 to 0, so after plusOne the vignette has a strength of 0.7 .. 1 times Amount.
    const float vignette =
        static_cast<float>(cosAt(d, 0.12754865999536627, 2.0299999713897705) * 0.15000000596046448 - 0.15000000596046448);
    apply(ImageModVignette(plusOne(vignette) * a, 1.024f, 0.783f), image, ctx);

    // The last curve holds 0 up to about 0.24, so dark values fall to black there, while its upper
    // point lifts bright ones.
    apply(ImageModRGBCurves(curve("0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 1.000000"),
                            curve("0.000000 0.000000 0.825967 0.820442 1.000000 1.000000"),
                            curve("0.000000 0.000000 0.616022 0.732044 1.000000 1.000000"),
                            curve("0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 0.824176 1.000000 "
                                  "1.000000"),
                            a),
          image, ctx);

    apply(ImageModSplitTone(a * 0.389f, ColorRGBA(130.8261f, 2.180433f, 32.38427f, 255),
                            ColorRGBA(4.249996f, 255, 130.71521f, 255)),
          image, ctx);

    // Version 2 of the contrast pivots at 90 whatever its centre.
    apply(ImageModContrast(plusOne(a * 0.44200003f), 78.461f, 2), image, ctx);

    // Gives 14.433 .. 22.433 before Amount, so the grain varies but does not vanish with
    // Variation.
    const float grain = static_cast<float>(cosAt(d, 0.11693007496391142, 1.8609999418258667) * 4 + 1) + 17.433f;
    ImageModNoise noise(grain * a, 33.333f, 0.0f);
    // The version has to be set before the move, as noise is given up to apply on the next line.
    noise.setVersion(1);
    apply(std::move(noise), image, ctx);
}

void ImageModPlastic::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModPlastic::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
