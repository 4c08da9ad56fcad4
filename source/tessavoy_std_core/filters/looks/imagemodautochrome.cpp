/*
 * Imitates an early colour process by passing the image through a chain of tone, blur, grain,
 * contrast and saturation filters. One seed made from Variation drives the cosines behind the
 * strengths, and Amount blends them in. The blur radius is worked out both in pixelMargin and in
 * the recipe, so a change to one has to be made in the other.
 */
#include "filters/looks/imagemodautochrome.h"

#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/engine/blur.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodsaturation.h"

#include <cmath>
#include <utility>

using namespace lookrecipe;

namespace {

float phaseSeed(float v)
{
    return static_cast<float>(static_cast<double>(v) + 170.21);
}

} // namespace

ImageModAutochrome::ImageModAutochrome(int lookVersion)
    : ImageModStyle("Autochrome", "One of the first color photo processes from the early 1900s.", lookVersion)
{ }

ImageMod* ImageModAutochrome::clone() const
{
    return new ImageModAutochrome(version);
}

int ImageModAutochrome::pixelMargin(int width, int height, float) const
{
    if (version != 3)
        return 0;
    // Between 13 and 19, before Amount is applied, so the margin does not shrink with a weaker
    // look.
    const float r = static_cast<float>(cosAt(phaseSeed(variation()), 0.029405306921233818) * 3 + 16);
    return blurMargin(width, height, r, 0.000003f);
}

template <typename Image>
void ImageModAutochrome::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = phaseSeed(variation());
    const bool current = version == 2 || version == 3;

    // With the cosine at 0 the gamma is 0.3 at Amount 1 and (0.3 - 1) x 0.5 + 1 = 0.65 at Amount
    // 0.5.
    apply(ImageModGammaLegacy(
              (static_cast<float>(cosAt(d, 0.17781413947931005, 2.8299999237060547) * 0.10000000149011612 +
                                  0.30000000447034836) - 1.0f) * a + 1.0f),
          image, ctx);
    apply(ImageModLuminanceContrast(static_cast<float>(static_cast<double>(1.0f - a) + a * 0.45), 200.0f), image, ctx);

    if (current) {
        float offset = 0.0f;
        if (version == 3) {
            apply(ImageModBlur(static_cast<float>(cosAt(d, 0.029405306921233814) * 3 + 16) * a,
                               static_cast<float>(cosAt(d, 0.044673449142009804) * 20 + 80), BlurGaussian),
                  image, ctx);
            // Keeps the offset below 10000: a Variation of 3.5 gives a seed of 173.71, then
            // 173710, and so about 3710. Variations 10 apart land on nearly the same offset.
            offset = std::fmod(d * 1000.0f, 10000.0f);
        }
        apply(ImageModNoise(static_cast<float>(cosAt(d, 0.20923006602931005, 3) * 7 + 28) * a, 13.0f, offset), image,
              ctx);
    } else {
        // Grain of 14 to 21 before Amount, against 21 to 35 in the newer recipe.
        ImageModNoise older(static_cast<float>(cosAt(d, 0.20923006602931005, 3) * 3.5 + 17.5) * a, 13.0f, 0.0f);
        older.setVersion(1);
        apply(std::move(older), image, ctx);
    }

    // Contrast and saturation come after the grain in both recipes, so they act on it as well.
    apply(ImageModContrast(a * 0.41999996f + 1.0f,
                           static_cast<float>((cosAt(d, 0.12126547318733816, 1.7000000476837158) + 1) * 10), 2),
          image, ctx);
    apply(ImageModSaturation(
              (static_cast<float>(cosAt(d, 0.15707963275, 1) * 0.14499998092651367 + 1.3450000286102295) - 1.0f) * a +
                  1.0f,
              1),
          image, ctx);
}

void ImageModAutochrome::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModAutochrome::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
