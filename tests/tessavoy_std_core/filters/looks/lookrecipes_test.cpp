// Each look against its recipe applied step by step, as the looks' descriptions write
// them: every setting formula transcribed with the description's precision (constants
// with f in single precision, all others in double), the building blocks made and run
// one after another on the same picture with the same context.

#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/colour/imagemoddye.h"
#include "filters/colour/imagemodrgbswap.h"
#include "filters/colour/imagemodsplittone.h"
#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodradialblur.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/tone/imagemodbrightness.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/imagemodshadows.h"
#include "lookcases.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "utilities/colormath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using std::cos;

// A value strictly between 0 and 1 makes both sides of a blend count: with 0.8, a mix of a and 1 -
// a takes four fifths of the new value and one fifth of the old.
constexpr float kA = 0.8f;  // Amount
constexpr float kV = 37.0f; // Variation
// At this size the rounding of the derived seed to single precision shows up in the cosines: 3 *
// 4733.98 + 522 is about 14723.94, where neighbouring floats lie roughly 0.001 apart.
constexpr float kRemixed = 4733.98f; // a Variation Remix gives

// Runs one building block in place on either picture type, chosen at compile time. The rvalue
// parameter lets a recipe construct the step inside the call; a step that needs setVersion first
// is a named variable and comes in through std::move, which here is just a cast. A null ctx is
// passed on as it is.
template <typename Image>
void run(ImageMod&& step, Image& image, const FilterRenderContext* ctx)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        step.processFloat(image, ctx);
    else
        step.processByte(image, ctx);
}

// The text lists points as x y pairs, so "0 0 1 1" is the straight diagonal that the recipes use
// for a channel left alone. A recipe that moves a point afterwards calls smooth() before handing
// the curve on.
Curve curveOf(const char* text)
{
    Curve c{GrowString(text)};
    c.hueOffset = 180.0f;
    return c;
}

// Replaces the colour and keeps just its last component, so the first three numbers of the
// ColorRGBA passed in have no effect. Saturation and value go in as fractions of 1, while the
// results are on the 0 to 255 scale, as the division in steps1974 shows.
ColorRGBA fromHsv(ColorRGBA colour, float hue, float saturation, float value)
{
    float rgb[3];
    hsvToRgb(rgb, hue, saturation, value);
    return ColorRGBA(rgb[0], rgb[1], rgb[2], colour.a);
}

// ---- Recipes, from the descriptions -----------------------------------------------

template <typename Image>
void weddingSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    // The formula is evaluated in double and rounded to float once: Variation 37 gives 37 * 3.3 +
    // 14 = 136.1. The cosines below then take this rounded seed, so moving the cast would change
    // their results.
    const float d = float(v * 3.3 + 14.0);
    // Many settings in these recipes have this shape: an offset from 1 is scaled by Amount and
    // added back to 1, so Amount 0 gives exactly 1. Here the offset runs from -0.10 to 0.20, which
    // at Amount 0.8 gives 0.92 to 1.16.
    run(ImageModGammaLegacy(float(cos(d * 0.029405306921233818) * 0.15000000223517418 + 0.05000000074505806) * a + 1.0),
        image, ctx);
    run(ImageModSaturation(float(cos(d * 0.06000441866188033) * 0.1600000001490116 + 0.05999999865889549) * a + 1.0, 1),
        image, ctx);
    // The cosine term runs from 0 to 0.4 and is taken from 1, so the curve's strength stays
    // between 0.6 and 1 times Amount, or 0.48 to 0.8 at Amount 0.8.
    run(ImageModRGBCombinedCurve((1.0 - float((cos(d * 0.044673449142009804) + 1) * 0.20000000298023224)) * a,
                                 curveOf("0.000000 0.000000 0.167392 0.063043 0.404348 0.752174 0.730435 1.000000 "
                                         "1.000000 1.000000")),
        image, ctx);
    run(ImageModVignette((float(cos(d * 0.033740705144660564) * 0.1600000001490116 - 0.05999999865889549) + 0.22f) * a,
                         42.785f, 0.9289f),
        image, ctx);
}

template <typename Image>
void loloSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    // All in single precision, unlike Wedding's seed, because the constants carry an f: 3 * 37 +
    // 522 = 633.
    const float d = 3.0f * v + 522.0f;
    run(ImageModLuminanceContrast(a * 0.43956006f + 1.0, float(cos(d * 0.044673449142009804) * 60) + 84.8159f), image,
        ctx);
    run(ImageModSaturation((float(cos(d * 0.033740705144660564) * 0.10000000149011612) + 0.576f) * a + 1.0, 1), image,
        ctx);
    // Half the cosine, less 0.5, plus 1 runs from 0 to 1, so the colorizing can fade out
    // completely at some Variations and reach the full Amount at others.
    run(ImageModColorizeCurve((float(cos(d * 0.06000441866188032) * 0.5 - 0.5) + 1.0) * a,
                              curveOf("0.000000 0.500000 0.457143 0.702439 1.000000 0.500000"),
                              ColorRGBA(255, 232.9259, 171.11842, 255), 0),
        image, ctx);
    // The two constants nearly cancel against the cosine's swing, leaving an offset of 0 to 0.362.
    // At Amount 0.8 the contrast therefore lies between 1 and about 1.29.
    run(ImageModContrast(
            (float(cos(d * 0.08105308810215502) * 0.18100000359117985 - 0.1310000028461218) + 0.31200004f) * a + 1.0,
            32.4148f, 2),
        image, ctx);
}

// Both versions share the steps up to the saturation; version 2 adds a blur at the end.
template <typename Image>
void steps1958(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v + v + 607.92);
    Curve first = curveOf("0.000000 0.152174 0.143478 0.241304 0.208696 0.465217 1.000000 0.756522 1.000000 1.000000");
    // Shifts the second point by -0.09 to 0.21, which puts its y between about 0.151 and 0.451.
    // The shift is rounded to float before the addition, so the two roundings happen in this
    // order.
    first.points[1].y = first.points[1].y + float(cos(d * 0.033740705144660564) * 0.14999999850988388 +
                                                  0.059999994933605194);
    // Has to follow the move, so that the smoothing works from the point's final place.
    first.smooth();
    run(ImageModLuminanceCurve(a, first), image, ctx);
    // The hue swings 20 degrees either side of 312. The colour 255, 0, 204 contributes nothing but
    // its last component, since fromHsv replaces the rest.
    const ColorRGBA c = fromHsv(ColorRGBA(255, 0, 204, 255), float(cos(d * 0.06000441866188032) * 20) + 312.0f, 1, 1);
    run(ImageModColorizeCurve(a, curveOf("0.000000 0.556522 0.360870 0.621739 0.680435 0.389130 1.000000 0.347826"), c,
                              0),
        image, ctx);
    run(ImageModLuminanceContrast(a * 0.16597903f + 1.0, float(cos(d * 0.08105308810215502) * 80) + 145.337f), image,
        ctx);
    run(ImageModSaturation((float(cos(d * 0.07037167577160562) * 0.10000000149011612) - 0.18734002f) * a + 1.0, 1), image,
        ctx);
    // Being last, the blur softens the finished colours. Its first setting is 15 to 25 times
    // Amount, so 12 to 20 at Amount 0.8, and its second runs from 50 to 80.
    if (version == 2)
        run(ImageModBlur(float(cos(d * 0.09525309133691824) * 5.0 + 20.0) * a, float(cos(d * 0.088027427631207) * 15.0 + 65.0),
                         0),
            image, ctx);
}

