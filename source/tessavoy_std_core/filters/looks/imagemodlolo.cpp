/*
 * Chains four colour and tone filters over one image, each strength made of a fixed part and a
 * cosine of Variation, then scaled by Amount. Both pixel formats go through recipe, which reads no
 * version, so clone has none to pass on.
 */
#include "filters/looks/imagemodlolo.h"

#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodsaturation.h"

using namespace lookrecipe;

ImageModLolo::ImageModLolo()
    : ImageModStyle("Lolo", "Colorful, vibrant photos shot from the hip.", 1)
{ }

ImageMod* ImageModLolo::clone() const
{
    return new ImageModLolo();
}

template <typename Image>
void ImageModLolo::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = 3.0f * variation() + 522.0f;

    // The pivot swings 60 either side of 84.8159, about 24.8 .. 144.8.
    const float centre = static_cast<float>(cosAt(d, 0.044673449142009804) * 60) + 84.8159f;
    apply(ImageModLuminanceContrast(plusOne(a * 0.43956006f), centre), image, ctx);

    const float saturation = static_cast<float>(cosAt(d, 0.033740705144660564) * 0.10000000149011612) + 0.576f;
    apply(ImageModSaturation(plusOne(saturation * a), 1), image, ctx);

    // Runs from -1 to 0; plusOne brings it to 0 .. 1 before Amount scales it, so for some
    // Variations the warm tint all but vanishes.
    const float colour = static_cast<float>(cosAt(d, 0.06000441866188032) * 0.5 - 0.5);
    apply(ImageModColorizeCurve(plusOne(colour) * a,
                                curve("0.000000 0.500000 0.457143 0.702439 1.000000 0.500000"),
                                ColorRGBA(255, 232.9259f, 171.11842f, 255), kColorMethodColorize),
          image, ctx);

    // The constants cancel at the low end: -0.181 - 0.131 + 0.312 is about 0, and the high end is
    // 0.362, so this step adds contrast or leaves it alone.
    const float contrast =
        static_cast<float>(cosAt(d, 0.08105308810215502) * 0.18100000359117985 - 0.1310000028461218) + 0.31200004f;
    apply(ImageModContrast(plusOne(contrast * a), 32.4148f, 2), image, ctx);
}

void ImageModLolo::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModLolo::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
