// Each look against its recipe applied step by step, as the looks' descriptions write
// them: every setting formula transcribed with the description's precision (constants
// with f in single precision, all others in double), the building blocks made and run
// one after another on the same picture with the same context.

#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/colour/imagemodsplittone.h"
#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"
#include "lookcases.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "utilities/colormath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using std::cos;

constexpr float kA = 0.8f;  // Amount
constexpr float kV = 37.0f; // Variation

template <typename Image>
void run(ImageMod&& step, Image& image, const FilterRenderContext* ctx)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        step.processFloat(image, ctx);
    else
        step.processByte(image, ctx);
}

Curve curveOf(const char* text)
{
    Curve c{GrowString(text)};
    c.hueOffset = 180.0f;
    return c;
}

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
    const float d = float(v * 3.3 + 14.0);
    run(ImageModGammaLegacy(float(cos(d * 0.029405306921233818) * 0.15000000223517418 + 0.05000000074505806) * a + 1.0),
        image, ctx);
    run(ImageModSaturation(float(cos(d * 0.06000441866188033) * 0.1600000001490116 + 0.05999999865889549) * a + 1.0, 1),
        image, ctx);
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
    const float d = 3.0f * v + 522.0f;
    run(ImageModLuminanceContrast(a * 0.43956006f + 1.0, float(cos(d * 0.044673449142009804) * 60) + 84.8159f), image,
        ctx);
    run(ImageModSaturation((float(cos(d * 0.033740705144660564) * 0.10000000149011612) + 0.576f) * a + 1.0, 1), image,
        ctx);
    run(ImageModColorizeCurve((float(cos(d * 0.06000441866188032) * 0.5 - 0.5) + 1.0) * a,
                              curveOf("0.000000 0.500000 0.457143 0.702439 1.000000 0.500000"),
                              ColorRGBA(255, 232.9259, 171.11842, 255), 0),
        image, ctx);
    run(ImageModContrast(
            (float(cos(d * 0.08105308810215502) * 0.18100000359117985 - 0.1310000028461218) + 0.31200004f) * a + 1.0,
            32.4148f, 2),
        image, ctx);
}

template <typename Image>
void steps1958(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v + v + 607.92);
    Curve first = curveOf("0.000000 0.152174 0.143478 0.241304 0.208696 0.465217 1.000000 0.756522 1.000000 1.000000");
    first.points[1].y = first.points[1].y + float(cos(d * 0.033740705144660564) * 0.14999999850988388 +
                                                  0.059999994933605194);
    first.smooth();
    run(ImageModLuminanceCurve(a, first), image, ctx);
    const ColorRGBA c = fromHsv(ColorRGBA(255, 0, 204, 255), float(cos(d * 0.06000441866188032) * 20) + 312.0f, 1, 1);
    run(ImageModColorizeCurve(a, curveOf("0.000000 0.556522 0.360870 0.621739 0.680435 0.389130 1.000000 0.347826"), c,
                              0),
        image, ctx);
    run(ImageModLuminanceContrast(a * 0.16597903f + 1.0, float(cos(d * 0.08105308810215502) * 80) + 145.337f), image,
        ctx);
    run(ImageModSaturation((float(cos(d * 0.07037167577160562) * 0.10000000149011612) - 0.18734002f) * a + 1.0, 1), image,
        ctx);
    if (version == 2)
        run(ImageModBlur(float(cos(d * 0.09525309133691824) * 5.0 + 20.0) * a, float(cos(d * 0.088027427631207) * 15.0 + 65.0),
                         0),
            image, ctx);
}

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
        float grain = float(cos(d * 0.08105308810215502) * 30.0);
        grain = grain > 0.0f ? grain : 0.0f;
        run(ImageModNoise(grain * a, 5.0f, fmodf(d * 100.0f, 10000.0f)), image, ctx);
        return;
    }
    const float d = float(3.0f * v + 48.0f);
    run(ImageModLuminanceContrast(
            (float(cos(d * 0.044673449142009804) * 0.15000000223517418 + 0.05000000074505806) + 0.32555604f) * a + 1.0,
            float(cos(d * 0.029405306921233814) * 40.0 - 10.0) + 116.48148f),
        image, ctx);
    Curve c = curveOf("0.000000 0.186957 0.247826 0.204348 1.000000 1.000000");
    c.points[1].x = float(cos(d * 0.033740705144660564) * 0.20000001043081284 + 0.4000000134110451);
    c.points[2].y = float(cos(d * 0.06000441866188032) * 0.050000011920928955 + 0.949999988079071);
    c.smooth();
    run(ImageModRGBCombinedCurve(a, c), image, ctx);
    ImageModNoise noise((float(cos(d * 0.08105308810215502) * 5.0) + 18.0f) * a, 5.0f, 0.0f);
    noise.setVersion(version == 3 ? 4 : (version == 2 ? 3 : 1));
    run(std::move(noise), image, ctx);
}