// Version 4 has a recipe of its own and returns early. Versions 1 to 3 share the second half and
// differ just in the noise version they ask for.
template <typename Image>
void matteSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    if (version == 4) {
        const float d = float(v + v + 600.0f);
        run(ImageModLuminanceCurve(float(cos(d * 0.033740705144660564) * 0.25 + 0.75) * a,
                                   curveOf("0.000000 0.000000 0.241304 0.000000 0.491304 0.439130 1.000000 1.000000")),
            image, ctx);
        run(ImageModRGBCombinedCurve(float(cos(d * 0.06000441866188032) * 0.25 + 0.75) * a,
                                     curveOf("0.000000 0.286956 0.600000 0.597826 1.000000 1.000000")),
            image, ctx);
        // The cosine is negative for half of its cycle, and there the floor of zero gives a
        // picture with no grain strength instead of a negative one. The upper end is 30 times
        // Amount.
        float grain = float(cos(d * 0.08105308810215502) * 30.0);
        grain = grain > 0.0f ? grain : 0.0f;
        // The remainder keeps the third argument below 10000 however large the seed: Variation 37
        // gives d = 674, and 67400 leaves 7400. fmodf and the f constants keep this in single
        // precision.
        run(ImageModNoise(grain * a, 5.0f, fmodf(d * 100.0f, 10000.0f)), image, ctx);
        return;
    }
    // A different seed from version 4's: Variation 37 gives 3 * 37 + 48 = 159 here against 674
    // there.
    const float d = float(3.0f * v + 48.0f);
    run(ImageModLuminanceContrast(
            (float(cos(d * 0.044673449142009804) * 0.15000000223517418 + 0.05000000074505806) + 0.32555604f) * a + 1.0,
            float(cos(d * 0.029405306921233814) * 40.0 - 10.0) + 116.48148f),
        image, ctx);
    Curve c = curveOf("0.000000 0.186957 0.247826 0.204348 1.000000 1.000000");
    // The point's x stays between 0.2 and 0.6, so it keeps its place between its neighbours at 0
    // and 1. The last point's y moves between 0.9 and 1, which can pull the brightest tones down a
    // little.
    c.points[1].x = float(cos(d * 0.033740705144660564) * 0.20000001043081284 + 0.4000000134110451);
    c.points[2].y = float(cos(d * 0.06000441866188032) * 0.050000011920928955 + 0.949999988079071);
    c.smooth();
    run(ImageModRGBCombinedCurve(a, c), image, ctx);
    ImageModNoise noise((float(cos(d * 0.08105308810215502) * 5.0) + 18.0f) * a, 5.0f, 0.0f);
    // The noise step has version numbers of its own, which do not match the look's: look version 3
    // takes noise 4, version 2 takes noise 3 and version 1 takes noise 1. The version must be set
    // before the step runs.
    noise.setVersion(version == 3 ? 4 : (version == 2 ? 3 : 1));
    run(std::move(noise), image, ctx);
}

template <typename Image>
void plasticSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    // Variation 37 gives 36, and the discolor step below takes that less 445, so its second
    // setting is -409. Negative values are normal there.
    const float d = v - 1.0f;
    // Adding 1 to the cosine and multiplying by 180 covers the whole hue circle, 0 to 360 degrees.
    // Saturation and value stay fixed, so Variation changes just the hue of the tint.
    const ColorRGBA c = fromHsv(ColorRGBA(201, 180, 103, 255),
                                float((cos(d * 0.04680973085910563 + 2.430000066757202) + 1.0) * 180.0), 0.48756218f,
                                0.7882353f);
    run(ImageModDiscolor(a * 0.5f, d - 445.0f, c, 1.0f, 1.0f), image, ctx);
    run(ImageModGammaLegacy(a * 0.36f + 1.0), image, ctx);
    // The bracket runs from 0.7 to 1, so at Amount 0.8 the vignette's strength lies between 0.56
    // and 0.8.
    run(ImageModVignette((float(cos(d * 0.12754865999536627 + 2.0299999713897705) * 0.15000000596046448 -
                                0.15000000596046448) +
                          1.0) *
                             a,
                         1.024f, 0.783f),
        image, ctx);
    // The four curves are followed by the strength. poolsideSteps passes its red and green curves
    // in the first two places, so the order of the arguments matters.
    run(ImageModRGBCurves(curveOf("0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 1.000000"),
                          curveOf("0.000000 0.000000 0.825967 0.820442 1.000000 1.000000"),
                          curveOf("0.000000 0.000000 0.616022 0.732044 1.000000 1.000000"),
                          curveOf("0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 0.824176 1.000000 "
                                  "1.000000"),
                          a),
        image, ctx);
    run(ImageModSplitTone(a * 0.389f, ColorRGBA(130.8261f, 2.180433f, 32.38427f, 255),
                          ColorRGBA(4.249996f, 255, 130.71521f, 255)),
        image, ctx);
    run(ImageModContrast(a * 0.44200003f + 1.0, 78.461f, 2), image, ctx);
    // The strength is 14.433 to 22.433 times Amount. The step is a named variable because its
    // version has to be set between construction and use.
    ImageModNoise noise((float(cos(d * 0.11693007496391142 + 1.8609999418258667) * 4.0 + 1.0) + 17.433f) * a, 33.333f,
                        0.0f);
    noise.setVersion(1);
    run(std::move(noise), image, ctx);
}

template <typename Image>
void instantSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v + 46.69);
    // Here the constants describe the setting itself, 1.05 to 1.35, so 1 is taken off before
    // scaling by Amount and added back after. At Amount 0.8 the result is 1.04 to 1.28. The cast
    // to float comes before the subtraction and must stay there for the bits to agree.
    run(ImageModGammaLegacy(
            (float(cos(d * 0.09738936930894378 + 0.1340000033378601) * 0.15000003576278687 + 1.199999988079071) - 1.0) *
                a +
            1.0),
        image, ctx);
    run(ImageModLuminanceCurve(
            float(cos(d * 0.16336281206788755 + 1.590000033378601) * 0.15000000596046448 + 0.8499999940395355) * a,
            curveOf("0.000000 0.000000 0.313043 0.152174 0.404348 0.597826 1.000000 1.000000")),
        image, ctx);
    run(ImageModVignette(a * 0.287888f, 22.568f, 0.885096f), image, ctx);
    // The two colours in this recipe use separate cosines, so their hues move independently as
    // Variation changes. The black passed to fromHsv is a placeholder for the components it
    // overwrites.
    const ColorRGBA c1 = fromHsv(ColorRGBA(0, 0, 0, 255),
                                 float((cos(d * 0.039207077143335184 + 0.3930000066757202) + 1.0) * 180.0), 1, 1);
    run(ImageModColorFilter(a * 0.128686f, c1), image, ctx);
    const ColorRGBA c2 = fromHsv(ColorRGBA(0, 0, 0, 255),
                                 float((cos(d * 0.04969999634139012 + 2.0999999046325684) + 1.0) * 180.0), 0.40789476f,
                                 0.9276018f);
    run(ImageModDiscolor(a * 0.386935f, d + 3000.0f, c2, 1, 1), image, ctx);
    run(ImageModLuminanceCurve(a, curveOf("0.000000 0.141304 0.278261 0.157826 0.528261 0.652174 1.000000 1.000000")),
        image, ctx);
    // The single difference between the versions: version 2 ends with a blur whose first setting
    // is 20 at Amount 0.8.
    if (version == 2)
        run(ImageModBlur(a * 25.0f, 58.0f, 0), image, ctx);
}

template <typename Image>
void hipsterSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    // Variation 37 gives 37 * 1.7 + 1266.7 = 1329.6.
    const float d = float(v * 1.7 + 1266.7);
    run(ImageModGammaLegacy(float(cos(d * 0.029405306921233814) * 0.15000000223517418 + 0.05000000074505806) * a + 1.0),
        image, ctx);
    Curve k1 = curveOf("0.000000 0.000000 0.117391 0.000000 0.239130 0.291304 0.452174 0.539130 0.695652 0.736956 "
                       "1.000000 0.843478 1.000000 1.000000");
    // The third point moves by up to 0.07 in both directions, each with its own cosine. Its x
    // stays between about 0.169 and 0.309, clear of its neighbours at 0.117 and 0.452, so the
    // points remain in order.
    k1.points[2].x = k1.points[2].x + float(cos(d * 0.044673449142009804) * 0.07000000029802322);
    k1.points[2].y = k1.points[2].y + float(cos(d * 0.033740705144660564) * 0.07000000029802322);
    k1.smooth();
    run(ImageModRGBCombinedCurve(a, k1), image, ctx);
    // The strength is Amount itself. The other two settings vary with the seed, from 45 to 60 and
    // from 0.82 to 1.07.
    run(ImageModVignette(a, float(cos(d * 0.06000441866188032) * 7.5 + 2.5) + 50.0f,
                         float(cos(d * 0.08105308810215502) * 0.1250000037252903 + 0.02500000223517418) + 0.92f),
        image, ctx);
    run(ImageModRGBCurves(curveOf("0.000000 0.000000 0.259434 0.018868 0.877358 1.000000 1.000000 1.000000"),
                          curveOf("0.000000 0.000000 0.188679 0.070755 0.686321 0.964623 1.000000 1.000000"),
                          curveOf("0.000000 0.000000 0.108491 0.165094 0.851415 1.000000 1.000000 1.000000"),
                          curveOf("0 0 1 1"), a),
        image, ctx);
    run(ImageModSaturation(1.0 - a * 0.43660003f, 1), image, ctx);
    ImageModNoise noise((float(cos(d * 0.07037167577160562) * 6.0 + 4.0) + 17.1863f) * a,
                        float(cos(d * 0.09525309133691824) * 7.5 - 2.5) + 50.51f, 0.0f);
    noise.setVersion(1);
    // The noise is run as if on frame 0, so its grain does not follow the frame in the context. A
    // copy is changed because ctx is const and the colorizing step after it still needs the real
    // frame. Everything else, such as a mask, is carried over by the copy, and a null context
    // stays null.
    FilterRenderContext frameZero;
    if (ctx) {
        frameZero = *ctx;
        frameZero.frame = 0;
    }
    run(std::move(noise), image, ctx ? &frameZero : nullptr);
    const ColorRGBA c = fromHsv(ColorRGBA(0, 0, 0, 255), float((cos(d * 0.088027427631207) + 1.0) * 180.0),
                                0.65789473f, 0.87762237f);
    run(ImageModColorizeCurve(a, curveOf("0.000000 0.578261 0.302174 0.543478 0.517391 0.491304 1.000000 0.500000"), c,
                              0),
        image, ctx);
}

