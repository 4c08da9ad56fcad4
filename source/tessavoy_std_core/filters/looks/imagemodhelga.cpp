/*
 * Builds a toy camera look by running a fixed chain of other filters in place on one image, the
 * same chain for float and byte samples. phaseSeed turns Variation into a phase, and cosAt with a
 * different rate in each varying step makes the steps drift separately. Amount scales the
 * strengths inside the steps, with no final mix against the input. The order matters because every
 * step works on the result of the one before. pixelMargin shares edgeBlur with the chain, so the
 * two must change together.
 */
#include "filters/looks/imagemodhelga.h"

#include "filters/colour/imagemodrgbswap.h"
#include "filters/effects/imagemodradialblur.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "utilities/sampleconvert.h"

#include <algorithm>

using namespace lookrecipe;

namespace {

float phaseSeed(float v)
{
    return static_cast<float>(static_cast<double>(v) + 266.81);
}

// The circular blur's amount before Amount, which the margin reads too.
float edgeBlur(float d)
{
    // A cosAt of 1 gives 0.36 and a cosAt of -1 gives 0.10.
    return static_cast<float>(cosAt(d, 0.044673449142009804) * 0.1300000064074993 + 0.23000000789761543);
}

} // namespace

ImageModHelga::ImageModHelga(int lookVersion)
    : ImageModStyle("Helga", "A toy camera feel with washed-out highlights and old-school vignetting.", lookVersion)
{ }

ImageMod* ImageModHelga::clone() const
{
    return new ImageModHelga(version);
}

int ImageModHelga::pixelMargin(int width, int height, float) const
{
    if (version != 2)
        return 0;
    // Amount is left out, so the margin stays put while Amount changes and is sized for the blur
    // at full Amount. With an edge blur of 0.36 and a longer side of 4000 it is 0.36 * 4000 *
    // 0.0375 + 1 = 55 pixels.
    const float span = edgeBlur(phaseSeed(variation())) * static_cast<float>(std::max(width, height)) * 0.0375f + 1.0f;
    return std::max(0, saturateToInt(span));
}

template <typename Image>
void ImageModHelga::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float d = phaseSeed(variation());

    if (version == 2)
        apply(ImageModRadialBlur(edgeBlur(d) * a, 1.26f, BlurGaussian), image, ctx);
    // Amount scales the distance from 1, the neutral contrast. A cosAt of 1 gives 1.3, which
    // becomes 1.15 at Amount 0.5; a cosAt of -1 gives 0.75, so some Variations lower the contrast.
    apply(ImageModContrast(
              (static_cast<float>(cosAt(d, 0.14765484879288754, 2) * 0.2749999761581421 + 1.024999976158142) -
               1.0f) * a + 1.0f,
              90.0f, 2),
          image, ctx);
    apply(ImageModLuminanceCurve(a, curve("0.000000 0.091216 0.179054 0.162162 0.324324 0.358108 0.733108 0.574324 "
                                          "1.000000 1.000000")),
          image, ctx);

    // From the identity at Amount 0 to the colour matrix at Amount 1.
    const double m = a;
    // The rest of 255 goes to the diagonal entries alone. At Amount 0.5 red's own entry is 90.86 +
    // 127.5 = 218.36, while the entries off the diagonal are simply halved.
    const float k = (1.0f - a) * 255.0f;
    apply(ImageModRGBSwap(ColorRGBA(m * 181.71553 + k, m * 52.205475, m * 42.400295, 255),
                          ColorRGBA(m * 38.2043, m * 156.290329 + k, m * 67.985504, 255),
                          ColorRGBA(m * 52.553768, m * 70.184723, m * 189.193558 + k, 255)),
          image, ctx);

    // Amount scales the first argument, which runs from 0.5 to 1 before it; the other two follow
    // Variation alone.
    apply(ImageModVignette(
              static_cast<float>(cosAt(d, 0.19603537448146507, 1.3450000286102295) * 0.25 + 0.75) * a,
              static_cast<float>(cosAt(d, 0.12503538826821126, 2.5429999828338623) * 17.5 + 57.5),
              static_cast<float>(cosAt(d, 0.17467254982036629) * 0.125 + 0.9750000238418579)),
          image, ctx);
    apply(ImageModRGBCurves(Curve(), Curve(), Curve(),
                            curve("0.000000 0.125628 0.163317 0.145729 0.332915 0.560301 0.563442 0.853015 1.000000 "
                                  "1.000000"),
                            a),
          image, ctx);
    // Even at full Amount this mixes in 12.1 percent of Colorcross. Its Variation is the phase
    // moved on by 13670, so its curves change along with this look's Variation.
    apply(ImageModColorcross(static_cast<float>(a * 0.121), d + 13670.0f), image, ctx);
    // The factor lies between 0.94 and 1.15 before Amount pulls it towards 1.
    apply(ImageModContrast(
              (static_cast<float>(cosAt(d, 0.08482300318302813, 2.799999952316284) * 0.10499998927116394 +
                                  1.0449999868869781) - 1.0f) * a + 1.0f,
              127.0f, 2),
          image, ctx);
}

void ImageModHelga::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModHelga::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
