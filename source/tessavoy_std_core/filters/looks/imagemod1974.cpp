/*
 * Holds three faded, tinted recipes, chosen by version, behind one template shared by float and
 * byte images. Version 3 has its own seed and is the one that blurs, so pixelMargin asks for
 * surroundings in that version alone and reads the same seed and blur size. Version 2 and the
 * fallback recipe share another seed. The cosAt terms turn the seed into small shifts of tint,
 * contrast or grain, while Amount scales most of the strengths.
 */
#include "filters/looks/imagemod1974.h"

#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/engine/blur.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"

#include <algorithm>
#include <utility>

using namespace lookrecipe;

namespace {

// Version 3's seed and blur size, which its margin reads too.
float currentSeed(float v)
{
    return v + 1464.0f;
}

// Ranges from 5 to 20 for cosAt from -1 to 1. The recipe multiplies this by Amount; the margin
// takes it whole.
float blurSize(float d)
{
    return static_cast<float>(cosAt(d, 0.029405306921233818) * 7.5 + 12.5);
}

// The colour's hue turned by t degrees: hue and saturation from its samples scaled to
// 0 .. 1, the value their largest.
ColorRGBA turnedHue(ColorRGBA c, float t)
{
    const float r = c.r * 0.003921569f;
    const float g = c.g * 0.003921569f;
    const float b = c.b * 0.003921569f;
    // The exact comparisons below work because largest and smallest are copies of the samples, not
    // computed values.
    const float largest = std::max({r, g, b});
    const float smallest = std::min({r, g, b});
    const float range = largest - smallest;
    double hue = 0.0;
    // A grey has no range to divide by, so it keeps hue 0 and, further down, saturation 0.
    if (largest != smallest) {
        if (r == largest)
            hue = 60.0 * (g - b) / range;
        else if (g == largest)
            hue = 120.0 + 60.0 * (b - r) / range;
        else
            hue = 240.0 + 60.0 * (r - g) / range;
        // The red branch goes negative when blue exceeds green: (255, 0, 204) gives -48, which
        // becomes 312.
        if (hue < 0.0)
            hue += 360.0;
        else if (hue >= 360.0)
            hue -= 360.0;
    }
    const float saturation = largest == smallest ? 0.0f : range / largest;
    // The sum is not wrapped back into 0 .. 360 here. The one caller starts near 27.8 and turns by
    // 15 times cosAt, so for cosAt from -1 to 1 it stays between about 12.8 and 42.8.
    return hsvColor(c, static_cast<float>(hue + t), saturation, largest);
}

} // namespace

ImageMod1974::ImageMod1974(int lookVersion)
    : ImageModStyle("1974", "Dad's old camera. Faded, tinted, and hip.", lookVersion)
{ }

ImageMod* ImageMod1974::clone() const
{
    return new ImageMod1974(version);
}

int ImageMod1974::pixelMargin(int width, int height, float) const
{
    return version == 3 ? blurMargin(width, height, blurSize(currentSeed(variation())), 0.000003f) : 0;
}

