#pragma once

// The small per-pixel routines the filter kernels share. A pixel is a pointer to its
// first sample inside a FloatImage (0..255 floats) or a ByteImage; routines that need
// the channel count take the image too. They keep no state and take no lock, so the
// kernels call them from their parallel row bodies. The 8-bit twins compute like the
// float routines and store results truncated toward zero, saturated to 0..255.
//
// Kernels use the row forms (below the per-pixel routines) where there is one: a
// record that works out one strength's invariants once (ExposureShift), applied inline
// to the pixels of one row, and for 8-bit rows a table of the exact values the float
// arithmetic gives for each of the 256 levels (ExposureShiftByteTable). The per-pixel
// routines are written with the same records, so both give the same bits. A new tone
// step follows that shape: record, inline pixel body, row form, 8-bit table.

#include "utilities/byteimage.h"
#include "utilities/colormath.h"
#include "utilities/floatimage.h"
#include "utilities/growarray.h"
#include "utilities/sampleconvert.h"

#include <cmath>
#include <cstdint>

class Curve;
class IntImage;

// pixelLuminance, the Rec.601 luminance of a pixel, is in utilities/colormath.h.

// 256-bin histogram of the luminance, rebuilt from empty. Luminances truncate to their
// bin; values outside -1 < L < 256 are not counted.
void luminanceHistogramFloat(const FloatImage& image, GrowArray<int>& histogram);
void luminanceHistogramByte(const ByteImage& image, GrowArray<int>& histogram);

// HSV (hue in degrees, saturation and value 0..1) to three samples, without wrapping the
// hue: callers pass hues that came from the RGB-to-HSV conversions.
void hsvToRgbFloat(float hue, float saturation, float value, float* out);
void hsvToRgbByte(float hue, float saturation, float value, uint8_t* out);
// rgbToHsv on the bytes as fractions; returns the hue.
float rgbToHsvByte(const uint8_t* pixel, float& hue, float& saturation, float& value);

// HSL with hue in degrees (pure red is 360, not 0), saturation and lightness 0..1.
void rgbToHslFloat(const float* pixel, float& hue, float& saturation, float& lightness);
void rgbToHslByte(const uint8_t* pixel, float& hue, float& saturation, float& lightness);
void hslToRgbFloat(float hue, float saturation, float lightness, float* out);
void hslToRgbByte(float hue, float saturation, float lightness, uint8_t* out);

// Colour blends of the colour channels, mixed into the pixel by amount (0 keeps it).
void colorizeTowardColorFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount);
void colorizeTowardColorByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount);
void colorBlendFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount);
void colorBlendByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount);
void overlayBlendFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount);
void overlayBlendByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount);
void hueBlendFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount);
void hueBlendByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount);
// These four always work on three channels.
void screenBlendFloat(float* pixel, const ColorRGBA& color, float amount);
void screenBlendByte(uint8_t* pixel, const ColorRGBA& color, float amount);
void shiftByColorDeltaByte(uint8_t* pixel, const ColorRGBA& color, float amount);
void multiplyBlendByte(uint8_t* pixel, const ColorRGBA& color, float amount);

// For kernels that lay one colour over many pixels: the colour's HSV worked out once
// (rgbToHsvUnchecked), and the blends above taking it; the routines above convert the
// colour on every call and are otherwise these.
struct HsvColor
{
    explicit HsvColor(const ColorRGBA& color);

    ColorRGBA rgb;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
};
void colorizeTowardColorFloat(const FloatImage& image, float* pixel, const HsvColor& color, float amount);
void colorizeTowardColorByte(const ByteImage& image, uint8_t* pixel, const HsvColor& color, float amount);
void colorBlendFloat(const FloatImage& image, float* pixel, const HsvColor& color, float amount);
void colorBlendByte(const ByteImage& image, uint8_t* pixel, const HsvColor& color, float amount);
void hueBlendFloat(const FloatImage& image, float* pixel, const HsvColor& color, float amount);
void hueBlendByte(const ByteImage& image, uint8_t* pixel, const HsvColor& color, float amount);

