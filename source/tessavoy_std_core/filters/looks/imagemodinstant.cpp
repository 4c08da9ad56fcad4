/*
 * Builds the look by running ready-made filters one after another on the same image, so each step
 * works on what the last one left and the order shapes the result. The float and byte entry points
 * share one template, recipe. Variation plus a constant becomes d, the phase of the cosines that
 * move the exposure, the first curve's strength and both hues, while Amount scales every step.
 */
#include "filters/looks/imagemodinstant.h"

#include "filters/colour/imagemodcolorfilter.h"
#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodexposure.h"

using namespace lookrecipe;

ImageModInstant::ImageModInstant(int lookVersion)
    : ImageModStyle("Instant", "No need to shake this instant-developing film.", lookVersion)
{ }

ImageMod* ImageModInstant::clone() const
{
    return new ImageModInstant(version);
}

// The margin belongs to the blur that ends recipe at version 2. Both version tests have to change
// together, or the blur would lack pixels at the edge of a render.
int ImageModInstant::pixelMargin(int width, int height, float) const
{
    return version == 2 ? blurMargin(width, height, amount(), 0.001875f) : 0;
}

template <typename Image>
void ImageModInstant::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = static_cast<float>(static_cast<double>(variation()) + 46.69);

    // Gives 1.05 .. 1.35, and Amount scales just the part above 1: at 1.35 and Amount 0.5, plusOne
    // gets 0.175.
    const float exposure = static_cast<float>(
        cosAt(d, 0.09738936930894378, 0.1340000033378601) * 0.15000003576278687 + 1.199999988079071);
    apply(ImageModGammaLegacy(plusOne((exposure - 1.0) * a)), image, ctx);

    const float lift =
        static_cast<float>(cosAt(d, 0.16336281206788755, 1.590000033378601) * 0.15000000596046448 + 0.8499999940395355);
    apply(ImageModLuminanceCurve(lift * a,
                                 curve("0.000000 0.000000 0.313043 0.152174 0.404348 0.597826 1.000000 1.000000")),
          image, ctx);

    apply(ImageModVignette(a * 0.287888f, 22.568f, 0.885096f), image, ctx);

    // The cosine plus 1, times 180, spans the whole hue circle, 0 .. 360.
    const ColorRGBA filter = hsvColor(
        ColorRGBA(0, 0, 0, 255), static_cast<float>((cosAt(d, 0.039207077143335184, 0.3930000066757202) + 1) * 180), 1,
        1);
    apply(ImageModColorFilter(a * 0.128686f, filter), image, ctx);

    const ColorRGBA stain = hsvColor(
        ColorRGBA(0, 0, 0, 255), static_cast<float>((cosAt(d, 0.04969999634139012, 2.0999999046325684) + 1) * 180),
        0.40789476f, 0.9276018f);
    apply(ImageModDiscolor(a * 0.386935f, d + 3000.0f, stain, 1, 1), image, ctx);

    apply(ImageModLuminanceCurve(a, curve("0.000000 0.141304 0.278261 0.157826 0.528261 0.652174 1.000000 1.000000")),
          image, ctx);

    if (version == 2)
        apply(ImageModBlur(a * 25.0f, 58.0f, BlurGaussian), image, ctx);
}

void ImageModInstant::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModInstant::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