template <typename Image>
void plasticSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    const float d = v - 1.0f;
    const ColorRGBA c = fromHsv(ColorRGBA(201, 180, 103, 255),
                                float((cos(d * 0.04680973085910563 + 2.430000066757202) + 1.0) * 180.0), 0.48756218f,
                                0.7882353f);
    run(ImageModDiscolor(a * 0.5f, d - 445.0f, c, 1.0f, 1.0f), image, ctx);
    run(ImageModGammaLegacy(a * 0.36f + 1.0), image, ctx);
    run(ImageModVignette((float(cos(d * 0.12754865999536627 + 2.0299999713897705) * 0.15000000596046448 -
                                0.15000000596046448) +
                          1.0) *
                             a,
                         1.024f, 0.783f),
        image, ctx);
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
    ImageModNoise noise((float(cos(d * 0.11693007496391142 + 1.8609999418258667) * 4.0 + 1.0) + 17.433f) * a, 33.333f,
                        0.0f);
    noise.setVersion(1);
    run(std::move(noise), image, ctx);
}

template <typename Image>
void instantSteps(Image& image, const FilterRenderContext* ctx, float a, float v, int version)
{
    const float d = float(v + 46.69);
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
    const ColorRGBA c1 = fromHsv(ColorRGBA(0, 0, 0, 255),
                                 float((cos(d * 0.039207077143335184 + 0.3930000066757202) + 1.0) * 180.0), 1, 1);
    run(ImageModColorFilter(a * 0.128686f, c1), image, ctx);
    const ColorRGBA c2 = fromHsv(ColorRGBA(0, 0, 0, 255),
                                 float((cos(d * 0.04969999634139012 + 2.0999999046325684) + 1.0) * 180.0), 0.40789476f,
                                 0.9276018f);
    run(ImageModDiscolor(a * 0.386935f, d + 3000.0f, c2, 1, 1), image, ctx);
    run(ImageModLuminanceCurve(a, curveOf("0.000000 0.141304 0.278261 0.157826 0.528261 0.652174 1.000000 1.000000")),
        image, ctx);
    if (version == 2)
        run(ImageModBlur(a * 25.0f, 58.0f, 0), image, ctx);
}

template <typename Image>
void hipsterSteps(Image& image, const FilterRenderContext* ctx, float a, float v)
{
    const float d = float(v * 1.7 + 1266.7);
    run(ImageModGammaLegacy(float(cos(d * 0.029405306921233814) * 0.15000000223517418 + 0.05000000074505806) * a + 1.0),
        image, ctx);
    Curve k1 = curveOf("0.000000 0.000000 0.117391 0.000000 0.239130 0.291304 0.452174 0.539130 0.695652 0.736956 "
                       "1.000000 0.843478 1.000000 1.000000");
    k1.points[2].x = k1.points[2].x + float(cos(d * 0.044673449142009804) * 0.07000000029802322);
    k1.points[2].y = k1.points[2].y + float(cos(d * 0.033740705144660564) * 0.07000000029802322);
    k1.smooth();
    run(ImageModRGBCombinedCurve(a, k1), image, ctx);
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
    const float e = float(v * 0.5f - 1667.67);
    for (int i = 0; i < 3; ++i) {
        float x[5];
        float y[5];
        for (int k = 0; k < 5; ++k)
            x[k] = y[k] = float(k * 0.25);
        for (int j = 1; j <= 3; ++j) {
            const double u = cos(float(j * 1.59 + 1 + i * 0.376) * 0.0628318531 * e + float(40 * j + i * 1.2));
            const double w = cos(float(j * 0.956 + (i * 0.79 + 2)) * 0.0628318531 * e + float(j * 1.89 + i * 2.2));
            float nx = x[j] + float(w * 0.11749999970197678);
            nx = nx > 0.0f ? (nx < 1.0f ? nx : 1.0f) : 0.0f;
            x[j] = nx < x[j - 1] ? x[j - 1] : nx;
            float ny = y[j] + float(u * 0.11749999970197678);
            ny = ny > 0.0f ? (ny < 1.0f ? ny : 1.0f) : 0.0f;
            y[j] = ny < y[j - 1] ? y[j - 1] : ny;
        }
        curves[i].points.clear();
        for (int k = 0; k < 5; ++k)
            curves[i].points.append(CurvePoint{x[k], y[k]});
        curves[i].smooth();
    }
}