// Colorcross's three curves: five diagonal points whose inner three move with the seed.
void colorcrossCurves(float v, Curve curves[3])
{
    // Variation 37 gives 18.5 - 1667.67 = -1649.17, so the seed is negative for ordinary
    // Variations; the cosines accept that.
    const float e = float(v * 0.5f - 1667.67);
    for (int i = 0; i < 3; ++i) {
        // Both coordinates start at 0, 0.25, 0.5, 0.75 and 1. The loop below moves the inner three
        // and leaves the ends at 0 and 1.
        float x[5];
        float y[5];
        for (int k = 0; k < 5; ++k)
            x[k] = y[k] = float(k * 0.25);
        for (int j = 1; j <= 3; ++j) {
            // One cosine moves y and the other x, with the point number j and the curve number i
            // in both frequency and phase, so the three curves bend differently. The inner float
            // casts round parts of the argument early, and with a seed in the thousands even that
            // rounding can reach the result.
            const double u = cos(float(j * 1.59 + 1 + i * 0.376) * 0.0628318531 * e + float(40 * j + i * 1.2));
            const double w = cos(float(j * 0.956 + (i * 0.79 + 2)) * 0.0628318531 * e + float(j * 1.89 + i * 2.2));
            // The shift is at most 0.1175, so the point at 0.25 lands between 0.1325 and 0.3675.
            float nx = x[j] + float(w * 0.11749999970197678);
            nx = nx > 0.0f ? (nx < 1.0f ? nx : 1.0f) : 0.0f;
            // Compares with the previous point after that one has moved, which is why j must count
            // upwards. A point that would fall behind takes its predecessor's value, so x and y
            // never decrease along the curve.
            x[j] = nx < x[j - 1] ? x[j - 1] : nx;
            float ny = y[j] + float(u * 0.11749999970197678);
            ny = ny > 0.0f ? (ny < 1.0f ? ny : 1.0f) : 0.0f;
            y[j] = ny < y[j - 1] ? y[j - 1] : ny;
        }
        // Emptied first, so that the curve holds exactly these five points whatever it held on
        // entry. Smoothing waits until all of them are in.
        curves[i].points.clear();
        for (int k = 0; k < 5; ++k)
            curves[i].points.append(CurvePoint{x[k], y[k]});
        curves[i].smooth();
    }
}

// Written out per sample, since ImageModColorcross is the look under test here and cannot also be
// the reference. The context is left unnamed because the steps do not use it.
template <typename Image>
void colorcrossSteps(Image& image, const FilterRenderContext*, float a, float v)
{
    Curve curves[3];
    colorcrossCurves(v, curves);
    // Stops after three channels, so a fourth one keeps its values, and a picture with fewer
    // channels uses just the first curves.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int i = 0; i < image.channels && i < 3; ++i) {
                auto& s = image.row(y)[x * image.channels + i];
                // The factor is 1/255, which brings the sample to the curve's 0 to 1 scale; the
                // result is multiplied by 255 again below.
                const float c = curves[i].lookup(s * 0.003921569f);
                // The two types round differently on purpose of the comparison. Take s = 100, c =
                // 0.5 and a = 0.8f: the float picture gets 102 + 20 = 122, while the byte sum is a
                // hair under 122, because 0.8f is slightly above 0.8 and makes 1 - a slightly
                // small, and the cast cuts it to 121.
                if constexpr (std::is_same_v<Image, FloatImage>)
                    s = float((a * 255.0) * c + s * (1.0 - a));
                else
                    s = static_cast<uint8_t>(double(a * 255.0f * c) + s * (1.0 - a));
            }
}

// Each of the three versions is a recipe of its own. Version 3 has a separate seed, while versions
// 2 and 1 share the one computed after the first return.
template <typename Image>
void steps1974(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    if (version == 3) {
        const float d = v + 1464.0f;
        // These three are worked out from the seed alone and scaled by Amount where they are used:
        // the blur gets 5 to 20 and the noise strength 15 to 35 times Amount. The noise's second
        // setting, 17 to 27, is not scaled.
        const float r = float(cos(d * 0.029405306921233818) * 7.5 + 12.5);
        const float p1 = float(cos(d * 0.044673449142009804) * 5.0 + 22.0);
        const float p2 = float(cos(d * 0.033740705144660564) * 10.0 + 25.0);
        run(ImageModBlur(r * a, 100.0f, 0), image, ctx);
        run(ImageModLuminanceCurve(a, curveOf("0.000000 0.000000 0.269565 0.101087 0.369565 0.297826 0.478261 0.578261 "
                                              "0.691304 0.806522 1.000000 1.000000")),
            image, ctx);
        run(ImageModColorizeCurve(a,
                                  curveOf("0.000000 0.627907 0.119198 0.734012 0.546413 0.648256 0.798523 0.518895 "
                                          "1.000000 0.500000"),
                                  ColorRGBA(255, 101.576775, 0, 255), 0),
            image, ctx);
        run(ImageModRGBCombinedCurve(a, curveOf("0.000000 0.165217 1.000000 0.921739")), image, ctx);
        // Uses another look as a building block at about a quarter of Amount, 0.2007 at 0.8. Its
        // seed is offset by 14, so Variation 37 gives 1515.
        run(ImageModColorcross(float(a * 0.2509), d + 14.0f), image, ctx);
        run(ImageModNoise(p2 * a, p1, d), image, ctx);
        return;
    }
    const float d = float(v + 210.52999999999997);
    if (version == 2) {
        run(ImageModLuminanceContrast(a * 0.513661f + 1.0, 46.68033f), image, ctx);
        run(ImageModRGBCombinedCurve(a, curveOf("0.000000 0.152174 0.373913 0.271740 1.000000 1.000000")), image, ctx);
        // Hue and value are fixed and the saturation runs from 0.5 to 1. The colour is then taken
        // apart again below to turn its hue, because the trip through RGB rounds the numbers and
        // an exact comparison would notice a shortcut.
        ColorRGBA c = fromHsv(ColorRGBA(0, 0, 0, 255), 27.789469f,
                              float(cos(d * 0.11309733258394378 + 0.46799999475479126) * 0.25 + 0.75), 0.53496504f);
        const float t = float(cos(d * 0.14451325913394378 + 0.7110000252723694) * 15.0);
        const float R = c.r * 0.003921569f, G = c.g * 0.003921569f, B = c.b * 0.003921569f;
        const float M = std::max(R, std::max(G, B));
        const float m = std::min(R, std::min(G, B));
        // The largest channel decides the sector: red centres on 0, green on 120 and blue on 240
        // degrees. For R = 0.5, G = 0.25, B = 0 the hue is 60 * 0.25 / 0.5 = 30. A grey has no
        // spread between its channels, so it keeps hue 0 and the division by zero is avoided.
        double hue = 0.0;
        if (M != m) {
            if (R == M)
                hue = 60.0 * (G - B) / (M - m);
            else if (G == M)
                hue = 120.0 + 60.0 * (B - R) / (M - m);
            else
                hue = 240.0 + 60.0 * (R - G) / (M - m);
            // Red largest with blue above green gives a negative angle: R = 0.5, G = 0, B = 0.25
            // comes to -30 and is brought round to 330.
            if (hue < 0.0)
                hue = hue + 360.0;
            if (hue >= 360.0)
                hue = hue - 360.0;
        }
        // The turn is at most 15 degrees, so from about 27.8 the hue ends between 12.8 and 42.8
        // and needs no second wrap.
        hue = hue + t;
        const float s = M == m ? 0.0f : (M - m) / M;
        c = fromHsv(c, float(hue), s, M);
        run(ImageModColorizeCurve(a, curveOf("0.000000 1.000000 0.666000 0.475824 1.000000 0.390110"), c, 2), image, ctx);
        run(ImageModNoise(float((cos(d * 0.09424777965 + 0.5370000004768372) + 1.0) * 17.5) * a, 9.266f, 0.0f), image,
            ctx);
        return;
    }
    // The grain starts only above an Amount of about 0.23 and is capped at 17, the value reached
    // at Amount 1. At 0.8 it is 17.6 - 5 = 12.6. Writing the lower test as a negated comparison
    // also turns a NaN into 0.
    float n = a * 22.0f - 5.0f;
    if (!(n >= 0.0f))
        n = 0.0f;
    if (n > 17.0f)
        n = 17.0f;
    ImageModNoise noise(n, 13.0f, 0.0f);
    noise.setVersion(1);
    run(std::move(noise), image, ctx);
    run(ImageModLuminanceContrast(a * 0.40999997f + 1.0, float(cos(d * 0.23247785946605626) * 50.0 + 80.0)), image, ctx);
    run(ImageModColorCorrector(a, ColorRGBA(96.97183, 60.338024, 0, 255), ColorRGBA(255, 250.8264, 209.75806, 255),
                               ColorRGBA(209.75806, 234.46584, 255, 255)),
        image, ctx);
    // The first three curves are the plain diagonal, so the fourth one does the work.
    run(ImageModRGBCurves(curveOf("0 0 1 1"), curveOf("0 0 1 1"), curveOf("0 0 1 1"),
                          curveOf("0.000000 0.122449 0.176020 0.209184 0.438775 0.448980 0.709184 0.755102 1.000000 "
                                  "1.000000"),
                          a),
        image, ctx);
    // One cosine drives both of the last steps, so gamma and saturation rise and fall together.
    // The gamma offset of -0.3 to 0.3 is scaled by Amount, but the saturation of 0.5 to 0.84 is
    // passed as it is.
    const double c = cos(d * 0.15079645343211248 + 1.5);
    run(ImageModGammaLegacy((float(c * 0.29999998211860657 + 0.9999999701976776) - 1.0) * a + 1.0), image, ctx);
    run(ImageModSaturation(float(c * 0.16999998688697815 + 0.6699999868869781), 1), image, ctx);
}

