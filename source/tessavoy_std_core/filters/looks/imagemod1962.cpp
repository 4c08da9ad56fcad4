/*
 * Holds three black and white recipes, chosen by version, behind one template shared by float and
 * byte images. Version 4 takes its phase values from CurrentPhase, which pixelMargin builds as
 * well, so the margin and the blur come from the same numbers. The older versions share a
 * different seed, run no blur and need no margin. In all of them the order of the steps matters,
 * as they work on the same image one after another.
 */
#include "filters/looks/imagemod1962.h"

#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/engine/blur.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/looks/imagemodmono.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

#include <utility>

using namespace lookrecipe;

namespace {

// Version 4's phase values; its margin reads the blur B too.
struct CurrentPhase
{
    float c;
    float dim;   // D
    float scale; // F
    float blur;  // B

    // The assignments build on one another: c feeds dim and scale, and those feed blur. With both
    // cosAt results at 0 and Amount 1, blur is 21 * 1.2 * 0.775 = 19.53.
    CurrentPhase(float v, float a)
    {
        c = static_cast<float>(static_cast<double>(v) - 333.33);
        dim = static_cast<float>(cosAt(c, 0.044673449142009804) * 0.22499999403953552 + 0.7750000059604645);
        scale = static_cast<float>(cosAt(c, 0.033740705144660564) * 5 + 21);
        blur = static_cast<float>(static_cast<double>(scale) * 1.2 * dim * a);
    }
};

} // namespace

ImageMod1962::ImageMod1962(int lookVersion)
    : ImageModStyle("1962", "Dynamic, high-contrast black and whites from the photojournalism of a bygone era.",
                    lookVersion)
{ }

ImageMod* ImageMod1962::clone() const
{
    return new ImageMod1962(version);
}

int ImageMod1962::pixelMargin(int width, int height, float) const
{
    // This blur size already includes Amount, so the margin follows the size the recipe really
    // uses.
    return version == 4 ? blurMargin(width, height, CurrentPhase(variation(), amount()).blur, 0.000003f) : 0;
}

template <typename Image>
void ImageMod1962::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    if (version == 4) {
        const CurrentPhase p(v, a);
        apply(ImageModColorcross(a, p.c), image, ctx);
        // Saturation reaches 0 at Amount 1, so Colorcross has to come first, while there is still
        // colour for it to change.
        apply(ImageModSaturation(1.0f - a, 1), image, ctx);
        apply(ImageModBlur(p.blur, 100.0f, BlurGaussian), image, ctx);
        apply(ImageModNoise(p.dim * 45.0f * a, p.scale, 0.0f), image, ctx);
        // Amount scales the distance from 1, which is neutral: 1.5 at Amount 0.5 becomes 1.25.
        apply(ImageModContrast(
                  (static_cast<float>(cosAt(p.c, 0.06000441866188033) * 0.04999995231628418 + 1.5) - 1.0f) * a + 1.0f,
                  84.0f, 2),
              image, ctx);
        return;
    }

    const float d = static_cast<float>(static_cast<double>(v) + 503.32000000000005);
    if (version == 2 || version == 3) {
        // Mono gets no Amount, so unlike the steps after it, it does not weaken as Amount falls.
        apply(ImageModMono(), image, ctx);
        apply(ImageModContrast(
                  (static_cast<float>(cosAt(d, 0.033740705144660564, 0.5370000004768372) * 0.125 +
                                      1.725000023841858) - 1.0f) * a + 1.0f,
                  90.0f, 2),
              image, ctx);
        Curve tone = curve("0.000000 0.082609 0.278261 0.156522 0.500000 0.493478 1.000000 1.000000");
        // Replaces the height of the first point. For cosAt from -1 to 1 it runs from 0.01 to
        // about 0.157, so it stays above zero.
        tone.points[0].y = static_cast<float>(cosAt(d, 0.08105308810215503, 1.2899999618530273) * 0.07326100300997496 +
                                              0.08326100278645754);
        tone.smooth();
        apply(ImageModRGBCombinedCurve(a, tone), image, ctx);
        const float scale = static_cast<float>(cosAt(d, 0.044673449142009804, 0.7110000252723694) * 8 + 16);
        // The third argument follows the grain scale: a scale of 16 gives 3200.
        ImageModNoise grain(static_cast<float>(cosAt(d, 0.058810613842467635, 0.46799999475479126) * 20.5 + 57.5) * a,
                            scale, scale * 200.0f);
        // The one point where versions 2 and 3 part. The grain's own version numbers are not the
        // look's: look 3 uses grain 4. It must be set before apply receives the grain.
        grain.setVersion(version == 3 ? 4 : 2);
        apply(std::move(grain), image, ctx);
        return;
    }

    // Reached by every version other than 2, 3 and 4. Here the second contrast argument moves with
    // the phase too, from 40 to 110 for cosAt from -1 to 1.
    apply(ImageModContrast(
              (static_cast<float>(cosAt(d, 0.13194688551788755, 1.2000000476837158) * 0.1850000023841858 +
                                  1.6850000023841858) - 1.0f) * a + 1.0f,
              static_cast<float>(cosAt(d, 0.10681415326605624, 2.200000047683716) * 35 + 75), 2),
          image, ctx);
    apply(ImageModSaturation(1.0f - a, 1), image, ctx);
    apply(ImageModLuminanceCurve(a, curve("0.000000 0.081633 1.000000 1.000000")), image, ctx);
    ImageModNoise grain(static_cast<float>(cosAt(d, 0.19477873861788755, 2.799999952316284) * 8 + 22) * a, 13.0f, 0.0f);
    grain.setVersion(1);
    apply(std::move(grain), image, ctx);
}

void ImageMod1962::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageMod1962::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
