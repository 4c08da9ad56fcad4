/*
 * Softens and fades a picture with a gamma step, a cut in saturation and channel curves that start
 * above black. recipe serves both pixel formats; version 2 differs from the others just by leaving
 * out the vignette, which is why clone passes version on. Variation becomes the phase d that moves
 * the gamma and the lift of two curves, and Amount scales every step.
 */
#include "filters/looks/imagemodpoolside.h"

#include "filters/effects/imagemodvignette.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

namespace {

// A curve's first point lifted by an offset held to 0 .. 1 (NaN 0).
Curve liftedCurve(const char* points, float offset)
{
    if (!(offset >= 0.0f))
        offset = 0.0f;
    else if (offset > 1.0f)
        offset = 1.0f;
    Curve c = curve(points);
    // Added to the point from the string, so a first point at 0 with an offset of 0.06 starts at
    // 0.06. smooth has to come after this, to take the moved point into account.
    c.points[0].y += offset;
    c.smooth();
    return c;
}

} // namespace

ImageModPoolside::ImageModPoolside(int lookVersion)
    : ImageModStyle("Poolside", "Lazy days of summer made hazier, softer.", lookVersion)
{ }

ImageMod* ImageModPoolside::clone() const
{
    return new ImageModPoolside(version);
}

template <typename Image>
void ImageModPoolside::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = static_cast<float>(static_cast<double>(variation()) * 1.4 + 235.29);

    // The sum is -0.442 .. 0.018, so at Amount 1 the value passed is 0.558 .. 1.018, and at Amount
    // 0.5 it is 0.779 .. 1.009.
    apply(ImageModGammaLegacy((static_cast<float>(cosAt(d, 0.10631149742259713, 1.6920000314712524) *
                                                      0.23000000417232513 - 0.04999999701976776) - 0.162f) * a +
                              1.0f),
          image, ctx);
    apply(ImageModSaturation(1.0f - a * 0.26700002f, 1), image, ctx);
    if (version != 2)
        apply(ImageModVignette(a * 0.201f, 25.0f, 0.783f), image, ctx);

    // Both offsets swing between -0.12 and 0.12, at different speeds. liftedCurve turns the
    // negative half into 0, so for many Variations one or both curves keep their plain start at
    // black.
    const float red = static_cast<float>(cosAt(d, 0.08061326704793102, 1.2829999923706055) * 0.11999999731779099);
    const float green = static_cast<float>(cosAt(d, 0.05617167628191269, 0.8939999938011169) * 0.11999999731779099);
    // The last two curves start at fixed heights, about 0.17 and 0.11, so the haze stays even when
    // neither offset lifts anything.
    apply(ImageModRGBCurves(liftedCurve("0.000000 0.000000 0.361751 0.467742 1.000000 1.000000", red),
                            liftedCurve("0.000000 0.000000 1.000000 1.000000", green),
                            curve("0.000000 0.169725 0.660550 0.555046 1.000000 1.000000"),
                            curve("0.000000 0.110091 0.444954 0.802752 1.000000 1.000000"), a),
          image, ctx);
}

void ImageModPoolside::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModPoolside::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