// Mono's version 2 pass, written out per pixel.
template <typename Image>
void monoGreySteps(Image& image, float a, float v)
{
    // Each channel gets a weight between 0 and 1 from its own cosine, so Variation changes how
    // much red, green and blue count towards the grey.
    const float wR = float((cos((v + 3.0f) * 0.1884955593) + 1.0) * 0.5);
    const float wG = float((cos((v + 4.0f) * 0.10053096645802813) + 1.0) * 0.5);
    const float wB = float((cos((v + 5.0f) * 0.15079645343211248) + 1.0) * 0.5);
    // The brightness that white would keep under these weights. Dividing by it makes up for the
    // darkening: weights of 0.5 all round give m = 0.5 and a gain of 2. The floor of 0.01 prevents
    // a division by zero and limits the gain to about 100.
    float m = float(wG * 0.59 + wR * 0.3 + wB * 0.11);
    if (!(m >= 0.01f))
        m = 0.01f;
    if (m > 1.0f)
        m = 1.0f;
    const float k = 1.0f / m;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            auto* p = image.row(y) + x * image.channels;
            float L;
            // Float samples keep their fractions through the weighting. The luma factors here,
            // 0.299, 0.587 and 0.114, are finer than the 0.3, 0.59 and 0.11 used for m above, and
            // the two sets must not be merged if the results are to match.
            if constexpr (std::is_same_v<Image, FloatImage>) {
                const float r = p[0] * wR;
                if (image.channels < 3) {
                    // With fewer than three channels the first one alone supplies the grey,
                    // weighted like red.
                    L = r;
                } else {
                    const float g = p[1] * wG;
                    const float b = p[2] * wB;
                    L = float(double(r) * 0.299 + double(g) * 0.587 + double(b) * 0.114);
                }
            } else {
                // For bytes each weighted channel is cut to a whole number before the sum: 101 at
                // weight 0.5 counts as 50, not 50.5.
                const double r = std::trunc(p[0] * wR);
                if (image.channels < 3) {
                    L = float(r);
                } else {
                    const double g = std::trunc(p[1] * wG);
                    const double b = std::trunc(p[2] * wB);
                    L = float(r * 0.299 + g * 0.587 + b * 0.114);
                }
            }
            const float D = L * k * a;
            // Blends the grey into at most three channels and leaves a fourth untouched. A sample
            // of 100 with a corrected grey of 200 at Amount 0.8 becomes 20 + 160 = 180.
            for (int i = 0; i < std::min(image.channels, 3); ++i) {
                float out = p[i] * (1.0f - a) + D;
                // The gain can push the blend past 255, so it is limited before the cast;
                // converting a float outside a byte's range is undefined in C++. The byte cast
                // then drops the fraction.
                if (!(out >= 0.0f))
                    out = 0.0f;
                if (out > 255.0f)
                    out = 255.0f;
                if constexpr (std::is_same_v<Image, FloatImage>)
                    p[i] = out;
                else
                    p[i] = static_cast<uint8_t>(out);
            }
        }
}

// Version 2 works on the pixels directly and ignores the context, so a masked and an unmasked run
// give the same picture by hand.
template <typename Image>
void monoSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    if (version == 2) {
        monoGreySteps(image, a, v);
        return;
    }
    // The channel curves come before the saturation step, so they influence which greys each
    // colour turns into. At Amount 0.8 the saturation drops to 0.2, and it reaches 0 at Amount 1.
    run(ImageModColorcross(a, float(v + 970.699)), image, ctx);
    run(ImageModSaturation(1.0f - a, 1), image, ctx);
    run(ImageModLuminanceContrast(
            (float(cos(v * 0.10838494809552812 + 1.725000023841858) * 0.10000000149011612) + 0.100000024f) * a + 1.0f,
            float(cos(v * 0.13320352138146505 + 2.119999885559082) * 25.0 + 5.0) + 63.0f),
        image, ctx);
}

template <typename Image>
void magazineSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    // The two versions differ just in strength: version 3 uses 0.7 of Amount, 0.56 at 0.8, while
    // version 2 uses Amount unchanged.
    if (version == 3 || version == 2) {
        // The sum is rounded to float before it is doubled: Variation 37 gives 352.52 and then
        // 705.04.
        const float d = float(v + 315.52) * 2.0f;
        const float amount = version == 3 ? float(a * 0.7) : a;
        run(ImageModLuminanceContrast(amount * 0.6f + 1.0f, cos(d * 0.052338933901945064) * 30.0 + 60.0), image, ctx);
        // The hue is four times the seed, about 2820 at Variation 37, and is passed on without
        // being reduced to one turn. The last argument is 4 here, where other recipes pass 0 or 2.
        run(ImageModColorizeCurve(amount,
                                  curveOf("0.000000 0.500000 0.111511 0.660837 0.471223 0.708374 0.773381 0.488424 "
                                          "1.000000 0.500000"),
                                  fromHsv(ColorRGBA(0, 0, 0, 255), d * 4.0f, 0.3951613f, 0.4862745f), 4),
            image, ctx);
        return;
    }
    // Version 1 has its own seed, 350.02 at Variation 37, and none of its steps are shared with
    // the later versions' settings.
    const float d = float(v + 313.02);
    const ColorRGBA c = fromHsv(ColorRGBA(0, 0, 0, 255),
                                float((cos(d * 0.03839026233398169 + 0.3930000066757202) + 1.0) * 180.0), 0.7066116f,
                                0.9490196f);
    run(ImageModColorFilter(
            float(cos(d * 0.06446548271870699 + 1.3899999856948853) * 0.02499999850988388 + 0.10499999672174454) * a, c),
        image, ctx);
    run(ImageModLuminanceCurve(a, curveOf("0.000000 0.000000 0.146341 0.146341 0.439024 0.371951 0.695122 0.560976 "
                                          "0.878049 0.790650 1.000000 1.000000")),
        image, ctx);
    // The first setting's offset is 0.65 to 0.85, giving 1.52 to 1.68 at Amount 0.8, and the
    // second runs from 40 to 100. The parts added outside the cast are added in single precision.
    run(ImageModLuminanceContrast(
            (float(cos(d * 0.11121237878857752 + 1.63100004196167) * 0.10000002384185791 + 1.75) - 1.0f) * a + 1.0f,
            float(cos(d * 0.12377875240463375 + 0.9959999918937683) * 30.0 - 10.0) + 80.0f),
        image, ctx);
    run(ImageModSaturation(
            (float(cos(d * 0.16713273463890121 + 2.996000051498413) * 0.18250000476837158 + 1.2324999570846558) - 1.0f) *
                    a +
                1.0f,
            1),
        image, ctx);
}

