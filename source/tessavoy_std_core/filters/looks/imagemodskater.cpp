/*
 * Builds a grainy look from a chain of basic filters whose middle part, from gamma to saturation,
 * is the same for every version. The version decides only what happens at the two ends: whether a
 * blur comes first and how the grain is made at the end. Settings that vary follow cosines of one
 * seed derived from Variation, so equal settings and version give equal filter settings.
 */
#include "filters/looks/imagemodskater.h"

#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

#include <cmath>
#include <utility>

using namespace lookrecipe;

ImageModSkater::ImageModSkater(int lookVersion)
    : ImageModStyle("Skater", "Skinned knees and noisy photos.", lookVersion)
{ }

ImageMod* ImageModSkater::clone() const
{
    return new ImageModSkater(version);
}

template <typename Image>
void ImageModSkater::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    // Variation 0 gives 230 and Variation 100 gives 300.
    const float d = static_cast<float>(static_cast<double>(variation()) * 0.7 + 230);
    // Between 20 and 33. Version 3 also derives its blur from this value, so changing it alters
    // both the blur and the grain.
    const float grainScale = static_cast<float>(cosAt(d, 0.1740442318885775, 1.5) * 6.5 + 26.5);

    // The blur has to run before the grain is added, or it would smear the grain too.
    if (version == 3)
        apply(ImageModBlur(static_cast<float>(static_cast<double>(grainScale * a) * 0.8), 100.0f, BlurGaussian), image,
              ctx);
    apply(ImageModGammaLegacy(
              (static_cast<float>(cosAt(d, 0.20923006602931005, 20) * 0.20000001788139343 + 1.0000000298023224) -
               1.0f) * a + 1.0f),
          image, ctx);
    apply(ImageModVignette(a, 40.0f, 1.8f), image, ctx);
    apply(ImageModRGBCurves(curve("0.000000 0.086735 0.438775 0.132653 0.561224 0.923469 1.000000 1.000000"),
                            curve("0.000000 0.102041 0.377551 0.142857 0.556122 0.859694 1.000000 1.000000"),
                            curve("0.000000 0.000000 0.382653 0.112245 0.594388 0.849490 1.000000 1.000000"), Curve(),
                            a),
          image, ctx);
    // Between 0.66 and 1.04 at Amount 1, so the look mostly mutes colour.
    apply(ImageModSaturation(
              (static_cast<float>(cosAt(d, 0.15393804309105624, 0.5669999718666077) * 0.19999998807907104 +
                                  0.8499999642372131) - 1.0f) * a + 1.0f,
              1),
          image, ctx);

    const float grain = static_cast<float>(cosAt(d, 0.19477873861788755, 3.0999999046325684) * 7.5 + 37.5) * a;
    if (version == 3) {
        // The third setting follows Variation here: seed 230 gives 23000, which wraps to 3000. The
        // other versions pass a fixed 0.
        apply(ImageModNoise(grain, grainScale, std::fmod(d * 100.0f, 10000.0f)), image, ctx);
    } else if (version == 2) {
        apply(ImageModNoise(grain, grainScale, 0.0f), image, ctx);
    } else {
        // Every version other than 2 and 3 lands here, with weaker grain: 18 to 28 at Amount 1
        // instead of 30 to 45. A new version number needs its own branch above to avoid it.
        ImageModNoise older(static_cast<float>(cosAt(d, 0.19477873861788755, 3.0999999046325684) * 5 + 23) * a,
                            grainScale, 0.0f);
        older.setVersion(1);
        apply(std::move(older), image, ctx);
    }
}

void ImageModSkater::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModSkater::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