template <typename Image>
void colorcrossSteps(Image& image, const FilterRenderContext*, float a, float v)
{
    Curve curves[3];
    colorcrossCurves(v, curves);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int i = 0; i < image.channels && i < 3; ++i) {
                auto& s = image.row(y)[x * image.channels + i];
                const float c = curves[i].lookup(s * 0.003921569f);
                if constexpr (std::is_same_v<Image, FloatImage>)
                    s = float((a * 255.0) * c + s * (1.0 - a));
                else
                    s = static_cast<uint8_t>(double(a * 255.0f * c) + s * (1.0 - a));
            }
}

// ---- The comparison ---------------------------------------------------------------

struct Recipe
{
    const char* look;
    int version;
    std::function<void(FloatImage&, const FilterRenderContext*)> floats;
    std::function<void(ByteImage&, const FilterRenderContext*)> bytes;
};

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
    Image byLook = picture;
    Image byHand = picture;
    if constexpr (std::is_same_v<Image, FloatImage>)
        look.processFloat(byLook, ctx);
    else
        look.processByte(byLook, ctx);
    steps(byHand, ctx);
    EXPECT_TRUE(filtertest::identical(byLook, byHand));
    EXPECT_FALSE(filtertest::identical(byLook, picture)); // the recipe did something
}

TEST(LookRecipesTest, EachLookIsItsRecipe)
{
    const Recipe recipes[] = {
        recipe("Wedding", 1, [](auto& i, const FilterRenderContext* c) { weddingSteps(i, c, kA, kV); }),
        recipe("Lolo", 1, [](auto& i, const FilterRenderContext* c) { loloSteps(i, c, kA, kV); }),
        recipe("Colorcross", 2, [](auto& i, const FilterRenderContext* c) { colorcrossSteps(i, c, kA, kV); }),
        recipe("1958", 2, [](auto& i, const FilterRenderContext* c) { steps1958(i, c, kA, kV, 2); }),
        recipe("1958", 1, [](auto& i, const FilterRenderContext* c) { steps1958(i, c, kA, kV, 1); }),
        recipe("Matte", 4, [](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, kV, 4); }),
        recipe("Matte", 1, [](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, kV, 1); }),
        recipe("Matte", 2, [](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, kV, 2); }),
        recipe("Matte", 3, [](auto& i, const FilterRenderContext* c) { matteSteps(i, c, kA, kV, 3); }),
        recipe("Plastic", 1, [](auto& i, const FilterRenderContext* c) { plasticSteps(i, c, kA, kV); }),
        recipe("Instant", 2, [](auto& i, const FilterRenderContext* c) { instantSteps(i, c, kA, kV, 2); }),
        recipe("Instant", 1, [](auto& i, const FilterRenderContext* c) { instantSteps(i, c, kA, kV, 1); }),
        recipe("Hipster", 1, [](auto& i, const FilterRenderContext* c) { hipsterSteps(i, c, kA, kV); }),
    };
    const FloatImage floats = filtertest::picture<FloatImage>(3, 40, 30);
    const ByteImage bytes = filtertest::picture<ByteImage>(3, 40, 30);
    filtertest::GridMask mask;
    const FilterRenderContext masked = filtertest::masked(&mask);
    for (const Recipe& recipe : recipes)
        for (const lookstest::LookCase& c : lookstest::kLookCases) {
            if (std::string(c.id) != recipe.look)
                continue;
            SCOPED_TRACE(std::string(recipe.look) + " version " + std::to_string(recipe.version));
            const auto look = lookstest::makeLook(c, recipe.version);
            look->variables[0]->floatData()->value = kA;
            look->variables[1]->floatData()->value = kV;
            for (const FilterRenderContext* ctx : {static_cast<const FilterRenderContext*>(nullptr), &masked}) {
                expectLookMatchesSteps(*look, recipe.floats, floats, ctx);
                expectLookMatchesSteps(*look, recipe.bytes, bytes, ctx);
            }
        }
}

} // namespace