template <typename Image>
void italianoSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v * 0.6 - 124.67000000000002);
    // Both versions use the same curves. The lambda builds a new step at each call, and its
    // temporary result can go straight into run.
    const auto curves = [&] {
        return ImageModRGBCurves(
            curveOf("0.000000 0.000000 0.124046 0.230916 0.599237 0.782443 1.000000 1.000000"),
            curveOf("0.000000 0.000000 0.141504 0.192748 0.420908 0.528909 1.000000 1.000000"),
            curveOf("0.000000 0.000000 0.219466 0.211832 0.500000 0.561069 1.000000 1.000000"),
            curveOf("0.000000 0.111111 0.215678 0.141211 0.324685 0.524358 0.599631 0.760897 1.000000 0.967593"), a);
    };
    // Shared by both versions: the contrast step's second setting lies between 15 and 150, and the
    // vignette's strength between 0.3 and 0.65 times Amount.
    const float centre = float(cos(d * 0.11623892973302813 + 2.3399999141693115) * 67.5 + 82.5);
    const float vignette = float(cos(d * 0.2094185629068748 + 1.5) * 0.17499998211860657 + 0.4749999940395355) * a;
    if (version == 2) {
        run(ImageModBlur(float(cos(d * 0.06000441866188032) * 5.0 + 15.0) * a, 80.0f, 0), image, ctx);
        run(ImageModNoise(float(cos(d * 0.18409733377747872 + 0.05999999865889549) * 9.0 + 34.0) * a,
                          float(cos(d * 0.1086991070614225 + 2.5999999046325684) * 5.0 + 25.0), 4.0f),
            image, ctx);
        run(ImageModLuminanceContrast(
                (float(cos(d * 0.14137166947500002 + 0.15000000596046448) * 0.3050000071525574 + 0.9449999928474426) -
                 1.0f) * a + 1.0f,
                centre),
            image, ctx);
        // The colour is reduced first, then the differing channel curves tint the greys, and the
        // last saturation step scales that tint. Swapping these steps would take the tint away
        // again.
        run(ImageModSaturation(1.0f - a, 1), image, ctx);
        run(ImageModVignette(vignette, 28.0f, 0.915f), image, ctx);
        run(curves(), image, ctx);
        run(ImageModSaturation(
                (float(cos(d * 0.15142477136390123 + 0.9089999794960022) * 0.3749999701976776 + 0.9249999821186066) -
                 1.0f) * a + 1.0f,
                1),
            image, ctx);
        return;
    }
    // Version 1 has no blur and applies the contrast before the noise, so the grain is not
    // sharpened by it; in version 2 the noise comes first and is amplified or damped by the
    // contrast.
    run(ImageModLuminanceContrast(
            (float(cos(d * 0.14137166947500002 + 0.15000000596046448) * 0.36000001430511475 + 1.0) - 1.0f) * a + 1.0f,
            centre),
        image, ctx);
    ImageModNoise noise(float(cos(d * 0.18409733377747872 + 0.05999999865889549) * 7.0 + 17.0) * a,
                        float(cos(d * 0.1086991070614225 + 2.5999999046325684) * 5.0 + 15.0), 0.0f);
    noise.setVersion(1);
    run(std::move(noise), image, ctx);
    run(ImageModSaturation(1.0f - a, 1), image, ctx);
    run(ImageModVignette(vignette, 28.0f, 0.915f), image, ctx);
    run(curves(), image, ctx);
    run(ImageModSaturation(
            (float(cos(d * 0.15142477136390123 + 0.9089999794960022) * 0.17499998211860657 + 0.7249999940395355) - 1.0f) *
                    a +
                1.0f,
            1),
        image, ctx);
}

template <typename Image>
void skaterSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v * 0.7 + 230.0);
    // Computed once because several steps use them. n is the grain strength, 30 to 45 times
    // Amount, and s is 20 to 33.
    const float n = float(cos(d * 0.19477873861788755 + 3.0999999046325684) * 7.5 + 37.5) * a;
    const float s = float(cos(d * 0.1740442318885775 + 1.5) * 6.5 + 26.5);
    // Version 3 starts with a blur tied to the noise's second setting: with s = 25 and Amount 0.8
    // it is 25 * 0.8 * 0.8 = 16.
    if (version == 3)
        run(ImageModBlur(float((s * a) * 0.8), 100.0f, 0), image, ctx);
    run(ImageModGammaLegacy(
            (float(cos(d * 0.20923006602931005 + 20.0) * 0.20000001788139343 + 1.0000000298023224) - 1.0f) * a + 1.0f),
        image, ctx);
    run(ImageModVignette(a, 40.0f, 1.8f), image, ctx);
    run(ImageModRGBCurves(curveOf("0.000000 0.086735 0.438775 0.132653 0.561224 0.923469 1.000000 1.000000"),
                          curveOf("0.000000 0.102041 0.377551 0.142857 0.556122 0.859694 1.000000 1.000000"),
                          curveOf("0.000000 0.000000 0.382653 0.112245 0.594388 0.849490 1.000000 1.000000"),
                          curveOf("0 0 1 1"), a),
        image, ctx);
    run(ImageModSaturation(
            (float(cos(d * 0.15393804309105624 + 0.5669999718666077) * 0.19999998807907104 + 0.8499999642372131) - 1.0f) *
                    a +
                1.0f,
            1),
        image, ctx);
    // The steps above are common to all versions, and the noise is where the versions part.
    // Version 3 uses the noise as constructed with a third argument from the seed, 5590 at
    // Variation 37. Version 2 keeps the same strength with 0 there and noise version 4. Version 1
    // has weaker grain, 18 to 28 times Amount, and noise version 1.
    if (version == 3) {
        run(ImageModNoise(n, s, fmodf(d * 100.0f, 10000.0f)), image, ctx);
    } else if (version == 2) {
        ImageModNoise noise(n, s, 0.0f);
        noise.setVersion(4);
        run(std::move(noise), image, ctx);
    } else {
        ImageModNoise noise(float(cos(d * 0.19477873861788755 + 3.0999999046325684) * 5.0 + 23.0) * a, s, 0.0f);
        noise.setVersion(1);
        run(std::move(noise), image, ctx);
    }
}

