/*
 * Drains the picture of colour and tints it again with channel curves, between a grain and
 * contrast stage and a last saturation step. recipe serves both pixel formats and holds two step
 * lists chosen by version; they share the contrast centre, vignette and curves through the helpers
 * below but differ in order and ranges. Variation passes through phaseSeed before it drives a
 * cosine, in pixelMargin as well as in recipe, so both work from the same blur radius.
 */
#include "filters/looks/imagemoditaliano.h"

#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

#include <utility>

using namespace lookrecipe;

namespace {

// Maps Variation to the phase of this look: 0 gives -124.67 and 100 gives -64.67.
float phaseSeed(float v)
{
    return static_cast<float>(static_cast<double>(v) * 0.6 - 124.67000000000002);
}

ImageModRGBCurves coffeeCurves(float a)
{
    return ImageModRGBCurves(
        curve("0.000000 0.000000 0.124046 0.230916 0.599237 0.782443 1.000000 1.000000"),
        curve("0.000000 0.000000 0.141504 0.192748 0.420908 0.528909 1.000000 1.000000"),
        curve("0.000000 0.000000 0.219466 0.211832 0.500000 0.561069 1.000000 1.000000"),
        curve("0.000000 0.111111 0.215678 0.141211 0.324685 0.524358 0.599631 0.760897 1.000000 0.967593"), a);
}

// 82.5 plus or minus 67.5, so the pivot moves between 15 and 150.
float contrastCentre(float d)
{
    return static_cast<float>(cosAt(d, 0.11623892973302813, 2.3399999141693115) * 67.5 + 82.5);
}

// The strength lies in 0.3 .. 0.65 before Amount scales it.
ImageModVignette vignette(float d, float a)
{
    return ImageModVignette(
        static_cast<float>(cosAt(d, 0.2094185629068748, 1.5) * 0.17499998211860657 + 0.4749999940395355) * a, 28.0f,
        0.915f);
}

} // namespace

ImageModItaliano::ImageModItaliano(int lookVersion)
    : ImageModStyle("Italiano", "Shades of coffee for Tuscan landscapes.", lookVersion)
{ }

ImageMod* ImageModItaliano::clone() const
{
    return new ImageModItaliano(version);
}

int ImageModItaliano::pixelMargin(int width, int height, float) const
{
    if (version != 2)
        return 0;
    // Same radius as the blur in recipe, 10 .. 20, because 0.955 * 0.0628318531 is the 0.0600044
    // used there. Amount is left out, so the margin stays put as Amount moves and still covers the
    // blur for Amounts up to 1. A change to one formula needs the same change in the other.
    const float r =
        static_cast<float>(std::cos(static_cast<double>(phaseSeed(variation()) * 0.955f) * 0.0628318531) * 5 + 15);
    return blurMargin(width, height, r, 3e-06f);
}

template <typename Image>
void ImageModItaliano::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = phaseSeed(variation());

    if (version == 2) {
        apply(ImageModBlur(static_cast<float>(cosAt(d, 0.06000441866188032) * 5 + 15) * a, 80.0f, BlurGaussian), image,
              ctx);
        apply(ImageModNoise(static_cast<float>(cosAt(d, 0.18409733377747872, 0.05999999865889549) * 9 + 34) * a,
                            static_cast<float>(cosAt(d, 0.1086991070614225, 2.5999999046325684) * 5 + 25), 4.0f),
              image, ctx);
        // The target factor, 0.64 .. 1.25, is blended from 1 by Amount: 0.64 at Amount 0.5 gives
        // 0.82. The saturation step at the end blends the same way towards 0.55 .. 1.3.
        apply(ImageModLuminanceContrast(
                  (static_cast<float>(cosAt(d, 0.14137166947500002, 0.15000000596046448) * 0.3050000071525574 +
                                      0.9449999928474426) - 1.0f) * a + 1.0f,
                  contrastCentre(d)),
              image, ctx);
        // Colour goes before the curves, so at Amount 1 the tint comes from coffeeCurves and not
        // from the photo.
        apply(ImageModSaturation(1.0f - a, 1), image, ctx);
        apply(vignette(d, a), image, ctx);
        apply(coffeeCurves(a), image, ctx);
        apply(ImageModSaturation(
                  (static_cast<float>(cosAt(d, 0.15142477136390123, 0.9089999794960022) * 0.3749999701976776 +
                                      0.9249999821186066) - 1.0f) * a + 1.0f,
                  1),
              image, ctx);
        return;
    }

    // Here contrast comes before the grain, so it does not stretch the grain as it does in version
    // 2.
    apply(ImageModLuminanceContrast(
              (static_cast<float>(cosAt(d, 0.14137166947500002, 0.15000000596046448) * 0.36000001430511475 + 1) -
               1.0f) * a + 1.0f,
              contrastCentre(d)),
          image, ctx);
    // Weaker than in version 2: 10 .. 24 against 25 .. 43 before Amount. It is a named object
    // because setVersion has to run before the filter is handed to apply.
    ImageModNoise noise(static_cast<float>(cosAt(d, 0.18409733377747872, 0.05999999865889549) * 7 + 17) * a,
                        static_cast<float>(cosAt(d, 0.1086991070614225, 2.5999999046325684) * 5 + 15), 0.0f);
    noise.setVersion(1);
    apply(std::move(noise), image, ctx);
    apply(ImageModSaturation(1.0f - a, 1), image, ctx);
    apply(vignette(d, a), image, ctx);
    apply(coffeeCurves(a), image, ctx);
    // The target is 0.55 .. 0.9, so this older recipe ends by muting the tint, where version 2 may
    // also strengthen it.
    apply(ImageModSaturation(
              (static_cast<float>(cosAt(d, 0.15142477136390123, 0.9089999794960022) * 0.17499998211860657 +
                                  0.7249999940395355) - 1.0f) * a + 1.0f,
              1),
          image, ctx);
}

void ImageModItaliano::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModItaliano::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
