/*
 * Scales the saturation of each pixel by a factor that depends on its hue. The shared huecurves
 * helpers supply the curve and the effective amount, saturationFactor turns both into a
 * multiplier, and the version decides which grey the channels are moved from. The version
 * therefore acts twice, on the shape of the factor and on the grey.
 */
#include "filters/colour/imagemodsaturationcurve.h"

#include "filters/colour/huecurves.h"

#include <cmath>

namespace {

// The saturation factor of curve value c at effective amount a: 0 gives grey, 1 keeps
// the pixel, and above 1 it grows to 1 / (2 - 1.99999).
inline float saturationFactor(float c, float a, int version)
{
    float k;
    if (version == 3) {
        const float u = 2.0f * c;
        float e;
        if (u > 1.0f) {
            const float b = u - 1.0f;
            e = std::sqrt(b) * b;
        } else {
            const float b = 1.0f - u;
            e = -(std::sqrt(b) * b);
        }
        // At full amount, a curve value of 0.75 gives e = 0.354 and a final factor of about 1.55;
        // the linear form below gives 2 for the same value.
        k = static_cast<float>(static_cast<double>(e + 1.0f) * 0.5 * 1.99999) - 1.0f;
    } else {
        k = static_cast<float>(static_cast<double>(c) * 1.99999) - 1.0f;
    }
    const float m = k * a + 1.0f;
    // Using 1.99999 instead of 2 above keeps m below 2 at the top of the curve, so the divisor
    // never reaches zero; the factor there is about 100000.
    return m > 1.0f ? 1.0f / (2.0f - m) : m;
}

// Each colour channel moved from the root of the weighted squares by m, clamped.
inline void saturateFromRootGrey(float* p, float m)
{
    const float r = p[0], g = p[1], b = p[2];
    const float q = static_cast<float>(std::sqrt(0.299 * static_cast<double>(r * r) + 0.587 * static_cast<double>(g * g) +
                                                 0.114 * static_cast<double>(b * b)));
    // With grey 100 and m = 1.5, a channel at 200 moves to 250; with m = 2 it would reach 300 and
    // is clamped to 255. At m = 0 all channels meet at the grey.
    for (int k = 0; k < 3; ++k)
        p[k] = clampFloat((p[k] - q) * m + q, 0.0f, 255.0f);
}

template <typename Image>
void saturationCurve(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    huecurves::HueCurve setup;
    if (!huecurves::prepare(filter, image.channels, image.buffer, setup))
        return;
    const int version = filter.version;
    const bool rootGrey = version == 2 || version == 3;
    huecurves::forEachPixel(image, ctx, setup.amount, [&](float* p, float a) {
        float h, s, v;
        // The hue drives the lookup; saturation and value are not used further.
        rgbToHsv(p, h, s, v);
        const float m = saturationFactor(setup.at(h), a, version);
        if (rootGrey)
            saturateFromRootGrey(p, m);
        else
            SaturationMix{m}(p);
    });
}

} // namespace

ImageModSaturationCurve::ImageModSaturationCurve(const Curve& curve)
    : ImageMod(GrowString("Saturation Curve"), GrowString("Hue Saturation"))
{
    huecurves::addSettings(*this, curve, {"0 .25", ".25 .5", ".5 .75", ".75 .5", "1 .25"}, false);
    version = 3;
    setDescription(GrowString("Adjust the saturation of selected hues using a curve editor."));
}

ImageMod* ImageModSaturationCurve::clone() const
{
    ImageMod* copy = new ImageModSaturationCurve(Curve(GrowString(huecurves::kFlatCurve)));
    // Keeps the older formulas for a clone of an older filter, since the constructor sets version
    // 3.
    copy->setVersion(version);
    return copy;
}

void ImageModSaturationCurve::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    saturationCurve(*this, image, ctx);
}

void ImageModSaturationCurve::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    saturationCurve(*this, image, ctx);
}