template <typename Image>
void helgaSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v + 266.81);
    // The radial blur opens the recipe in version 2, with a strength of 0.1 to 0.36 times Amount;
    // all later steps are the same for both versions.
    if (version == 2)
        run(ImageModRadialBlur(float(cos(d * 0.044673449142009804) * 0.1300000064074993 + 0.23000000789761543) * a,
                               1.26f, 0),
            image, ctx);
    run(ImageModContrast(
            (float(cos(d * 0.14765484879288754 + 2.0) * 0.2749999761581421 + 1.024999976158142) - 1.0f) * a + 1.0f, 90.0f,
            2),
        image, ctx);
    run(ImageModLuminanceCurve(a, curveOf("0.000000 0.091216 0.179054 0.162162 0.324324 0.358108 0.733108 0.574324 "
                                          "1.000000 1.000000")),
        image, ctx);
    // A is Amount widened to double, so the products below are computed in double and rounded
    // once. k is the share of the original colour, 51 at Amount 0.8, and is added on the diagonal
    // alone: red's first entry becomes 145.37 + 51 = 196.37. At Amount 0 the three colours are
    // pure 255 red, green and blue.
    const double A = a;
    const float k = (1.0f - a) * 255.0f;
    run(ImageModRGBSwap(ColorRGBA(float(A * 181.71553 + k), float(A * 52.205475), float(A * 42.400295), 255),
                        ColorRGBA(float(A * 38.2043), float(A * 156.290329 + k), float(A * 67.985504), 255),
                        ColorRGBA(float(A * 52.553768), float(A * 70.184723), float(A * 189.193558 + k), 255)),
        image, ctx);
    run(ImageModVignette(float(cos(d * 0.19603537448146507 + 1.3450000286102295) * 0.25 + 0.75) * a,
                         float(cos(d * 0.12503538826821126 + 2.5429999828338623) * 17.5 + 57.5),
                         float(cos(d * 0.17467254982036629) * 0.125 + 0.9750000238418579)),
        image, ctx);
    run(ImageModRGBCurves(curveOf("0 0 1 1"), curveOf("0 0 1 1"), curveOf("0 0 1 1"),
                          curveOf("0.000000 0.125628 0.163317 0.145729 0.332915 0.560301 0.563442 0.853015 1.000000 "
                                  "1.000000"),
                          a),
        image, ctx);
    // A faint cross of the channels, 0.0968 at Amount 0.8, with the seed moved far off by 13670.
    run(ImageModColorcross(float(a * 0.121), d + 13670.0f), image, ctx);
    run(ImageModContrast(
            (float(cos(d * 0.08482300318302813 + 2.799999952316284) * 0.10499998927116394 + 1.0449999868869781) - 1.0f) *
                    a +
                1.0f,
            127.0f, 2),
        image, ctx);
}

template <typename Image>
void autochromeSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v + 170.21);
    // The target gamma is 0.2 to 0.4, well below 1, so the offset is negative throughout: at
    // Amount 0.8 the setting lies between 0.36 and 0.52.
    run(ImageModGammaLegacy(
            (float(cos(d * 0.17781413947931005 + 2.8299999237060547) * 0.10000000149011612 + 0.30000000447034836) -
             1.0f) * a + 1.0f),
        image, ctx);
    // Moves from 1 at Amount 0 to 0.45 at Amount 1; at 0.8 it is 0.2 + 0.36 = 0.56.
    run(ImageModLuminanceContrast(float((1.0f - a) + a * 0.45), 200.0f), image, ctx);
    if (version == 2 || version == 3) {
        // Stays 0 for version 2. Version 3 derives it from the seed, about 7210 at Variation 37,
        // so its grain can change with Variation in this argument as well as in strength.
        float o = 0.0f;
        if (version == 3) {
            run(ImageModBlur(float(cos(d * 0.029405306921233814) * 3.0 + 16.0) * a,
                             float(cos(d * 0.044673449142009804) * 20.0 + 80.0), 0),
                image, ctx);
            o = fmodf(d * 1000.0f, 10000.0f);
        }
        run(ImageModNoise(float(cos(d * 0.20923006602931005 + 3.0) * 7.0 + 28.0) * a, 13.0f, o), image, ctx);
    } else {
        // Version 1's grain is weaker, 14 to 21 times Amount against 21 to 35, and comes from
        // noise version 1.
        ImageModNoise noise(float(cos(d * 0.20923006602931005 + 3.0) * 3.5 + 17.5) * a, 13.0f, 0.0f);
        noise.setVersion(1);
        run(std::move(noise), image, ctx);
    }
    run(ImageModContrast(a * 0.41999996f + 1.0f, float((cos(d * 0.12126547318733816 + 1.7000000476837158) + 1.0) * 10.0),
                         2),
        image, ctx);
    run(ImageModSaturation(
            (float(cos(d * 0.15707963275 + 1.0) * 0.14499998092651367 + 1.3450000286102295) - 1.0f) * a + 1.0f, 1),
        image, ctx);
}

template <typename Image>
void saloonSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    // Variation goes into the cosines directly, with no derived seed. The offset runs from -0.155
    // to 0.495, so the gamma can fall on either side of 1.
    run(ImageModGammaLegacy(
            (float(cos(v * 0.10549468261324363 + 1.5789999961853027) * 0.32499999552965164 - 0.1249999925494194) +
             0.29499996f) * a + 1.0f),
        image, ctx);
    // The strength is negative, -0.64 at Amount 0.8, and the product is formed in double because
    // -0.8 has no f.
    run(ImageModVignette(float(a * -0.8), float(cos(v * 0.061763710368916945 + 1.2899999618530273) * 17.5 + 2.5) + 37.0f,
                         0.842f),
        image, ctx);
    run(ImageModLuminanceCurve(a, curveOf("0.000000 0.190850 0.205533 0.231665 0.308529 0.481292 0.785465 0.919104 "
                                          "1.000000 1.000000")),
        image, ctx);
    run(ImageModDye(1, a, ColorRGBA(255, 212.925, 178.5, 255)), image, ctx);
    run(ImageModSaturation(float(cos(v * 0.08419468525123935 + 1.340000033378601) * 0.20000000298023224) * a + 1.0f, 1),
        image, ctx);
}

template <typename Image>
void poolsideSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v * 1.4 + 235.29);
    run(ImageModGammaLegacy(
            (float(cos(d * 0.10631149742259713 + 1.6920000314712524) * 0.23000000417232513 - 0.04999999701976776) -
             0.162f) * a + 1.0f),
        image, ctx);
    run(ImageModSaturation(1.0f - a * 0.26700002f, 1), image, ctx);
    // Version 1 alone has this vignette; the remaining steps are the same for both versions.
    if (version != 2)
        run(ImageModVignette(a * 0.201f, 25.0f, 0.783f), image, ctx);
    // The cosines give -0.12 to 0.12, and the negative half is cut to 0. The red and green curves
    // therefore start at 0 or are lifted by up to 0.12, which tints the darkest tones, and neither
    // can start below 0.
    float t1 = float(cos(d * 0.08061326704793102 + 1.2829999923706055) * 0.11999999731779099);
    float t2 = float(cos(d * 0.05617167628191269 + 0.8939999938011169) * 0.11999999731779099);
    t1 = t1 >= 0.0f ? std::min(t1, 1.0f) : 0.0f;
    t2 = t2 >= 0.0f ? std::min(t2, 1.0f) : 0.0f;
    Curve red = curveOf("0.000000 0.000000 0.361751 0.467742 1.000000 1.000000");
    red.points[0].y = red.points[0].y + t1;
    red.smooth();
    Curve green = curveOf("0.000000 0.000000 1.000000 1.000000");
    green.points[0].y = green.points[0].y + t2;
    green.smooth();
    run(ImageModRGBCurves(red, green, curveOf("0.000000 0.169725 0.660550 0.555046 1.000000 1.000000"),
                          curveOf("0.000000 0.110091 0.444954 0.802752 1.000000 1.000000"), a),
        image, ctx);
}