template <typename Image>
void ImageMod1974::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    if (version == 3) {
        const float d = currentSeed(v);
        const float grainScale = static_cast<float>(cosAt(d, 0.044673449142009804) * 5 + 22);
        const float grain = static_cast<float>(cosAt(d, 0.033740705144660564) * 10 + 25);
        // Blurring comes first and grain last, so the grain stays sharp.
        apply(ImageModBlur(blurSize(d) * a, 100.0f, BlurGaussian), image, ctx);
        apply(ImageModLuminanceCurve(a, curve("0.000000 0.000000 0.269565 0.101087 0.369565 0.297826 0.478261 "
                                              "0.578261 0.691304 0.806522 1.000000 1.000000")),
              image, ctx);
        apply(ImageModColorizeCurve(a,
                                    curve("0.000000 0.627907 0.119198 0.734012 0.546413 0.648256 0.798523 0.518895 "
                                          "1.000000 0.500000"),
                                    ColorRGBA(255, 101.576775, 0, 255), kColorMethodColorize),
              image, ctx);
        // Lifts black to about 0.165 and lowers white to about 0.922, which gives the faded range.
        apply(ImageModRGBCombinedCurve(a, curve("0.000000 0.165217 1.000000 0.921739")), image, ctx);
        // Colorcross runs at about a quarter of Amount, with its phase set 14 past the seed.
        apply(ImageModColorcross(static_cast<float>(a * 0.2509), d + 14.0f), image, ctx);
        apply(ImageModNoise(grain * a, grainScale, d), image, ctx);
        return;
    }

    const float d = static_cast<float>(static_cast<double>(v) + 210.52999999999997);
    if (version == 2) {
        apply(ImageModLuminanceContrast(plusOne(a * 0.513661f), 46.68033f), image, ctx);
        apply(ImageModRGBCombinedCurve(a, curve("0.000000 0.152174 0.373913 0.271740 1.000000 1.000000")), image, ctx);
        // Hue and value are fixed; the saturation moves between 0.5 and 1 for cosAt from -1 to 1.
        // The hue shift is left to turnedHue, which uses a different cosAt frequency.
        const ColorRGBA brown = hsvColor(
            ColorRGBA(0, 0, 0, 255), 27.789469f,
            static_cast<float>(cosAt(d, 0.11309733258394378, 0.46799999475479126) * 0.25 + 0.75), 0.53496504f);
        const ColorRGBA tint =
            turnedHue(brown, static_cast<float>(cosAt(d, 0.14451325913394378, 0.7110000252723694) * 15));
        apply(ImageModColorizeCurve(a, curve("0.000000 1.000000 0.666000 0.475824 1.000000 0.390110"), tint,
                                    kColorMethodColorFilter),
              image, ctx);
        // Adding 1 keeps the strength from going negative: cosAt at -1 gives no grain, at 1 it
        // gives 35 times Amount.
        apply(ImageModNoise(static_cast<float>((cosAt(d, 0.09424777965, 0.5370000004768372) + 1) * 17.5) * a, 9.266f,
                            0.0f),
              image, ctx);
        return;
    }

    // Grain from Amount above 5/22, at most 17; NaN none.
    const float grain = std::min(a * 22.0f - 5.0f, 17.0f);
    // Amount 0.5 gives 0.5 * 22 - 5 = 6, and Amount 0.1 gives -2.8, which becomes 0. The order of
    // the arguments to std::min matters: with the computed value first a NaN passes through, fails
    // the >= test here and ends as 0; swapped, it would come out as 17.
    ImageModNoise noise(grain >= 0.0f ? grain : 0.0f, 13.0f, 0.0f);
    noise.setVersion(1);
    apply(std::move(noise), image, ctx);
    apply(ImageModLuminanceContrast(plusOne(a * 0.40999997f),
                                    static_cast<float>(cosAt(d, 0.23247785946605626) * 50 + 80)),
          image, ctx);
    apply(ImageModColorCorrector(a, ColorRGBA(96.97183, 60.338024, 0, 255), ColorRGBA(255, 250.8264, 209.75806, 255),
                                 ColorRGBA(209.75806, 234.46584, 255, 255)),
          image, ctx);
    // The first three curves are default-built; the points are all in the fourth.
    apply(ImageModRGBCurves(Curve(), Curve(), Curve(),
                            curve("0.000000 0.122449 0.176020 0.209184 0.438775 0.448980 0.709184 0.755102 1.000000 "
                                  "1.000000"),
                            a),
          image, ctx);
    // One value drives both remaining steps, so gamma and saturation move together: c at 1 gives
    // 1.3 (at Amount 1) and 0.84, c at 0 gives 1 and 0.67. The saturation is not scaled by Amount.
    const double c = cosAt(d, 0.15079645343211248, 1.5);
    apply(ImageModGammaLegacy((static_cast<float>(c * 0.29999998211860657 + 0.9999999701976776) - 1.0) * a + 1.0), image,
          ctx);
    apply(ImageModSaturation(static_cast<float>(c * 0.16999998688697815 + 0.6699999868869781), 1), image, ctx);
}

void ImageMod1974::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageMod1974::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
