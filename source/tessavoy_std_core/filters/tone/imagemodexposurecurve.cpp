/*
 * Turns the height of a curve at each pixel's luminance into an exposure strength and applies it
 * to that pixel's colour channels. activeCurve first rules out settings that change nothing, then
 * one template serves both sample types, with a flag from the version choosing the plain power or
 * the power plus a pull toward grey. Rendering reads Amount at index 0 and the curve at index 1,
 * so the constructor must add them in that order.
 */
#include "filters/tone/imagemodexposurecurve.h"

#include "filters/engine/pixelops.h"
#include "filters/tone/tonerows.h"

#include <cstddef>

namespace {

template <typename Image>
void exposureByCurve(Image& image, const FilterRenderContext* ctx, float amount, const Curve& curve, bool power)
{
    const std::size_t step = static_cast<std::size_t>(image.channels);
    const int channels = image.channels;
    const int colorChannels = image.colorChannels;
    const int width = image.width;
    // The exposure shift also pulls darkened colours toward grey; a grey pixel has none.
    const bool pulls = !power && colorChannels == 3;
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        for (int x = 0; x < width; ++x, p += step) {
            const float w = weights ? weights[x] * amount : amount;
            // The luminance is read before the channels are overwritten, so all of them share one
            // strength and grey pixels stay grey.
            const float e = curve.lookup(pixelLuminance(p, channels) * filterrows::kInv255);
            // Blends from the neutral 1 toward twice the curve height. Height 1 at half strength
            // gives 2 * 0.5 * 1 + 0.5 = 1.5; height 0 at full strength gives 0, the darkest.
            const float f = 2.0f * w * e + (1.0f - w);
            const ExposurePower exposure(f);
            if (!exposure.changes())
                continue;
            for (int k = 0; k < colorChannels; ++k)
                p[k] = exposure(p[k]);
            // Runs after the power, on the darkened samples, and only for f below 1, since
            // brightening has no colour pull.
            if (pulls && f < 1.0f)
                SaturationMix{exposureSaturationFactor(f)}(p);
        }
    });
}

// The curve an exposure curve renders with, or null when it leaves the image alone.
const Curve* activeCurve(const ImageMod& filter)
{
    const Curve* curve = filter.curveAt(1);
    // A height of 0.5 gives f = 1 at any weight, so the flat curve can be dropped before a pixel
    // is visited.
    if (filter.floatAt(0) == 0.0f || !curve || tone::isTwoPointCurve(*curve, 0.5f, 0.5f))
        return nullptr;
    return curve;
}

} // namespace

ImageModExposureCurve::ImageModExposureCurve(Curve curve) : ImageMod(GrowString("Exposure Curve"), GrowString(""))
{
    tone::addAmount(*this, 1.0f, 1.0f);
    ImageModVariable* curveVariable = addVariable(ImageModVariable(GrowString("Curve")).setCurve(curve));
    curveVariable->controlStyle = 9;
    addCurveAnimator(curveVariable,
                     {GrowString("0 .5"), GrowString(".12 .25 .12 .75 .12 .25"), GrowString(".88 .75 .88 .25 .88 .75"),
                      GrowString("1 .5")},
                     {1.0f, 2.737f, 2.47f, 1.0f});
    // Replaces the title given to the base class above, so that version, title and description
    // agree from the start.
    setVersion(2);
}

void ImageModExposureCurve::setVersion(int v)
{
    version = v;
    if (v == 2) {
        displayTitle = GrowString("Gamma Curve");
        setDescription(GrowString("Adjust gamma using a horizontal curve editor."));
    } else {
        displayTitle = GrowString("Exposure Curve");
        setDescription(GrowString("Adjust exposure using a horizontal curve editor."));
    }
}

ImageMod* ImageModExposureCurve::clone() const
{
    return new ImageModExposureCurve(Curve(GrowString("0 .5 1 .5")));
}

void ImageModExposureCurve::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    if (const Curve* curve = activeCurve(*this))
        exposureByCurve(image, ctx, floatAt(0), *curve, version == 2);
}

void ImageModExposureCurve::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    if (const Curve* curve = activeCurve(*this))
        exposureByCurve(image, ctx, floatAt(0), *curve, version == 2);
}
