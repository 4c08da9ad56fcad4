/*
 * Applies one of two step lists to the image in place, picked by version in recipe, which both
 * pixel formats share. Each list derives its own phase d from Variation, with its own offset, so
 * the same Variation gives unrelated colours in the two. Amount scales every step, and clone
 * passes version on because it decides the list.
 */
#include "filters/looks/imagemodmagazine.h"

#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

ImageModMagazine::ImageModMagazine(int lookVersion)
    : ImageModStyle("Magazine", "Rich tones and contrast perfect for glossy pages.", lookVersion)
{ }

ImageMod* ImageModMagazine::clone() const
{
    return new ImageModMagazine(version);
}

template <typename Image>
void ImageModMagazine::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    if (version == 2 || version == 3) {
        // Version 3 runs version 2's two steps at 0.7 of Amount.
        const float d = static_cast<float>(static_cast<double>(v) + 315.52) * 2.0f;
        // At Amount 1 version 3 gets s = 0.7 and a contrast factor of 1.42, where version 2 gets
        // 1.6. Both steps must use s and not a, or the versions would differ in one step alone.
        const float s = version == 3 ? static_cast<float>(a * 0.7) : a;
        apply(ImageModLuminanceContrast(s * 0.6f + 1.0f, cosAt(d, 0.052338933901945064) * 30 + 60), image, ctx);
        // The hue d * 4 runs past one turn: Variation 0 gives d = 631.04 and a hue of 2524.16,
        // which is seven turns and 4.16 degrees. This relies on hsvColor taking hues above 360.
        apply(ImageModColorizeCurve(s,
                                    curve("0.000000 0.500000 0.111511 0.660837 0.471223 0.708374 0.773381 0.488424 "
                                          "1.000000 0.500000"),
                                    hsvColor(ColorRGBA(0, 0, 0, 255), d * 4.0f, 0.3951613f, 0.4862745f),
                                    kColorMethodColorBalance),
              image, ctx);
        return;
    }

    const float d = static_cast<float>(static_cast<double>(v) + 313.02);
    const ColorRGBA colour =
        hsvColor(ColorRGBA(0, 0, 0, 255),
                 static_cast<float>((cosAt(d, 0.03839026233398169, 0.3930000066757202) + 1) * 180), 0.7066116f,
                 0.9490196f);
    // A faint filter, 0.08 .. 0.13 before Amount.
    apply(ImageModColorFilter(
              static_cast<float>(cosAt(d, 0.06446548271870699, 1.3899999856948853) * 0.02499999850988388 +
                                 0.10499999672174454) * a,
              colour),
          image, ctx);
    // The points from 0.439 to 0.878 lie below the diagonal, so middle and bright tones darken
    // while both ends stay fixed.
    apply(ImageModLuminanceCurve(a, curve("0.000000 0.000000 0.146341 0.146341 0.439024 0.371951 0.695122 0.560976 "
                                          "0.878049 0.790650 1.000000 1.000000")),
          image, ctx);
    // Blends from 1 towards 1.65 .. 1.85: 1.85 at Amount 0.5 gives 1.425. The pivot moves between
    // 40 and 100.
    apply(ImageModLuminanceContrast(
              (static_cast<float>(cosAt(d, 0.11121237878857752, 1.63100004196167) * 0.10000002384185791 + 1.75) -
               1.0f) * a + 1.0f,
              static_cast<float>(cosAt(d, 0.12377875240463375, 0.9959999918937683) * 30 - 10) + 80.0f),
          image, ctx);
    // The target is 1.05 .. 1.415, so any positive Amount raises saturation.
    apply(ImageModSaturation(
              (static_cast<float>(cosAt(d, 0.16713273463890121, 2.996000051498413) * 0.18250000476837158 +
                                  1.2324999570846558) - 1.0f) * a + 1.0f,
              1),
          image, ctx);
}

void ImageModMagazine::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModMagazine::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
