/*
 * Gives a photo a grainy, split-toned look by running a fixed chain of smaller filters over the
 * same image, with one template serving byte and float images. Variation becomes a seed that
 * shifts the strengths through cosines, and Amount scales those strengths down towards no change.
 * The version picks one of two chains, which share the shadow, curve and contrast steps but place
 * them among different neighbours. The margin and the blur step both take their size from
 * blurSize, so they stay in agreement.
 */
#include "filters/looks/imagemod1983.h"

#include "filters/colour/imagemodsplittone.h"
#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodshadows.h"

#include <algorithm>
#include <utility>

using namespace lookrecipe;

namespace {

float phaseSeed(float v)
{
    // Worked out in double and only then narrowed: a Variation of 50 gives 50 x 1.4 - 16 = 54.
    return static_cast<float>(static_cast<double>(v) * 1.4 - 16);
}

// Version 3's blur size before Amount, which its margin reads too.
float blurSize(float d)
{
    // Swings 4.5 either way around 18.5, so from 14 to 23.
    return static_cast<float>(cosAt(d, 0.033740705144660564) * 4.5 + 18.5);
}

} // namespace

ImageMod1983::ImageMod1983(int lookVersion)
    : ImageModStyle("1983", "Think underground breakdance competition.", lookVersion)
{ }

ImageMod* ImageMod1983::clone() const
{
    return new ImageMod1983(version);
}

int ImageMod1983::pixelMargin(int width, int height, float) const
{
    // Taken at the full blur size, so the margin stays the same while Amount changes.
    return version == 3 ? blurMargin(width, height, blurSize(phaseSeed(variation())), 0.000003f) : 0;
}

template <typename Image>
void ImageMod1983::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = phaseSeed(variation());
    const bool current = version == 2 || version == 3;

    // The factor is blended from 1 by Amount: with the cosine at 0 it is 1.5 at Amount 1 and (1.5
    // - 1) x 0.5 + 1 = 1.25 at Amount 0.5. The contrast factor below is blended the same way.
    const auto shadows = [&] {
        return ImageModShadows(
            (static_cast<float>(cosAt(d, 0.16964600636605626, 2.700000047683716) * 0.2999999523162842 + 1.5) - 1.0f) *
                a + 1.0f);
    };
    const auto channelCurves = [&] {
        return ImageModRGBCurves(
            curve("0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 1.000000"),
            curve("0.000000 0.000000 0.825967 0.820442 1.000000 1.000000"),
            curve("0.000000 0.000000 0.616022 0.732044 1.000000 1.000000"),
            curve("0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 0.824176 1.000000 1.000000"), a);
    };
    const auto contrast = [&] {
        return ImageModContrast(
            (static_cast<float>(cosAt(d, 0.11184069672036627, 1.7799999713897705) * 0.18500003218650818 +
                                1.1350000202655792) - 1.0f) * a + 1.0f,
            64.362f, 2);
    };
    const float split = static_cast<float>(a * 0.389);

    if (current) {
        apply(shadows(), image, ctx);
        apply(channelCurves(), image, ctx);
        // The seed swings the hue by 10 either way, here from about 335.9 to 355.9, so it never
        // passes 360.
        const ColorRGBA dark = hsvColor(
            ColorRGBA(0, 0, 0, 255),
            static_cast<float>(cosAt(d, 0.059690259695985945, 1.4500000476837158) * 10) + 345.91302f, 0.98333335f,
            0.5130435f);
        const ColorRGBA light = hsvColor(
            ColorRGBA(0, 0, 0, 255), static_cast<float>(cosAt(d, 0.078539816375, 1.649999976158142) * 10) + 150.26086f,
            0.98333335f, 1.0f);
        apply(ImageModSplitTone(split, dark, light), image, ctx);
        apply(contrast(), image, ctx);
        if (version == 3)
            apply(ImageModBlur(blurSize(d) * a, static_cast<float>(cosAt(d, 0.06000441866188032) * 15 + 75),
                               BlurGaussian),
                  image, ctx);
        // Grain follows the blur, which would otherwise smooth it out.
        apply(ImageModNoise(static_cast<float>((cosAt(d, 0.1884955593, 3) + 1) * 17.5) * a, 25.0f, 0.0f), image, ctx);
        return;
    }

    apply(ImageModVignette(
              static_cast<float>((cosAt(d, 0.13508849015711247, 2.1500000953674316) + 1) * 0.15000000596046448) * a,
              2.034f, 0.882f),
          image, ctx);
    apply(shadows(), image, ctx);
    apply(channelCurves(), image, ctx);
    apply(ImageModGammaLegacy(a * 0.10500002f + 1.0f), image, ctx);
    apply(ImageModSplitTone(split, ColorRGBA(130.8261, 2.180433, 32.38427, 255),
                            ColorRGBA(4.249996, 255, 130.71521, 255)),
          image, ctx);
    // The grain at most 18; NaN none.
    const float grain = std::min(static_cast<float>((cosAt(d, 0.1884955593, 3) + 1) * 14), 18.0f);
    // std::min returns its first argument when that is NaN, so the cap lets NaN through and the
    // test here turns it into 0. A cosine of 0.5 gives 21, which the cap lowers to 18.
    ImageModNoise older((grain >= 0.0f ? grain : 0.0f) * a, 20.0f, 0.0f);
    older.setVersion(1);
    apply(std::move(older), image, ctx);
    // Contrast runs last in this chain, so it acts on the grain too; in the newer chain the grain
    // comes after it.
    apply(contrast(), image, ctx);
}

void ImageMod1983::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageMod1983::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
