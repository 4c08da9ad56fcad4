#pragma once

// What the tone filters share: their Amount setting and animator cycles, the row driver
// that hands each row its mask weights, the curves that kernels skip, and a sample
// mixed with its curved value.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/pixelops.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/curve.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <cstdint>
#include <vector>

namespace tone {

constexpr float kInv255 = 0.003921569f; // 1/255 in single precision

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
    filter.addFloatAnimatorFrames(variable, GrowString(keyframes),
                                  static_cast<int>(seconds / static_cast<double>(filter.frameDuration())));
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

// Every byte's exact quotient by 255, worked out when the program is built.
struct ByteFractions
{
    constexpr ByteFractions() : of{}
    {
        for (int v = 0; v < 256; ++v)
            of[v] = static_cast<float>(v) / 255.0f;
    }
    float of[256];
};
inline constexpr ByteFractions kByteFractions{};

// A sample as a fraction of 255: float samples by the single-precision 1/255, bytes by
// the exact quotient.
inline float fraction(float v)
{
    return v * kInv255;
}
inline float fraction(uint8_t v)
{
    return kByteFractions.of[v];
}

// Stores a result: float samples as they are, bytes truncated and saturated (NaN to 0).
inline void store(float& sample, float v)
{
    sample = v;
}
inline void store(uint8_t& sample, float v)
{
    sample = saturateToByte(v);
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
inline void process(ImageMod& filter, FloatImage& image, const FilterRenderContext* ctx)
{
    filter.processFloat(image, ctx);
}
inline void process(ImageMod& filter, ByteImage& image, const FilterRenderContext* ctx)
{
    filter.processByte(image, ctx);
}

// The first three samples of a pixel; one of fewer channels is read as grey (v, v, v).
template <typename Sample>
inline void loadRgb(const Sample* p, int channels, Sample* rgb)
{
    if (channels >= 3) {
        rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
    } else {
        rgb[0] = rgb[1] = rgb[2] = p[0];
    }
}
// Writes three samples back, or only the first to a pixel of fewer channels.
template <typename Sample>
inline void storeRgb(Sample* p, int channels, const Sample* rgb)
{
    p[0] = rgb[0];
    if (channels >= 3)
        p[1] = rgb[1], p[2] = rgb[2];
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
            y[v] = curve.lookup(fraction(static_cast<uint8_t>(v)));
    }
    float y[256];
};

// Runs body(y, weights) for every row on the parallel helper; weights holds the mask's
// image.width weights of row y, or is null when the context carries no mask.
template <typename Image, typename Body>
void forEachRow(Image& image, const FilterRenderContext* ctx, const Body& body)
{
    if (!image.buffer)
        return;
    if (const ImageModSelector* mask = contextMask(ctx)) {
        parallelForMaskedRows(*mask, image, contextRegion(ctx), body);
        return;
    }
    parallelFor(0, image.height, [&](int y) { body(y, static_cast<const float*>(nullptr)); });
}

// The same on the calling thread, for the kernels that run serially.
template <typename Image, typename Body>
void forEachRowSerial(Image& image, const FilterRenderContext* ctx, const Body& body)
{
    if (!image.buffer)
        return;
    const ImageModSelector* mask = contextMask(ctx);
    std::vector<float> weights(mask ? static_cast<std::size_t>(image.width) : 0);
    for (int y = 0; y < image.height; ++y) {
        if (mask)
            mask->maskWeights(image, y, contextRegion(ctx), weights.data());
        body(y, static_cast<const float*>(mask ? weights.data() : nullptr));
    }
}

} // namespace tone