template <typename Image>
void steps1962(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    if (version == 4) {
        // Negative for Variations under 333.33, for example -296.33 at 37.
        const float c = float(v - 333.33);
        const float D = float(cos(c * 0.044673449142009804) * 0.22499999403953552 + 0.7750000059604645);
        const float F = float(cos(c * 0.033740705144660564) * 5.0 + 21.0);
        // Ties the blur to the grain that follows: F is also the noise's second setting and D
        // scales its strength. With F = 20, D = 0.75 and Amount 0.8 the blur gets 20 * 1.2 * 0.75
        // * 0.8 = 14.4.
        const float B = float(F * 1.2 * D * a);
        run(ImageModColorcross(a, c), image, ctx);
        run(ImageModSaturation(1.0f - a, 1), image, ctx);
        run(ImageModBlur(B, 100.0f, 0), image, ctx);
        run(ImageModNoise(D * 45.0f * a, F, 0.0f), image, ctx);
        run(ImageModContrast((float(cos(c * 0.06000441866188033) * 0.04999995231628418 + 1.5) - 1.0f) * a + 1.0f, 84.0f,
                             2),
            image, ctx);
        return;
    }
    const float d = float(v + 503.32000000000005);
    if (version == 2 || version == 3) {
        // Built with its default settings, so neither Amount nor Variation reaches this step;
        // Amount acts in the steps after it.
        run(ImageModMono(), image, ctx);
        run(ImageModContrast(
                (float(cos(d * 0.033740705144660564 + 0.5370000004768372) * 0.125 + 1.725000023841858) - 1.0f) * a +
                    1.0f,
                90.0f, 2),
            image, ctx);
        Curve c = curveOf("0.000000 0.082609 0.278261 0.156522 0.500000 0.493478 1.000000 1.000000");
        // Replaces the first point's y from the text with 0.01 to about 0.157, so Variation
        // decides how far the blacks are raised.
        c.points[0].y =
            float(cos(d * 0.08105308810215503 + 1.2899999618530273) * 0.07326100300997496 + 0.08326100278645754);
        c.smooth();
        run(ImageModRGBCombinedCurve(a, c), image, ctx);
        const float s = float(cos(d * 0.044673449142009804 + 0.7110000252723694) * 8.0 + 16.0);
        ImageModNoise noise(float(cos(d * 0.058810613842467635 + 0.46799999475479126) * 20.5 + 57.5) * a, s,
                            s * 200.0f);
        // The only difference between the two: look version 3 takes noise version 4 and look
        // version 2 takes noise version 2. The third argument is 200 times the second, between
        // 1600 and 4800.
        noise.setVersion(version == 3 ? 4 : 2);
        run(std::move(noise), image, ctx);
        return;
    }
    run(ImageModContrast(
            (float(cos(d * 0.13194688551788755 + 1.2000000476837158) * 0.1850000023841858 + 1.6850000023841858) - 1.0f) *
                    a +
                1.0f,
            float(cos(d * 0.10681415326605624 + 2.200000047683716) * 35.0 + 75.0), 2),
        image, ctx);
    // Removing the colour before the curve and the noise means that at Amount 1 both work on a
    // grey picture.
    run(ImageModSaturation(1.0f - a, 1), image, ctx);
    run(ImageModLuminanceCurve(a, curveOf("0.000000 0.081633 1.000000 1.000000")), image, ctx);
    ImageModNoise noise(float(cos(d * 0.19477873861788755 + 2.799999952316284) * 8.0 + 22.0) * a, 13.0f, 0.0f);
    noise.setVersion(1);
    run(std::move(noise), image, ctx);
}

template <typename Image>
void silverSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    if (version == 2) {
        // Contrast is applied while the picture still has its colours, and the mono step then runs
        // with its default settings, independent of Amount.
        run(ImageModContrast(a * 0.34800005f + 1.0f, 40.0f, 2), image, ctx);
        run(ImageModMono(), image, ctx);
        const float g = v + 6.0f;
        Curve c = curveOf("0 0 .5 .5 1 1");
        // The middle point keeps x = 0.5 and its y swings between 0.2 and 0.8.
        c.points[1].y = float(cos(g * 0.06000441866188033) * 0.30000000447034836 + 0.5000000074505806);
        c.smooth();
        // With g = 43 at Variation 37 the hue is 215 degrees; a large Variation goes well beyond
        // 360 and is passed on unreduced.
        const ColorRGBA colour =
            fromHsv(ColorRGBA(0, 0, 0, 255), g * 5.0f,
                    float(cos(g * 0.07037167577160564) * 0.20000001043081284 + 0.4000000134110451), 0.5f);
        run(ImageModColorizeCurve(a, c, colour, 0), image, ctx);
        run(ImageModBrightness((float(cos(g * 0.088027427631207) * 0.10000002384185791 + 1.100000023841858) - 1.0f) * a +
                               1.0f),
            image, ctx);
        return;
    }
    const float d = float(v + 4367.98);
    run(ImageModGammaLegacy(
            (float(cos(d * 0.16524778084353497 + 1.8799999952316284) * 0.22500000149011612 + 0.02499999850988388) +
             0.287912f) * a + 1.0f),
        image, ctx);
    // The opposite order to Mono's version 1: the colour is reduced first, and the differing
    // channel curves then bring a tint back.
    run(ImageModSaturation(1.0f - a, 1), image, ctx);
    run(ImageModColorcross(a, d + 3000.0f), image, ctx);
}

template <typename Image>
void steps1983(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v * 1.4 - 16.0);
    // The three lambdas hold the steps that all versions share, since the versions place them
    // differently: the contrast comes before the noise in versions 2 and 3 and closes the recipe
    // in version 1.
    const auto shadows = [&] {
        return ImageModShadows(
            (float(cos(d * 0.16964600636605626 + 2.700000047683716) * 0.2999999523162842 + 1.5) - 1.0f) * a + 1.0f);
    };
    const auto curves = [&] {
        return ImageModRGBCurves(
            curveOf("0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 1.000000"),
            curveOf("0.000000 0.000000 0.825967 0.820442 1.000000 1.000000"),
            curveOf("0.000000 0.000000 0.616022 0.732044 1.000000 1.000000"),
            curveOf("0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 0.824176 1.000000 1.000000"), a);
    };
    const auto contrast = [&] {
        return ImageModContrast(
            (float(cos(d * 0.11184069672036627 + 1.7799999713897705) * 0.18500003218650818 + 1.1350000202655792) -
             1.0f) * a + 1.0f,
            64.362f, 2);
    };
    if (version == 2 || version == 3) {
        run(shadows(), image, ctx);
        run(curves(), image, ctx);
        // The two tones stay near fixed hues, each swinging 10 degrees: the first between about
        // 336 and 356, the second between about 140 and 160. Version 1 uses constant colours
        // instead.
        const ColorRGBA dark = fromHsv(ColorRGBA(0, 0, 0, 255),
                                       float(cos(d * 0.059690259695985945 + 1.4500000476837158) * 10.0) + 345.91302f,
                                       0.98333335f, 0.5130435f);
        const ColorRGBA light = fromHsv(ColorRGBA(0, 0, 0, 255),
                                        float(cos(d * 0.078539816375 + 1.649999976158142) * 10.0) + 150.26086f,
                                        0.98333335f, 1.0f);
        run(ImageModSplitTone(float(a * 0.389), dark, light), image, ctx);
        run(contrast(), image, ctx);
        // Added by version 3, between the contrast and the noise, so the grain itself is not
        // blurred.
        if (version == 3)
            run(ImageModBlur(float(cos(d * 0.033740705144660564) * 4.5 + 18.5) * a,
                             float(cos(d * 0.06000441866188032) * 15.0 + 75.0), 0),
                image, ctx);
        run(ImageModNoise(float((cos(d * 0.1884955593 + 3.0) + 1.0) * 17.5) * a, 25.0f, 0.0f), image, ctx);
        return;
    }
    run(ImageModVignette(float((cos(d * 0.13508849015711247 + 2.1500000953674316) + 1.0) * 0.15000000596046448) * a,
                         2.034f, 0.882f),
        image, ctx);
    run(shadows(), image, ctx);
    run(curves(), image, ctx);
    run(ImageModGammaLegacy(a * 0.10500002f + 1.0f), image, ctx);
    run(ImageModSplitTone(float(a * 0.389), ColorRGBA(130.8261, 2.180433, 32.38427, 255),
                          ColorRGBA(4.249996, 255, 130.71521, 255)),
        image, ctx);
    // The cosine term reaches 28 but is capped at 18 before Amount is applied. A cosine of 0.5
    // gives 21, which becomes 18 and then 14.4 at Amount 0.8.
    float n = float((cos(d * 0.1884955593 + 3.0) + 1.0) * 14.0);
    n = n >= 0.0f ? std::min(n, 18.0f) : 0.0f;
    ImageModNoise noise(n * a, 20.0f, 0.0f);
    noise.setVersion(1);
    run(std::move(noise), image, ctx);
    run(contrast(), image, ctx);
}

// ---- The comparison ---------------------------------------------------------------

struct Recipe
{
    // Must equal an id in kLookCases, because the test finds the look by this text.
    const char* look;
    int version;
    // The steps are templates, which a std::function cannot hold, so each picture type has a
    // callable of its own.
    std::function<void(FloatImage&, const FilterRenderContext*)> floats;
    std::function<void(ByteImage&, const FilterRenderContext*)> bytes;
};