// One colour channel p of the blends above, with colour component c and weight w, for
// kernels that choose which channels to write; the 8-bit forms take and give the
// value before the store.
inline float overlayBlendChannel(float p, float c, float w)
{
    const float r = c > 127.5f ? p + (c - 127.5f) * 0.007843138f * w * (255.0f - p)
                               : p - (127.5f - c) * 0.007843138f * w * p;
    return clampFloat(r, 0.0f, 255.0f);
}
// x (P + C - P C / 255) + (1 - x) P: screening with black keeps every pixel exactly and
// screening with white gives exactly 255, which the fraction form (P/255 + C/255 - ...)
// x 255 misses by a rounding step for many levels.
inline float screenBlendChannel(float p, float c, float w)
{
    return w * (p + c - p * c / 255.0f) + (1.0f - w) * p;
}
// In double precision: the float form gives 99.999... for p = 100, c = 0, which would
// truncate a pixel screened with black one level down.
inline double screenBlendChannelByte(uint8_t p, float c, float w)
{
    const double x = w;
    const double pd = p;
    const double cd = c;
    return x * (pd + cd - pd * cd / 255.0) + (1.0 - x) * pd;
}
inline float multiplyBlendChannel(float p, float c, float w)
{
    return clampFloat(p * c * 0.003921569f * w + p * (1.0f - w), 0.0f, 255.0f);
}
// c - mean is the colour's deviation from its own grey, (r + g + b) x 0.33333334.
inline float colorDeltaChannel(float p, float deviation, float w)
{
    return clampFloat(p + deviation * w, 0.0f, 255.0f);
}
inline float colorMean(const ColorRGBA& c)
{
    return (c.r + c.g + c.b) * 0.33333334f;
}

// The power step of one exposure strength e: e < 1 darkens by the power 1/e, e > 1
// brightens by the inverted power 1/(2 - e), e = 1 (or no number) changes nothing.
// b / 255 is the exact quotient, so that 255 stays 255 even under the infinite exponent
// of Amount 0.
struct ExposurePower
{
    explicit ExposurePower(float e)
        : brightens(e > 1.0f), darkens(e < 1.0f), exponent(e > 1.0f ? 1.0f / (2.0f - e) : 1.0f / e)
    {
    }
    bool changes() const { return brightens || darkens; }
    float operator()(float p) const
    {
        if (brightens)
            return 255.0f - 255.0f * std::pow(clampFloat(255.0f - p, 0.0f, 255.0f) / 255.0f, exponent);
        return 255.0f * std::pow(clampFloat(p, 0.0f, 255.0f) / 255.0f, exponent);
    }
    uint8_t operator()(uint8_t v) const
    {
        if (brightens)
            return static_cast<uint8_t>(255 - saturateToByte(255.0f * std::pow((255 - v) / 255.0f, exponent)));
        return saturateToByte(255.0f * std::pow(v / 255.0f, exponent));
    }

    bool brightens;
    bool darkens;
    float exponent;
};

// f * pixel + (1 - f) * luminance on the three colour samples, clamped.
struct SaturationMix
{
    explicit SaturationMix(float f) : kept(f), pulled(1.0f - f) {}
    void operator()(float* p) const
    {
        const float l = pixelLuminance(p, 3);
        for (int k = 0; k < 3; ++k)
            p[k] = clampFloat(kept * p[k] + pulled * l, 0.0f, 255.0f);
    }
    void operator()(uint8_t* p) const
    {
        const float l = pixelLuminance(p, 3);
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(clampFloat(kept * p[k] + pulled * l, 0.0f, 255.0f));
    }

    float kept;
    float pulled;
};

// (1 - |e - 1|)^0.4 for e < 1, else 1: how far darkening pulls the colours toward grey.
float exposureSaturationFactor(float e);

// The exposure shift of one strength: the power step, then for e < 1 the colour pull.
struct ExposureShift
{
    explicit ExposureShift(float e) : power(e), mixes(e < 1.0f), mix(exposureSaturationFactor(e)) {}

    ExposurePower power;
    bool mixes;
    SaturationMix mix;
};

// The 8-bit exposure shift of one strength as tables: every level's power step and,
// when it darkens, the colour pull's products of those levels (the luminance weights in
// double, the mix factor in single precision), the values exposureShiftByte computes.
struct ExposureShiftByteTable
{
    explicit ExposureShiftByteTable(float e);

    uint8_t level[256];
    bool mixes;
    double luminance[3][256]; // weight of the channel x level[v]
    float kept[256];          // f x level[v]
    float pulled;             // 1 - f
};

// Row forms over the `width` pixels of one row with `channels` samples each; only the
// colour samples change. The weighted forms take each pixel's strength as
// (amount - 1) x weight + 1, the weights being the mask's for the row.
void exposureShiftRowFloat(float* row, int width, int channels, const ExposureShift& shift);
void exposureShiftRowFloat(float* row, int width, int channels, float amount, const float* weights);
void exposureShiftRowByte(uint8_t* row, int width, int channels, const ExposureShiftByteTable& table);
void exposureShiftRowByte(uint8_t* row, int width, int channels, float amount, const float* weights);

