/*
 * Brightens or darkens pixels according to a curve looked up at their hue. huecurves::prepare
 * reads the settings into a HueCurve, a pixel loop supplies each pixel with its effective amount,
 * and the version picks one of three formulas. In all three the middle of the curve, 0.5, means no
 * change, and weights reduce the effect where a pixel has little colour. The overloads at the top
 * let the version 3 formula serve both float and byte pixels.
 */
#include "filters/colour/imagemodhuebrightness.h"

#include "filters/colour/huecurves.h"

#include <cmath>

namespace {

inline void pixelHsv(const float* p, float& h, float& s, float& v)
{
    rgbToHsv(p, h, s, v);
}
inline void pixelHsv(const uint8_t* p, float& h, float& s, float& v)
{
    rgbToHsvByte(p, h, s, v);
}

inline void exposureShift(const FloatImage& image, float* p, float x)
{
    exposureShiftFloat(image, p, x);
}
inline void exposureShift(const ByteImage& image, uint8_t* p, float x)
{
    exposureShiftByte(image, p, x);
}

// Used as 1 - (1 - x)^4, a weight that rises fast: 0 at x = 0, already 0.9375 at x = 0.5, and 1 at
// x = 1.
inline float fourthPower(float b)
{
    const float b2 = b * b;
    return b2 * b2;
}

// The two-piece quadratic ease with the knee T: T (x / T)^2 below the knee, then
// 1 - (1 - T) ((1 - x) / (1 - T))^2; the reciprocals in double from the float knee.
// The saturation weight (WideTail) also forms 1 - T, the last product and the
// difference in double.
template <bool WideTail>
inline float quadraticEase(float x, float knee)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    // Both pieces give the knee's own value at the knee, so the curve has no jump. With knee 0.3,
    // x = 0.15 gives 0.3 x 0.25 = 0.075.
    if (x < knee) {
        const float q = static_cast<float>(x * (1.0 / static_cast<double>(knee)));
        return knee * q * q;
    }
    if constexpr (WideTail) {
        const double rest = 1.0 - static_cast<double>(knee);
        const float q = static_cast<float>((1.0f - x) * (1.0 / rest));
        return static_cast<float>(1.0 - rest * static_cast<double>(q * q));
    } else {
        const float rest = 1.0f - knee;
        const float q = static_cast<float>((1.0f - x) * (1.0 / static_cast<double>(rest)));
        return 1.0f - rest * q * q;
    }
}

template <typename Image>
void hueBrightness(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    huecurves::HueCurve setup;
    // When prepare declines, the picture is left untouched.
    if (!huecurves::prepare(filter, image.channels, image.buffer, setup))
        return;
    if (filter.version == 3) {
        // The 8-bit exposure truncates between its steps.
        huecurves::forEachPixelInPlace(image, ctx, setup.amount, [&](auto* p, float a) {
            float h, s, v;
            pixelHsv(p, h, s, v);
            const float t = 2.0f * setup.at(h) - 1.0f;
            // Squaring softens small curve moves and copysign keeps their direction: a curve value
            // of 0.75 gives t = 0.5 and u = 0.25, and 0.25 gives u = -0.25.
            const float u = std::copysign(t * t, t);
            // The factor stays exactly 1 for greys (s = 0), for black (v = 0) and on the curve's
            // middle line.
            const float x = 1.0f + a * u * (1.0f - fourthPower(1.0f - s)) * (1.0f - fourthPower(1.0f - v));
            exposureShift(image, p, x);
        });
    } else if (filter.version == 2) {
        huecurves::forEachPixel(image, ctx, setup.amount, [&](float* p, float a) {
            float h, s, l;
            rgbToHslFloat(p, h, s, l);
            const float c = setup.at(h);
            // Leaving here spares an unchanged pixel the round trip through HSL and its rounding.
            if (c == 0.5f)
                return;
            // A tent over the lightness: 1 at l = 0.5, 0.5 at l = 0.25, and 0 at black and white.
            const float t = static_cast<float>((0.5 - std::fabs(static_cast<double>(l) - 0.5)) * 2.0);
            const float w = quadraticEase<false>(t, 0.3f) * a * quadraticEase<true>(s, 0.15f);
            // Moves by a share of the room left toward white or black, so the lightness cannot
            // leave 0 to 1. With c = 0.75, w = 1 and l = 0.5 the result is 0.75.
            const float moved = c > 0.5f ? l + (2.0f * c - 1.0f) * w * (1.0f - l) : l - (1.0f - 2.0f * c) * w * l;
            hslToRgbFloat(h, s, moved, p);
        });
    } else {
        huecurves::forEachPixel(image, ctx, setup.amount, [&](float* p, float a) {
            float h, s, v;
            rgbToHsv(p, h, s, v);
            // The same offset goes to all three channels. The factor 510 makes the largest offset
            // 255, reached with the curve at 1, v = 0.5, and full saturation and amount.
            const float d = (setup.at(h) - 0.5f) * (1.0f - std::fabs(2.0f * v - 1.0f)) * s * a * 510.0f;
            for (int k = 0; k < 3; ++k)
                p[k] = clampFloat(p[k] + d, 0.0f, 255.0f);
        });
    }
}

} // namespace

ImageModHueBrightness::ImageModHueBrightness(const Curve& curve)
    : ImageMod(GrowString("Hue Brightness"), GrowString("Hue Brightness"))
{
    huecurves::addSettings(*this, curve, {"0 .125", ".25 .5", ".375 .875", ".625 .875", ".75 .5", "1 .125"}, true);
    // Goes through setVersion rather than the field so that the title agrees with the version from
    // the start.
    ImageModHueBrightness::setVersion(3);
    setDescription(GrowString("Adjust the brightness of selected hues using a curve editor."));
}

void ImageModHueBrightness::setVersion(int v)
{
    version = v;
    displayTitle = GrowString(v < 3 ? "Hue Brightness" : "Hue Exposure");
}

ImageMod* ImageModHueBrightness::clone() const
{
    ImageMod* copy = new ImageModHueBrightness(Curve(GrowString(huecurves::kFlatCurve)));
    // Brings the title along with the version; the curve and amount are not taken from this
    // filter.
    copy->setVersion(version);
    return copy;
}

void ImageModHueBrightness::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    hueBrightness(*this, image, ctx);
}

void ImageModHueBrightness::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    hueBrightness(*this, image, ctx);
}
