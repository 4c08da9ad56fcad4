#pragma once

// What the tone filters share beside the engine's row helpers (filterrows.h): their
// Amount setting and animator cycles, the curves that kernels skip, and a sample mixed
// with its curved value.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/filterrows.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/pixelops.h"
#include "utilities/byteimage.h"
#include "utilities/curve.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <cstdint>

namespace tone {

// Adds "Amount": 0..maximum, clamped at both ends, shown as 0..100.
inline ImageModVariable* addAmount(ImageMod& filter, float amount, float maximum)
{
    return filter.addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(amount, 0.0f, maximum, true, true).setDisplayRange(0, 100));
}

// A Float animator whose cycle the constructor counts itself: seconds over the frame
// duration in double precision, truncated (3 s give 59 frames at the default .05 s).
inline void addFloatAnimatorSeconds(ImageMod& filter, ImageModVariable* variable, const char* keyframes,
                                    double seconds)
{
    filter.addFloatAnimatorFrames(variable, GrowString(keyframes), filter.framesInSeconds(seconds));
}

// The first setting's value when it holds a Float; false when it holds none.
inline bool amountIfFloat(const ImageMod& filter, float& amount)
{
    const ImageModVariable* v = filter.variableAt(0);
    if (!v || !v->floatData())
        return false;
    amount = v->floatValue();
    return true;
}

// The pixel operations of pixelops by the image's type, for kernels written once.
inline void setLuminance(const FloatImage& image, float* pixel, float target)
{
    setLuminanceFloat(image, pixel, target);
}
inline void setLuminance(const ByteImage& image, uint8_t* pixel, float target)
{
    setLuminanceByte(image, pixel, target);
}
inline void applyLuminanceCurve(const FloatImage& image, float* pixel, const Curve& curve, float amount)
{
    applyLuminanceCurveFloat(image, pixel, curve, amount);
}
inline void applyLuminanceCurve(const ByteImage& image, uint8_t* pixel, const Curve& curve, float amount)
{
    applyLuminanceCurveByte(image, pixel, curve, amount);
}
// HSV: hue in degrees, saturation and value 0..1; bytes come back truncated.
inline void toHsv(const float* rgb, float& h, float& s, float& v)
{
    rgbToHsv(rgb, h, s, v);
}
inline void toHsv(const uint8_t* rgb, float& h, float& s, float& v)
{
    rgbToHsvByte(rgb, h, s, v);
}
inline void fromHsv(float h, float s, float v, float* out)
{
    hsvToRgbFloat(h, s, v, out);
}
inline void fromHsv(float h, float s, float v, uint8_t* out)
{
    hsvToRgbByte(h, s, v, out);
}
inline void process(ImageMod& filter, FloatImage& image, const FilterRenderContext* ctx)
{
    filter.processFloat(image, ctx);
}
inline void process(ImageMod& filter, ByteImage& image, const FilterRenderContext* ctx)
{
    filter.processByte(image, ctx);
}

// A curve of exactly the two points (0, y0) and (1, y1).
inline bool isTwoPointCurve(const Curve& curve, float y0, float y1)
{
    return curve.points.count == 2 && curve.points[0].x == 0.0f && curve.points[0].y == y0 &&
           curve.points[1].x == 1.0f && curve.points[1].y == y1;
}

// The diagonal (0, 0)-(1, 1), which curve kernels skip; a missing curve counts too.
inline bool isIdentityCurve(const Curve* curve)
{
    return !curve || isTwoPointCurve(*curve, 0.0f, 1.0f);
}

// (1 - w) v + w 255 y: a sample mixed by w with its curved value y.
inline float curveMix(float v, float y, float w)
{
    return (1.0f - w) * v + w * 255.0f * y;
}
// The 8-bit form, summed in double and truncated; nothing clamps it, so it saturates.
inline uint8_t curveMix(uint8_t v, float y, float w)
{
    return saturateToByte(static_cast<double>(v) * (1.0 - w) + 255.0 * w * y);
}

// The curve at every byte level's fraction, the values a lookup per sample would give.
struct CurveLevels
{
    explicit CurveLevels(const Curve& curve)
    {
        for (int v = 0; v < 256; ++v)
            y[v] = curve.lookup(filterrows::fraction(static_cast<uint8_t>(v)));
    }
    float y[256];
};

} // namespace tone