// Tone steps on the colour channels; alpha is never touched.
void exposurePowerFloat(const FloatImage& image, float* pixel, float e);
void exposurePowerByte(const ByteImage& image, uint8_t* pixel, float e);
// The power step, then for e < 1 a pull toward grey by saturationMix with
// exposureSaturationFactor(e).
void exposureShiftFloat(const FloatImage& image, float* pixel, float e);
void exposureShiftByte(const ByteImage& image, uint8_t* pixel, float e);
// f * pixel + (1 - f) * luminance, clamped: 0 gives grey, 1 keeps the pixel.
void saturationMixFloat(const FloatImage& image, float* pixel, float f);
void saturationMixByte(const ByteImage& image, uint8_t* pixel, float f);
// The luminance through the curve's table, mixed by amount, colour kept.
void applyLuminanceCurveFloat(const FloatImage& image, float* pixel, const Curve& curve, float amount);
void applyLuminanceCurveByte(const ByteImage& image, uint8_t* pixel, const Curve& curve, float amount);
// Moves the pixel to the target luminance: channels scale toward black or move the same
// fraction of their distance toward white. Not clamped.
void setLuminanceFloat(const FloatImage& image, float* pixel, float target);
void setLuminanceByte(const ByteImage& image, uint8_t* pixel, float target);

// The same move for a kernel that has measured the pixel's luminance l (pixelLuminance)
// already: the direction and the fraction worked out once for the pixel's channels. A
// pixel at 0 or 255 (or no number) takes the target in every channel; bytes truncate
// and saturate (no number to 0), in single precision as the double form would.
struct LuminanceMove
{
    LuminanceMove(float l, float to)
        : flat(l == 0.0f || l == 255.0f || std::isnan(l)), raises(to > l), target(to),
          fraction(flat ? 0.0f : raises ? (to - l) / (255.0f - l) : (l - to) / l)
    {
    }
    float operator()(float p) const
    {
        if (flat)
            return target;
        return raises ? p + fraction * (255.0f - p) : p - fraction * p;
    }
    void apply(float* pixel, int colorChannels) const
    {
        for (int k = 0; k < colorChannels; ++k)
            pixel[k] = (*this)(pixel[k]);
    }
    void apply(uint8_t* pixel, int colorChannels) const
    {
        for (int k = 0; k < colorChannels; ++k)
            pixel[k] = static_cast<uint8_t>(clampFloat((*this)(pixel[k]), 0.0f, 255.0f));
    }

    bool flat;
    bool raises;
    float target;
    float fraction;
};

// Lays the colour, with its alpha on 0..255, over the pixel.
void alphaOverColorFloat(const FloatImage& image, float* pixel, const ColorRGBA& color);
void alphaOverColorByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color);

// A soft circular dab for the dead-pixel repair, painted one row per call.
struct StuckPixelDab
{
    ColorRGBA color;     // r, g, b are used; the opacity comes from the falloff
    int rowOffset = 0;   // image row = loop index + rowOffset
    int firstColumn = 0; // inclusive
    int lastColumn = 0;  // inclusive
    int centerX = 0;
    int centerY = 0;
    int mode = 0;          // 0 paint, 1 alpha only, 2 paint where alpha > 0
    int innerSquared = 0;  // full strength inside
    int outerSquared = 0;  // nothing beyond
    float strength = 255;  // on the alpha scale 0..255
};

void stuckPixelRowFloat(int row, const StuckPixelDab& dab, FloatImage& image);
void stuckPixelRowByte(int row, const StuckPixelDab& dab, ByteImage& image);

// Disc-blur sample at (x, y) with a one-pixel linear rim; writes min(channels, 3)
// samples clamped to 0..255. Radius 0 gives the pixel itself.
void discBlurPixelFloat(const FloatImage& image, int x, int y, float radius, float* out);
void discBlurPixelByte(const ByteImage& image, int x, int y, float radius, uint8_t* out);
// The same with the disc built in a list the caller keeps, for kernels that sample a
// disc of its own radius at every pixel of a row.
void discBlurPixelFloat(const FloatImage& image, int x, int y, float radius, float* out, GrowArray<float>& kernel);
void discBlurPixelByte(const ByteImage& image, int x, int y, float radius, uint8_t* out, GrowArray<float>& kernel);
// The normalised disc of those samples, (2 ceil(radius) + 1) cells square, into the
// list (emptied first); returns the side.
int discSampleKernel(float radius, GrowArray<float>& kernel);

// The byte image into an integer image: the target keeps its depth and takes the layout
// of the channel count (RGBA, grey or RGB). False when the target cannot be allocated.
bool byteImageToIntImage(const ByteImage& image, IntImage& target);
