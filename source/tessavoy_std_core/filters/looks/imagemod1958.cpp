/*
 * Grades float and byte images through one recipe template, so both pixel formats take the same
 * steps. The recipe returns early when leavesImage accepts the Amount; otherwise it derives one
 * phase value from variation and runs its steps in order on the same image. pixelMargin works from
 * that same phase to size the surroundings needed by the blur of version 2.
 */
#include "filters/looks/imagemod1958.h"

#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/effects/imagemodblur.h"
#include "filters/engine/blur.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

namespace {

float phaseSeed(float v)
{
    return static_cast<float>(static_cast<double>(v + v) + 607.92);
}

// The blur's size in version 2, before Amount.
float blurSize(float d)
{
    return static_cast<float>(cosAt(d, 0.09525309133691824) * 5 + 20);
}

} // namespace

ImageMod1958::ImageMod1958(int lookVersion)
    : ImageModStyle("1958",
                    "Those nostalgic maroon hues from Christmases decked with cowboy hats and BB guns.", lookVersion)
{ }

ImageMod* ImageMod1958::clone() const
{
    return new ImageMod1958(version);
}

int ImageMod1958::pixelMargin(int width, int height, float) const
{
    if (version != 2)
        return 0;
    // Uses the recipe's seed and blur size but leaves out Amount, which the recipe multiplies in.
    // Change the two together, or the margin no longer fits the blur.
    return blurMargin(width, height, blurSize(phaseSeed(variation())), 3e-6f);
}

template <typename Image>
void ImageMod1958::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = phaseSeed(variation());

    Curve lift = curve("0.000000 0.152174 0.143478 0.241304 0.208696 0.465217 1.000000 0.756522 1.000000 1.000000");
    // With cosAt at 0 the second point rises by 0.06, at 1 by 0.21. smooth() follows so that it
    // works on the moved point.
    lift.points[1].y += static_cast<float>(cosAt(d, 0.033740705144660564) * 0.14999999850988388 + 0.059999994933605194);
    lift.smooth();
    apply(ImageModLuminanceCurve(a, lift), image, ctx);

    // 312 is the hue of (255, 0, 204) itself: 60 * (0 - 204) / 255 = -48, plus 360.
    const ColorRGBA magenta = hsvColor(ColorRGBA(255, 0, 204, 255),
                                       static_cast<float>(cosAt(d, 0.06000441866188032) * 20) + 312.0f, 1, 1);
    apply(ImageModColorizeCurve(a, curve("0.000000 0.556522 0.360870 0.621739 0.680435 0.389130 1.000000 0.347826"),
                                magenta, kColorMethodColorize),
          image, ctx);

    apply(ImageModLuminanceContrast(plusOne(a * 0.16597903f),
                                    static_cast<float>(cosAt(d, 0.08105308810215502) * 80) + 145.337f),
          image, ctx);

    // Negative for cosAt from -1 to 1 (-0.287 to -0.087), so this step takes colour away.
    const float saturation = static_cast<float>(cosAt(d, 0.07037167577160562) * 0.10000000149011612) - 0.18734002f;
    apply(ImageModSaturation(plusOne(saturation * a), 1), image, ctx);

    if (version == 2)
        apply(ImageModBlur(blurSize(d) * a, static_cast<float>(cosAt(d, 0.088027427631207) * 15 + 65), BlurGaussian),
              image, ctx);
}

void ImageMod1958::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageMod1958::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
