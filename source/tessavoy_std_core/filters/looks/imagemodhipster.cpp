/*
 * Applies a faded, tinted and grainy look as a chain of filters that each change the image the
 * previous one left. Variation becomes one phase, from which cosAt derives the exposure, a tone
 * curve point, the vignette, the grain and the tint. Amount is passed into every step, so there is
 * no copy of the input and no final blend. Float and byte images share the recipe, and the render
 * context reaches the steps unchanged except for the grain.
 */
#include "filters/looks/imagemodhipster.h"

#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

#include <utility>

using namespace lookrecipe;

ImageModHipster::ImageModHipster()
    : ImageModStyle("Hipster", "From Brooklyn, with love.", 1)
{ }

ImageMod* ImageModHipster::clone() const
{
    return new ImageModHipster();
}

template <typename Image>
void ImageModHipster::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    // The phase moves 1.7 for every unit of Variation: 10 gives 1283.7.
    const float d = static_cast<float>(static_cast<double>(variation()) * 1.7 + 1266.7);

    // The exposure lies between -0.10 and 0.20 before Amount scales it towards 0.
    const float exposure = static_cast<float>(cosAt(d, 0.029405306921233814) * 0.15000000223517418 + 0.05000000074505806);
    apply(ImageModGammaLegacy(plusOne(exposure * a)), image, ctx);

    Curve tone = curve("0.000000 0.000000 0.117391 0.000000 0.239130 0.291304 0.452174 0.539130 0.695652 0.736956 "
                       "1.000000 0.843478 1.000000 1.000000");
    // Index 2 is the point at 0.239130, 0.291304. Its x moves by at most 0.07, to 0.169 .. 0.309,
    // and so stays between its neighbours at 0.117 and 0.452.
    tone.points[2].x += static_cast<float>(cosAt(d, 0.044673449142009804) * 0.07000000029802322);
    tone.points[2].y += static_cast<float>(cosAt(d, 0.033740705144660564) * 0.07000000029802322);
    // Smoothing has to follow the moves, since it must work from the changed point.
    tone.smooth();
    apply(ImageModRGBCombinedCurve(a, tone), image, ctx);

    apply(ImageModVignette(a, static_cast<float>(cosAt(d, 0.06000441866188032) * 7.5 + 2.5) + 50.0f,
                           static_cast<float>(cosAt(d, 0.08105308810215502) * 0.1250000037252903 + 0.02500000223517418) +
                               0.92f),
          image, ctx);

    // The red and green curves push the dark tones down (0.259 to 0.019, 0.189 to 0.071) while the
    // blue one lifts them (0.108 to 0.165), which turns shadows bluish.
    apply(ImageModRGBCurves(curve("0.000000 0.000000 0.259434 0.018868 0.877358 1.000000 1.000000 1.000000"),
                            curve("0.000000 0.000000 0.188679 0.070755 0.686321 0.964623 1.000000 1.000000"),
                            curve("0.000000 0.000000 0.108491 0.165094 0.851415 1.000000 1.000000 1.000000"), Curve(),
                            a),
          image, ctx);

    // Full Amount leaves a saturation of 0.5634, and Amount 0.5 leaves 0.7817.
    apply(ImageModSaturation(1 - static_cast<double>(a * 0.43660003f), 1), image, ctx);

    // The grain of frame 0 in every frame; region, mask and pass as the look's.
    const float grain = static_cast<float>(cosAt(d, 0.07037167577160562) * 6 + 4) + 17.1863f;
    const float scale = static_cast<float>(cosAt(d, 0.09525309133691824) * 7.5 - 2.5) + 50.51f;
    ImageModNoise noise(grain * a, scale, 0.0f);
    noise.setVersion(1);
    // The caller's context is const and the later steps still need its real frame, so the frame is
    // changed in a local copy that outlives the call. A null context is passed on as null.
    FilterRenderContext still;
    if (ctx) {
        still = *ctx;
        still.frame = 0;
    }
    apply(std::move(noise), image, ctx ? &still : nullptr);

    // The hue argument covers 0 to 360 as cosAt goes from -1 to 1, with 180 at 0, so Variation can
    // reach any hue while saturation and value stay fixed.
    const ColorRGBA warm = hsvColor(ColorRGBA(0, 0, 0, 255),
                                    static_cast<float>((cosAt(d, 0.088027427631207) + 1) * 180), 0.65789473f,
                                    0.87762237f);
    apply(ImageModColorizeCurve(a, curve("0.000000 0.578261 0.302174 0.543478 0.517391 0.491304 1.000000 0.500000"),
                                warm, kColorMethodColorize),
          image, ctx);
}

void ImageModHipster::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModHipster::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