// Makes both callables from one generic lambda, which is instantiated once for each picture type.
// Each closure holds its own copy of the lambda, so a captured Variation stays valid after the
// rows have been returned.
template <typename Steps>
Recipe recipe(const char* look, int version, Steps steps)
{
    return {look, version, [steps](FloatImage& i, const FilterRenderContext* c) { steps(i, c); },
            [steps](ByteImage& i, const FilterRenderContext* c) { steps(i, c); }};
}

template <typename Image>
void expectLookMatchesSteps(ImageModStyle& look, const std::function<void(Image&, const FilterRenderContext*)>& steps,
                            const Image& picture, const FilterRenderContext* ctx)
{
    // Both sides work in place, so each gets a copy of the input and the original remains for the
    // last check and the next run.
    Image byLook = picture;
    Image byHand = picture;
    if constexpr (std::is_same_v<Image, FloatImage>)
        look.processFloat(byLook, ctx);
    else
        look.processByte(byLook, ctx);
    steps(byHand, ctx);
    // An exact comparison with no tolerance, which is why the formulas above follow the casts and
    // the order of operations so closely.
    EXPECT_TRUE(filtertest::identical(byLook, byHand));
    EXPECT_FALSE(filtertest::identical(byLook, picture)); // the recipe did something
}

TEST(LookRecipesTest, EachLookIsItsRecipe)
{
    // Each row's steps at a Variation.
    const auto rows = [](float v) {
        // In a row with several versions the number stands twice, once to build the look and once
        // for the steps, and the two have to agree.
        return std::vector<Recipe>{
            recipe("Wedding", 1, [v](auto& i, const FilterRenderContext* c) { weddingSteps(i, c, kA, v); }),
            recipe("Lolo", 1, [v](auto& i, const FilterRenderContext* c) { loloSteps(i, c, kA, v); }),
            recipe("Colorcross", 2, [v](auto& i, const FilterRenderContext* c) { colorcrossSteps(i, c, kA, v); }),
            recipe("1958", 2, [v](auto& i, const FilterRenderContext* c) { steps1958(i, c, kA, v, 2); }),
            recipe("1958", 1, [v](auto& i, const FilterRenderContext* c) { steps1958(i, c, kA, v, 1); }),
            recipe("Matte", 4, [v](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, v, 4); }),
            recipe("Matte", 1, [v](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, v, 1); }),
            recipe("Matte", 2, [v](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, v, 2); }),
            recipe("Matte", 3, [v](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, v, 3); }),
            recipe("Plastic", 1, [v](auto& i, const FilterRenderContext* c) { plasticSteps(i, c, kA, v); }),
            recipe("Instant", 2, [v](auto& i, const FilterRenderContext* c) { instantSteps(i, c, kA, v, 2); }),
            recipe("Instant", 1, [v](auto& i, const FilterRenderContext* c) { instantSteps(i, c, kA, v, 1); }),
            recipe("Hipster", 1, [v](auto& i, const FilterRenderContext* c) { hipsterSteps(i, c, kA, v); }),
            recipe("1974", 3, [v](auto& i, const FilterRenderContext* c) { steps1974(i, c, kA, v, 3); }),
            recipe("1974", 2, [v](auto& i, const FilterRenderContext* c) { steps1974(i, c, kA, v, 2); }),
            recipe("1974", 1, [v](auto& i, const FilterRenderContext* c) { steps1974(i, c, kA, v, 1); }),
            recipe("Mono", 2, [v](auto& i, const FilterRenderContext* c) { monoSteps(i, c, kA, v, 2); }),
            recipe("Mono", 1, [v](auto& i, const FilterRenderContext* c) { monoSteps(i, c, kA, v, 1); }),
            recipe("Magazine", 3, [v](auto& i, const FilterRenderContext* c) { magazineSteps(i, c, kA, v, 3); }),
            recipe("Magazine", 2, [v](auto& i, const FilterRenderContext* c) { magazineSteps(i, c, kA, v, 2); }),
            recipe("Magazine", 1, [v](auto& i, const FilterRenderContext* c) { magazineSteps(i, c, kA, v, 1); }),
            recipe("Italiano", 2, [v](auto& i, const FilterRenderContext* c) { italianoSteps(i, c, kA, v, 2); }),
            recipe("Italiano", 1, [v](auto& i, const FilterRenderContext* c) { italianoSteps(i, c, kA, v, 1); }),
            recipe("Skater", 3, [v](auto& i, const FilterRenderContext* c) { skaterSteps(i, c, kA, v, 3); }),
            recipe("Skater", 2, [v](auto& i, const FilterRenderContext* c) { skaterSteps(i, c, kA, v, 2); }),
            recipe("Skater", 1, [v](auto& i, const FilterRenderContext* c) { skaterSteps(i, c, kA, v, 1); }),
            recipe("Helga", 2, [v](auto& i, const FilterRenderContext* c) { helgaSteps(i, c, kA, v, 2); }),
            recipe("Helga", 1, [v](auto& i, const FilterRenderContext* c) { helgaSteps(i, c, kA, v, 1); }),
            recipe("Autochrome", 3, [v](auto& i, const FilterRenderContext* c) { autochromeSteps(i, c, kA, v, 3); }),
            recipe("Autochrome", 2, [v](auto& i, const FilterRenderContext* c) { autochromeSteps(i, c, kA, v, 2); }),
            recipe("Autochrome", 1, [v](auto& i, const FilterRenderContext* c) { autochromeSteps(i, c, kA, v, 1); }),
            recipe("Saloon", 1, [v](auto& i, const FilterRenderContext* c) { saloonSteps(i, c, kA, v); }),
            recipe("Poolside", 2, [v](auto& i, const FilterRenderContext* c) { poolsideSteps(i, c, kA, v, 2); }),
            recipe("Poolside", 1, [v](auto& i, const FilterRenderContext* c) { poolsideSteps(i, c, kA, v, 1); }),
            recipe("1962", 4, [v](auto& i, const FilterRenderContext* c) { steps1962(i, c, kA, v, 4); }),
            recipe("1962", 3, [v](auto& i, const FilterRenderContext* c) { steps1962(i, c, kA, v, 3); }),
            recipe("1962", 2, [v](auto& i, const FilterRenderContext* c) { steps1962(i, c, kA, v, 2); }),
            recipe("1962", 1, [v](auto& i, const FilterRenderContext* c) { steps1962(i, c, kA, v, 1); }),
            recipe("Silver", 2, [v](auto& i, const FilterRenderContext* c) { silverSteps(i, c, kA, v, 2); }),
            recipe("Silver", 1, [v](auto& i, const FilterRenderContext* c) { silverSteps(i, c, kA, v, 1); }),
            recipe("1983", 3, [v](auto& i, const FilterRenderContext* c) { steps1983(i, c, kA, v, 3); }),
            recipe("1983", 2, [v](auto& i, const FilterRenderContext* c) { steps1983(i, c, kA, v, 2); }),
            recipe("1983", 1, [v](auto& i, const FilterRenderContext* c) { steps1983(i, c, kA, v, 1); }),
        };
    };
    const FloatImage floats = filtertest::picture<FloatImage>(3, 40, 30);
    const ByteImage bytes = filtertest::picture<ByteImage>(3, 40, 30);
    // Declared before the context that is given its address, and alive for the whole loop that
    // uses it.
    filtertest::GridMask mask;
    const FilterRenderContext masked = filtertest::masked(&mask);
    for (const float v : {kV, kRemixed})
        for (const Recipe& recipe : rows(v)) {
            SCOPED_TRACE(std::string(recipe.look) + " version " + std::to_string(recipe.version) + " at Variation " +
                         std::to_string(v));
            const auto look = lookstest::makeLook(recipe.look, recipe.version, kA, v);
            // Ends the test on an unknown id, as the look is dereferenced below.
            ASSERT_NE(look, nullptr);
            // Runs each recipe without a context and with a masked one. The cast gives both list
            // entries the same pointer type, without which the list's type could not be deduced.
            for (const FilterRenderContext* ctx : {static_cast<const FilterRenderContext*>(nullptr), &masked}) {
                // One look object serves all four runs, so a look whose result depended on an
                // earlier run or picture type would fail here.
                expectLookMatchesSteps(*look, recipe.floats, floats, ctx);
                expectLookMatchesSteps(*look, recipe.bytes, bytes, ctx);
            }
        }
}

} // namespace
