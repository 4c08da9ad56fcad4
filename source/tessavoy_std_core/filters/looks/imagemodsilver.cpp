/*
 * Turns the picture grey and tints it by one of two separate recipes, chosen by version. Each
 * recipe adds its own offset to Variation before feeding the cosines, so the same setting lands at
 * different points in the two. The processing methods only forward to the shared template, and
 * clone hands on the version so that a copy runs the same recipe.
 */
#include "filters/looks/imagemodsilver.h"

#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/looks/imagemodmono.h"
#include "filters/tone/imagemodbrightness.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

ImageModSilver::ImageModSilver(int lookVersion)
    : ImageModStyle("Silver", "Not color, but not quite monochromatic either.", lookVersion)
{ }

ImageMod* ImageModSilver::clone() const
{
    return new ImageModSilver(version);
}

template <typename Image>
void ImageModSilver::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    if (version == 2) {
        apply(ImageModContrast(a * 0.34800005f + 1.0f, 40.0f, 2), image, ctx);
        // Mono is built without a, so Amount does not reach this step.
        apply(ImageModMono(), image, ctx);
        const float g = v + 6.0f;
        Curve tint = curve("0 0 .5 .5 1 1");
        // Only the middle point moves, to a height between 0.2 and 0.8; the curve has to be
        // smoothed again afterwards.
        tint.points[1].y = static_cast<float>(cosAt(g, 0.06000441866188033) * 0.30000000447034836 + 0.5000000074505806);
        tint.smooth();
        const ColorRGBA colour =
            hsvColor(ColorRGBA(0, 0, 0, 255), g * 5.0f,
                     static_cast<float>(cosAt(g, 0.07037167577160564) * 0.20000001043081284 + 0.4000000134110451), 0.5f);
        apply(ImageModColorizeCurve(a, tint, colour, kColorMethodColorize), image, ctx);
        // Between 1.0 and 1.2 at Amount 1, so this step does not darken.
        apply(ImageModBrightness(
                  (static_cast<float>(cosAt(g, 0.088027427631207) * 0.10000002384185791 + 1.100000023841858) - 1.0f) *
                      a + 1.0f),
              image, ctx);
        return;
    }

    // Variation 0 gives 4367.98 here and about 7367.98 for Colorcross below.
    const float d = static_cast<float>(static_cast<double>(v) + 4367.98);
    apply(ImageModGammaLegacy((static_cast<float>(cosAt(d, 0.16524778084353497, 1.8799999952316284) *
                                                      0.22500000149011612 + 0.02499999850988388) + 0.287912f) * a +
                              1.0f),
          image, ctx);
    // Saturation reaches 0 at Amount 1, so Colorcross has to come afterwards for its colour to
    // remain.
    apply(ImageModSaturation(1.0f - a, 1), image, ctx);
    apply(ImageModColorcross(a, d + 3000.0f), image, ctx);
}

void ImageModSilver::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModSilver::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
