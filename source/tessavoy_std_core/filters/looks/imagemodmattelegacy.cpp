/*
 * Flattens the tones with curves and lays grain on top, last in both branches of recipe so that no
 * curve or contrast step reshapes it. version picks the branch, and in the older one also the
 * noise version, so clone must carry it. Each branch turns Variation into its own phase d, and
 * Amount scales every step.
 */
#include "filters/looks/imagemodmattelegacy.h"

#include "filters/effects/imagemodnoise.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodrgbcurves.h"

#include <cmath>
#include <utility>

using namespace lookrecipe;

ImageModMatteLegacy::ImageModMatteLegacy(int lookVersion)
    : ImageModStyle("Matte", "Not so glossy.", lookVersion)
{ }

ImageMod* ImageModMatteLegacy::clone() const
{
    return new ImageModMatteLegacy(version);
}

template <typename Image>
void ImageModMatteLegacy::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    if (version == 4) {
        const float d = v + v + 600.0f;
        // Strength 0.5 .. 1 before Amount; the first two points sit at 0, pressing the darkest
        // tones to black before the next curve lifts black to about 0.287.
        apply(ImageModLuminanceCurve(static_cast<float>(cosAt(d, 0.033740705144660564) * 0.25 + 0.75) * a,
                                     curve("0.000000 0.000000 0.241304 0.000000 0.491304 0.439130 1.000000 1.000000")),
              image, ctx);
        apply(ImageModRGBCombinedCurve(static_cast<float>(cosAt(d, 0.06000441866188032) * 0.25 + 0.75) * a,
                                       curve("0.000000 0.286956 0.600000 0.597826 1.000000 1.000000")),
              image, ctx);
        // The maximum in single precision; NaN gives no grain.
        const float grain = static_cast<float>(cosAt(d, 0.08105308810215502) * 30);
        // The offset wraps at 10000: Variation 0 gives 60000 and so 0, Variation 10 gives 62000
        // and so 2000. It therefore repeats every 50 of Variation.
        apply(ImageModNoise((grain > 0.0f ? grain : 0.0f) * a, 5.0f, std::fmod(d * 100.0f, 10000.0f)), image, ctx);
        return;
    }

    const float d = 3.0f * v + 48.0f;
    const float contrast =
        static_cast<float>(cosAt(d, 0.044673449142009804) * 0.15000000223517418 + 0.05000000074505806) + 0.32555604f;
    apply(ImageModLuminanceContrast(plusOne(contrast * a),
                                    static_cast<float>(cosAt(d, 0.029405306921233814) * 40 - 10) + 116.48148f),
          image, ctx);

    Curve fade = curve("0.000000 0.186957 0.247826 0.204348 1.000000 1.000000");
    // Moves the second point to x 0.2 .. 0.6, still between its neighbours at 0 and 1, so the
    // points stay in order.
    fade.points[1].x = static_cast<float>(cosAt(d, 0.033740705144660564) * 0.20000001043081284 + 0.4000000134110451);
    // Sets the white end to 0.9 .. 1 in place of the 1 in the string.
    fade.points[2].y = static_cast<float>(cosAt(d, 0.06000441866188032) * 0.050000011920928955 + 0.949999988079071);
    // Has to follow both edits, so that the smoothing is worked out from the moved points.
    fade.smooth();
    apply(ImageModRGBCombinedCurve(a, fade), image, ctx);

    // Strength 13 .. 23 before Amount, so unlike version 4 this branch has grain at every
    // Variation.
    ImageModNoise grain((static_cast<float>(cosAt(d, 0.08105308810215502) * 5) + 18.0f) * a, 5.0f, 0.0f);
    grain.setVersion(version == 3 ? 4 : version == 2 ? 3 : 1);
    apply(std::move(grain), image, ctx);
}

void ImageModMatteLegacy::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModMatteLegacy::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
