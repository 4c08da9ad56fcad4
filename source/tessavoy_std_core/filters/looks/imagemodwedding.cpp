/*
 * Applies gamma, saturation, a combined curve and a vignette in place, each scaled by Amount. All
 * four take their strength from cosines of a single seed, at different rates, so Variation shifts
 * them against each other. Float and byte images share the one template.
 */
#include "filters/looks/imagemodwedding.h"

#include "filters/effects/imagemodvignette.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

ImageModWedding::ImageModWedding()
    : ImageModStyle("Wedding", "The perfect SLR look for the perfect day.", 1)
{ }

ImageMod* ImageModWedding::clone() const
{
    return new ImageModWedding();
}

template <typename Image>
void ImageModWedding::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    // Variation 0 gives the seed 14, and with it a gamma setting of about 1.187 at Amount 1.
    const float d = static_cast<float>(static_cast<double>(variation()) * 3.3 + 14);

    const float gamma = static_cast<float>(cosAt(d, 0.029405306921233818) * 0.15000000223517418 + 0.05000000074505806);
    apply(ImageModGammaLegacy(plusOne(gamma * a)), image, ctx);

    const float saturation = static_cast<float>(cosAt(d, 0.06000441866188033) * 0.1600000001490116 + 0.05999999865889549);
    apply(ImageModSaturation(plusOne(saturation * a), 1), image, ctx);

    // Lies between 0 and 0.4 and is subtracted from 1 below, so a larger value weakens the curve:
    // its strength runs from 1 down to 0.6 at Amount 1.
    const float lift = static_cast<float>((cosAt(d, 0.044673449142009804) + 1) * 0.20000000298023224);
    apply(ImageModRGBCombinedCurve((1 - static_cast<double>(lift)) * a,
                                   curve("0.000000 0.000000 0.167392 0.063043 0.404348 0.752174 0.730435 1.000000 "
                                         "1.000000 1.000000")),
          image, ctx);

    // With the 0.22 added below, the strength runs from about 0 to 0.32 at Amount 1.
    const float vignette = static_cast<float>(cosAt(d, 0.033740705144660564) * 0.1600000001490116 - 0.05999999865889549);
    apply(ImageModVignette((vignette + 0.22f) * a, 42.785f, 0.9289f), image, ctx);
}

void ImageModWedding::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModWedding::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
