/*
 * Colour arithmetic on single pixels and on rows, for float and 8-bit images, plus luminance
 * histograms, disc-blur samples and the copy of a byte image into an integer image. Many float and
 * byte entry points are thin wrappers over shared templates in the unnamed namespaces, so a change
 * to a template changes both forms. Exposure also has row forms: one strength becomes a record or
 * a 256-level table, and the weighted forms cut the row into runs of equal mask weight and give
 * each run its own strength. The only state that outlives a call is the per-thread distance table
 * behind discSampleKernel.
 */
#include "filters/engine/pixelops.h"

#include "filters/engine/blur.h"
#include "platform/parallel.h"
#include "utilities/curve.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

// Multiplying by this replaces a division by 255 but rounds differently; places that need 255 /
// 255 or similar quotients exact divide instead.
constexpr float kInv255 = 0.003921569f;

// Truncated and saturated in single precision (NaN to 0), which gives what the double
// form does for every float and vectorises.
inline uint8_t toByte(float v) { return static_cast<uint8_t>(clampFloat(v, 0.0f, 255.0f)); }

// Any index other than 0, 1 or 2 gives alpha, so colour loops must stop at three channels. A
// one-channel image meets only index 0, which makes red the value laid on grey pixels.
inline float colorChannel(const ColorRGBA& c, int k)
{
    switch (k) {
    case 0: return c.r;
    case 1: return c.g;
    case 2: return c.b;
    default: return c.a;
    }
}

// P = P (1 - x) + N x over the colour channels.
inline void mixInto(float* p, const float* n, int colorChannels, float x)
{
    // The cap of 3 keeps alpha out of the mix and stays within n, which holds three values.
    for (int k = 0; k < std::min(colorChannels, 3); ++k)
        p[k] = p[k] * (1.0f - x) + n[k] * x;
}

// The mixed value is truncated, not rounded: 10 mixed half and half with 21 is 15.5 and is stored
// as 15.
inline void mixInto(uint8_t* p, const float* n, int colorChannels, float x)
{
    for (int k = 0; k < std::min(colorChannels, 3); ++k)
        p[k] = toByte(static_cast<float>(p[k]) * (1.0f - x) + n[k] * x);
}

// Reads three samples without asking for a channel count, so the pixel must have at least three;
// the overload below is the one for images that may be grey.
template <typename Sample>
void loadRgb(const Sample* p, float* rgb)
{
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
}

// The pixel's colour; a grey image's one sample stands for all three, so nothing is
// read past the pixel.
template <typename Sample>
void loadRgb(const Sample* p, int channels, float* rgb)
{
    // A two-channel pixel also takes the grey path, and its second sample is ignored.
    if (channels >= 3)
        loadRgb(p, rgb);
    else
        rgb[0] = rgb[1] = rgb[2] = p[0];
}

template <typename Sample>
void luminanceHistogram(const ImageBuffer<Sample>& image, GrowArray<int>& histogram)
{
    // The list ends with 256 bins whatever it held before, and they are all zero when the image
    // has no buffer.
    histogram.clear();
    for (int i = 0; i < 256; ++i)
        histogram.append(0);
    if (!image.buffer)
        return;
    // Widened before multiplying, because a pixel count such as 65535 x 65535 does not fit an int.
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const float l = pixelLuminance(image.buffer + i * ch, image.channels);
        // The cast truncates toward zero, so -0.5 lands in bin 0 and 255.9 in bin 255. A luminance
        // that is no number fails both comparisons and never becomes an index.
        if (l > -1.0f && l < 256.0f)
            ++histogram[static_cast<int>(l)];
    }
}

// The six sectors of HSV without the hue wrap; out on 0..1.
void hsvSectors(float hue, float s, float v, float* out)
{
    // Written as a negated pair so that a saturation that is no number also ends as the grey of v;
    // a negative saturation goes on to the sector formulas.
    if (!(s > 0.0f || s < 0.0f)) {
        out[0] = out[1] = out[2] = v;
        return;
    }
    // Black is settled before the hue is used, so a hue that is no number cannot spread into the
    // output.
    if (v == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    // Sixty degrees make one sector. Hue 90 with s = v = 1 gives h of about 1.5, so i = 1, f =
    // 0.5, p = 0 and q = t = 0.5; row 1 of the table then picks q, v, p, which is (0.5, 1, 0).
    const float h = hue * 0.016666668f;
    const float i = std::floor(h);
    const float f = h - i;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    // Each channel's pick of v, q, p, t by sector, read from a table rather than
    // branched on: the sector follows the pixel's hue, which a branch would guess wrong.
    // Sectors outside 0..4 (and hues that are no number) take the last row.
    static constexpr unsigned char kPick[6][3] = {{0, 3, 2}, {1, 0, 2}, {2, 0, 3}, {2, 1, 0}, {3, 2, 0}, {0, 2, 1}};
    const float values[4] = {v, q, p, t};
    // Hue 360 is sector 6 and so takes the last row with f near 0, giving about (v, p, v) and not
    // red. Hues must therefore stay below 360 here, unlike in hslToRgb.
    const int sector = i >= 0.0f && i <= 4.0f ? static_cast<int>(i) : 5;
    out[0] = values[kPick[sector][0]];
    out[1] = values[kPick[sector][1]];
    out[2] = values[kPick[sector][2]];
}

// Takes samples on 0..255. Hue and saturation are set to 0 before the early returns, so black and
// grey pixels still leave all three outputs defined.
void rgbToHsl(const float* rgb, float& hue, float& saturation, float& lightness)
{
    const float r = rgb[0] * kInv255;
    const float g = rgb[1] * kInv255;
    const float b = rgb[2] * kInv255;
    const float mn = std::min(r, std::min(g, b));
    const float mx = std::max(r, std::max(g, b));
    lightness = (mn + mx) * 0.5f;
    hue = 0.0f;
    saturation = 0.0f;
    // The negated test also stops negative lightness and values that are no number, before any
    // division.
    if (!(lightness > 0.0f))
        return;
    const float d = mx - mn;
    // Equal channels have no hue, and d is the divisor of all the steps below.
    if (!(d > 0.0f))
        return;
    // The divisor is the largest spread possible at this lightness: mx + mn in the dark half, 2 -
    // mx - mn in the light half. For (255, 0, 0) the lightness is 0.5 and d is 1, so the
    // saturation is 1.
    saturation = lightness <= 0.5f ? static_cast<float>(static_cast<double>(d) / (static_cast<double>(mx) + mn))
                                   : static_cast<float>(static_cast<double>(d) / (2.0 - mx - mn));
    // Each value is a channel's distance below the maximum as a fraction of the spread: 0 for the
    // largest channel, 1 for the smallest.
    const float rr = (mx - r) / d;
    const float gg = (mx - g) / d;
    const float bb = (mx - b) / d;
    float h;
    // The largest channel and the smallest together choose the sextant. Pure red has g == mn and
    // bb = 1, so h is 6 and the hue 360; yellow has gg = 0, so h is 1 and the hue 60; blue reaches
    // 3 + gg = 4, hue 240. The equality tests hold exactly because mn and mx are copies of the
    // channels.
    if (r == mx)
        h = g == mn ? 5.0f + bb : 1.0f - gg;
    else if (g == mx)
        h = b == mn ? 1.0f + rr : 3.0f - bb;
    else
        h = r == mn ? 3.0f + gg : 5.0f - rr;
    hue = h * 60.0f;
}

// HSL to three channels on 0..255.
void hslToRgb(float hue, float s, float l, float* out)
{
    // v is the largest channel of the result and m below is the smallest, placed so that their
    // mean is the lightness.
    const float v = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    // Keeps v out of the division that forms k; black, and a v that is no number, give l in every
    // channel.
    if (!(v > 0.0f)) {
        out[0] = out[1] = out[2] = l * 255.0f;
        return;
    }
    const float m = 2.0f * l - v;
    const float h6 = hue * 0.016666668f;
    // Truncation toward zero: a hue just below 0 is still sextant 0. Far-off hues and
    // NaN take the grey of the last case without an out-of-range integer conversion.
    const int sextant = h6 > -1.0f && h6 < 7.0f ? static_cast<int>(h6) : -1;
    const float fraction = h6 - static_cast<float>(sextant);
    // k is the spread v - m times the position inside the sextant. mid1 climbs from m and mid2
    // falls from v. Hue 90 with s = 1 and l = 0.5 has v = 1, m = 0 and a fraction of about 0.5, so
    // sextant 1 gives about (127.5, 255, 0).
    const float k = v * ((v - m) / v) * fraction;
    const float mid1 = m + k;
    const float mid2 = v - k;
    float r, g, b;
    // Case 6 shares the formula of case 0 because rgbToHsl reports pure red as hue 360. With the
    // fraction then near 0, it comes back as red.
    switch (sextant) {
    case 0:
    case 6: r = v; g = mid1; b = m; break;
    case 1: r = mid2; g = v; b = m; break;
    case 2: r = m; g = v; b = mid1; break;
    case 3: r = m; g = mid2; b = v; break;
    case 4: r = mid1; g = m; b = v; break;
    case 5: r = v; g = m; b = mid2; break;
    default: r = g = b = l; break;
    }
    out[0] = r * 255.0f;
    out[1] = g * 255.0f;
    out[2] = b * 255.0f;
}

// These overloads let stuckPixelRow be written once: the image or sample type selects the float or
// the byte store.
inline void alphaOver(const FloatImage& image, float* p, const ColorRGBA& c) { alphaOverColorFloat(image, p, c); }
inline void alphaOver(const ByteImage& image, uint8_t* p, const ColorRGBA& c) { alphaOverColorByte(image, p, c); }
inline void storeSample(float& to, float v) { to = v; }
inline void storeSample(uint8_t& to, float v) { to = toByte(v); }

template <typename Image>
void stuckPixelRow(int row, const StuckPixelDab& dab, Image& image)
{
    // Rows off the image return without painting, so a dab may hang over the top or bottom edge
    // and the caller need not clip its loop.
    const int y = row + dab.rowOffset;
    if (y < 0 || y >= image.height || !image.buffer)
        return;
    // Clipping to the image's columns; a dab wholly to one side leaves first greater than last,
    // and the loop does not run.
    const int first = std::max(dab.firstColumn, 0);
    const int last = std::min(dab.lastColumn, image.width - 1);
    const bool hasAlpha = image.channels >= 4;
    const float inner = static_cast<float>(dab.innerSquared);
    const float outer = static_cast<float>(dab.outerSquared);
    const float dy = static_cast<float>(dab.centerY - y);
    // No ring between the two radii (a radius just above 1): nothing beyond the inner disc.
    const bool fades = outer > inner;
    auto* line = image.row(y);
    for (int i = first; i <= last; ++i) {
        auto* p = line + static_cast<std::size_t>(i) * image.channels;
        const float dx = static_cast<float>(dab.centerX - i);
        const float d2 = dy * dy + dx * dx;
        // The fade is linear in the squared distance, which saves a root per pixel. With inner 100
        // and outer 144, a pixel at d2 = 122 gets 1 - 22 / 44 = 0.5. Inside the inner disc the
        // value exceeds 1, but the code below takes the full strength there instead.
        const float falloff = fades ? std::max(0.0f, 1.0f - (d2 - inner) / (outer - inner)) : 0.0f;
        if (dab.mode == 1) {
            // Without this test, mode 1 would go on to rewrite the alpha of pixels beyond the
            // outer radius; images that lack alpha have nothing to write.
            if (!hasAlpha || d2 > outer)
                continue;
            // The inner disc replaces the old alpha outright, and the ring blends toward it:
            // strength 255, falloff 0.5 and an old alpha of 100 give 177.5, stored as 177 in a
            // byte image.
            storeSample(p[3], d2 <= inner ? dab.strength : falloff * dab.strength + (1.0f - falloff) * p[3]);
            continue;
        }
        // Images without alpha count as opaque for mode 2.
        if (dab.mode == 2 && hasAlpha && !(p[3] > 0))
            continue;
        // Beyond the outer radius the falloff is 0, hence the opacity too, and the alpha-over
        // routines return without touching the pixel.
        const float o = d2 <= inner ? dab.strength : falloff * dab.strength;
        alphaOver(image, p, ColorRGBA(dab.color.r, dab.color.g, dab.color.b, o));
    }
}

} // namespace

void luminanceHistogramFloat(const FloatImage& image, GrowArray<int>& histogram) { luminanceHistogram(image, histogram); }

void luminanceHistogramByte(const ByteImage& image, GrowArray<int>& histogram) { luminanceHistogram(image, histogram); }

void hsvToRgbFloat(float hue, float saturation, float value, float* out)
{
    // The sectors work on 0..1 and the scaling follows. Nothing is clamped, so a value above 1
    // gives samples above 255.
    hsvSectors(hue, saturation, value, out);
    for (int k = 0; k < 3; ++k)
        out[k] *= 255.0f;
}

void hsvToRgbByte(float hue, float saturation, float value, uint8_t* out)
{
    // Goes through the float form and truncates at the end: a value of 0.5 with no saturation
    // gives 127.5 and is stored as 127.
    float rgb[3];
    hsvToRgbFloat(hue, saturation, value, rgb);
    for (int k = 0; k < 3; ++k)
        out[k] = toByte(rgb[k]);
}

float rgbToHsvByte(const uint8_t* pixel, float& hue, float& saturation, float& value)
{
    float rgb[3];
    // No image is passed, so the pixel must have three samples; a one-channel pixel would be read
    // past its end.
    loadRgb(pixel, rgb);
    return rgbToHsv(rgb, hue, saturation, value);
}

void rgbToHslFloat(const float* pixel, float& hue, float& saturation, float& lightness)
{
    rgbToHsl(pixel, hue, saturation, lightness);
}

void rgbToHslByte(const uint8_t* pixel, float& hue, float& saturation, float& lightness)
{
    float rgb[3];
    loadRgb(pixel, rgb);
    rgbToHsl(rgb, hue, saturation, lightness);
}

void hslToRgbFloat(float hue, float saturation, float lightness, float* out) { hslToRgb(hue, saturation, lightness, out); }

void hslToRgbByte(float hue, float saturation, float lightness, uint8_t* out)
{
    float rgb[3];
    hslToRgb(hue, saturation, lightness, rgb);
    for (int k = 0; k < 3; ++k)
        out[k] = toByte(rgb[k]);
}

namespace {

// The float and 8-bit twins below differ only in their sample type.
template <typename Image, typename Sample>
void colorizeTowardColor(const Image& image, Sample* pixel, const HsvColor& color, float amount)
{
    // The pixel gives only its luminance, which the colour's value scales. The saturation is then
    // lowered by 1 - v, so bright pixels turn pale: with v = 0.5 and a colour saturation of 1, the
    // target has saturation 0.5.
    const float v = pixelLuminance(pixel, image.channels) * kInv255 * color.value;
    float n[3];
    hsvToRgb(n, color.hue, (1.0f - v) * color.saturation, v);
    mixInto(pixel, n, image.colorChannels, amount);
}

template <typename Image, typename Sample>
void colorBlend(const Image& image, Sample* pixel, const HsvColor& color, float amount)
{
    // Only vP, the pixel's value, is used below; hue and saturation come from the colour.
    float hP, sP, vP;
    float rgb[3];
    loadRgb(pixel, image.channels, rgb);
    rgbToHsv(rgb, hP, sP, vP);
    float n[3];
    if constexpr (std::is_same_v<Sample, float>) {
        hsvToRgbFloat(color.hue, color.saturation, vP * color.value, n);
    } else {
        // The byte form truncates the target to bytes before mixing, and mixInto truncates again
        // at the store. Mixing the float target directly would change some results by a level.
        uint8_t nb[3];
        hsvToRgbByte(color.hue, color.saturation, vP * color.value, nb);
        for (int k = 0; k < 3; ++k)
            n[k] = static_cast<float>(nb[k]);
    }
    mixInto(pixel, n, image.colorChannels, amount);
}

template <typename Image, typename Sample>
void hueBlend(const Image& image, Sample* pixel, const HsvColor& color, float amount)
{
    float hP, sP, vP;
    float rgb[3];
    loadRgb(pixel, image.channels, rgb);
    rgbToHsvUnchecked(rgb, hP, sP, vP);
    float n[3];
    hsvToRgb(n, color.hue, sP, vP);
    // The pixel keeps its own saturation and value. Scaling the weight by the colour's value and
    // saturation means that a black or grey colour, whose hue says nothing, has weight 0 and
    // leaves the pixel alone.
    mixInto(pixel, n, image.colorChannels, amount * color.value * color.saturation);
}

} // namespace

HsvColor::HsvColor(const ColorRGBA& color) : rgb(color)
{
    // Only r, g and b enter the conversion; the alpha survives in the rgb member.
    const float channels[3] = {color.r, color.g, color.b};
    rgbToHsvUnchecked(channels, hue, saturation, value);
}

void colorizeTowardColorFloat(const FloatImage& image, float* pixel, const HsvColor& color, float amount)
{
    colorizeTowardColor(image, pixel, color, amount);
}

void colorizeTowardColorByte(const ByteImage& image, uint8_t* pixel, const HsvColor& color, float amount)
{
    colorizeTowardColor(image, pixel, color, amount);
}

void colorBlendFloat(const FloatImage& image, float* pixel, const HsvColor& color, float amount)
{
    colorBlend(image, pixel, color, amount);
}

void colorBlendByte(const ByteImage& image, uint8_t* pixel, const HsvColor& color, float amount)
{
    colorBlend(image, pixel, color, amount);
}

void hueBlendFloat(const FloatImage& image, float* pixel, const HsvColor& color, float amount)
{
    hueBlend(image, pixel, color, amount);
}

void hueBlendByte(const ByteImage& image, uint8_t* pixel, const HsvColor& color, float amount)
{
    hueBlend(image, pixel, color, amount);
}

void colorizeTowardColorFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount)
{
    colorizeTowardColor(image, pixel, HsvColor(color), amount);
}

void colorizeTowardColorByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount)
{
    colorizeTowardColor(image, pixel, HsvColor(color), amount);
}

void colorBlendFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount)
{
    colorBlend(image, pixel, HsvColor(color), amount);
}

void colorBlendByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount)
{
    colorBlend(image, pixel, HsvColor(color), amount);
}

void hueBlendFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount)
{
    hueBlend(image, pixel, HsvColor(color), amount);
}

void hueBlendByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount)
{
    hueBlend(image, pixel, HsvColor(color), amount);
}

void overlayBlendFloat(const FloatImage& image, float* pixel, const ColorRGBA& color, float amount)
{
    // Stops at the colour channels, so alpha keeps its value and a grey pixel is blended with the
    // colour's red.
    for (int k = 0; k < image.colorChannels; ++k)
        pixel[k] = overlayBlendChannel(pixel[k], colorChannel(color, k), amount);
}

void overlayBlendByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color, float amount)
{
    for (int k = 0; k < image.colorChannels; ++k)
        pixel[k] = toByte(overlayBlendChannel(pixel[k], colorChannel(color, k), amount));
}

void screenBlendFloat(float* pixel, const ColorRGBA& color, float amount)
{
    // Writes three samples unconditionally, as do the three byte blends below; on a one-channel
    // image that would run into the neighbouring pixels.
    for (int k = 0; k < 3; ++k)
        pixel[k] = screenBlendChannel(pixel[k], colorChannel(color, k), amount);
}

void screenBlendByte(uint8_t* pixel, const ColorRGBA& color, float amount)
{
    for (int k = 0; k < 3; ++k)
        pixel[k] = saturateToByte(screenBlendChannelByte(pixel[k], colorChannel(color, k), amount));
}

void shiftByColorDeltaByte(uint8_t* pixel, const ColorRGBA& color, float amount)
{
    // Subtracting the mean leaves only the tint. Colour (200, 100, 0) has mean 100 and deviations
    // +100, 0 and -100, so at amount 0.5 a pixel of (50, 50, 50) becomes (100, 50, 0).
    const float mean = colorMean(color);
    for (int k = 0; k < 3; ++k)
        pixel[k] = toByte(colorDeltaChannel(pixel[k], colorChannel(color, k) - mean, amount));
}

void multiplyBlendByte(uint8_t* pixel, const ColorRGBA& color, float amount)
{
    for (int k = 0; k < 3; ++k)
        pixel[k] = toByte(multiplyBlendChannel(pixel[k], colorChannel(color, k), amount));
}

void exposurePowerFloat(const FloatImage& image, float* pixel, float e)
{
    const ExposurePower power(e);
    // Returning here leaves the pixel bit for bit as it was, unclamped. Otherwise e = 0.5 gives
    // exponent 2 and takes 127.5 to 63.75, while e = 1.5 uses the same exponent on the inverted
    // sample and gives 191.25.
    if (!power.changes())
        return;
    for (int k = 0; k < image.colorChannels; ++k)
        pixel[k] = power(pixel[k]);
}

void exposurePowerByte(const ByteImage& image, uint8_t* pixel, float e)
{
    const ExposurePower power(e);
    if (!power.changes())
        return;
    for (int k = 0; k < image.colorChannels; ++k)
        pixel[k] = power(pixel[k]);
}

float exposureSaturationFactor(float e)
{
    // For e between 0 and 1 this is e to the power 0.4: 0.5 gives about 0.758 and 0 gives 0, full
    // grey. Below 0 the base is negative and the result is no number, so strengths must not be
    // negative.
    return e >= 1.0f ? 1.0f : std::pow(1.0f - std::fabs(e - 1.0f), 0.4f);
}

void exposureShiftFloat(const FloatImage& image, float* pixel, float e)
{
    // The power step must come first: the mix measures the luminance of the already darkened
    // pixel.
    exposurePowerFloat(image, pixel, e);
    if (e < 1.0f)
        saturationMixFloat(image, pixel, exposureSaturationFactor(e));
}

void exposureShiftByte(const ByteImage& image, uint8_t* pixel, float e)
{
    exposurePowerByte(image, pixel, e);
    if (e < 1.0f)
        saturationMixByte(image, pixel, exposureSaturationFactor(e));
}

// A one-channel pixel is its own luminance: the mix leaves it exactly as it is.
void saturationMixFloat(const FloatImage& image, float* pixel, float f)
{
    if (image.colorChannels == 3)
        SaturationMix{f}(pixel);
}

void saturationMixByte(const ByteImage& image, uint8_t* pixel, float f)
{
    if (image.colorChannels == 3)
        SaturationMix{f}(pixel);
}

ExposureShiftByteTable::ExposureShiftByteTable(float e) : mixes(e < 1.0f)
{
    const ExposurePower power(e);
    // From e = 1 up the factor is 1, so pulled is 0 and kept equals the level. When e is no number
    // these entries are too, but mixes is then false and the row form reads only level.
    const SaturationMix mix(exposureSaturationFactor(e));
    pulled = mix.pulled;
    for (int v = 0; v < 256; ++v) {
        // The products below are taken from l, the level after the power step, but indexed by the
        // original byte v, so one lookup does both steps.
        const uint8_t l = power.changes() ? power(static_cast<uint8_t>(v)) : static_cast<uint8_t>(v);
        level[v] = l;
        luminance[0][v] = 0.299 * l;
        luminance[1][v] = 0.587 * l;
        luminance[2][v] = 0.114 * l;
        kept[v] = mix.kept * l;
    }
}

namespace {

// Also the size of the stack buffers, so no run may be longer. Being a multiple of 3, it holds
// exactly 128 pixels of three colours.
constexpr int kPowerRun = 384;

// Masked rows: a run of pixels of one weight shares one strength. Runs this long are
// worth a table of all 256 levels for an 8-bit row.
constexpr int kTableRun = 128;

inline int weightRunEnd(const float* weights, int x, int width)
{
    // Starts at x + 1, so each run has at least one pixel and the callers' loops always advance.
    // Weights are compared exactly, and one that is no number differs even from itself and forms a
    // run of one.
    int end = x + 1;
    while (end < width && weights[end] == weights[x])
        ++end;
    return end;
}

inline float strengthOf(float amount, float weight)
{
    // Moves the strength from neutral toward amount: 0.6 at weight 0.5 gives 0.8, and weight 0
    // gives 1, which changes nothing.
    return (amount - 1.0f) * weight + 1.0f;
}

} // namespace

// The power step in three passes over a run of samples: the bases (clamped, over 255),
// the powers alone, then the curve's ends; the first and last vectorise, and nothing
// waits on a power but its own sample.
static void exposurePowerRun(float* samples, int n, const ExposurePower& power)
{
    // n must not exceed kPowerRun. The arithmetic is that of ExposurePower's float operator split
    // into loops, and has to stay in step with it for the row and pixel forms to agree.
    float q[kPowerRun];
    if (power.brightens) {
        for (int i = 0; i < n; ++i)
            q[i] = clampFloat(255.0f - samples[i], 0.0f, 255.0f) / 255.0f;
    } else {
        for (int i = 0; i < n; ++i)
            q[i] = clampFloat(samples[i], 0.0f, 255.0f) / 255.0f;
    }
    for (int i = 0; i < n; ++i)
        q[i] = std::pow(q[i], power.exponent);
    if (power.brightens) {
        for (int i = 0; i < n; ++i)
            samples[i] = 255.0f - 255.0f * q[i];
    } else {
        for (int i = 0; i < n; ++i)
            samples[i] = 255.0f * q[i];
    }
}

void exposureShiftRowFloat(float* row, int width, int channels, const ExposureShift& shift)
{
    const int colorChannels = std::min(channels, 3);
    if (!shift.power.changes())
        return;
    // With three channels or fewer there is no alpha to step over, so samples can be processed
    // without regard to pixel borders.
    if (channels == colorChannels) {
        // Every sample is a colour: the row is one run.
        const int n = width * channels;
        for (int i = 0; i < n; i += kPowerRun)
            exposurePowerRun(row + i, std::min(kPowerRun, n - i), shift.power);
    } else {
        // The colour samples of a run of pixels gathered, powered and put back.
        float run[kPowerRun];
        const int pixels = kPowerRun / 3;
        // Here channels exceeds 3, so alpha has to be left out: the colours are packed into run
        // and written back to the same places, and the other samples are never read or written.
        for (int x0 = 0; x0 < width; x0 += pixels) {
            const int n = std::min(pixels, width - x0);
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < colorChannels; ++k)
                    run[x * colorChannels + k] = row[(x0 + x) * channels + k];
            exposurePowerRun(run, n * colorChannels, shift.power);
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < colorChannels; ++k)
                    row[(x0 + x) * channels + k] = run[x * colorChannels + k];
        }
    }
    // Runs only after the whole row is powered, since each pixel's luminance needs all three of
    // its finished channels.
    if (shift.mixes && colorChannels == 3)
        for (int x = 0; x < width; ++x)
            shift.mix(row + x * channels);
}

void exposureShiftRowFloat(float* row, int width, int channels, float amount, const float* weights)
{
    for (int x = 0; x < width;) {
        const int end = weightRunEnd(weights, x, width);
        // Each run goes to the unweighted form with its own strength; for weight 0 that form
        // returns at once.
        exposureShiftRowFloat(row + static_cast<std::size_t>(x) * channels, end - x, channels,
                              ExposureShift(strengthOf(amount, weights[x])));
        x = end;
    }
}

void exposureShiftRowByte(uint8_t* row, int width, int channels, const ExposureShiftByteTable& t)
{
    const int colorChannels = std::min(channels, 3);
    // Without the colour pull each sample depends on itself alone, so one lookup finishes it. This
    // path also serves images of fewer than three channels, which have no colour to pull.
    if (!t.mixes || colorChannels < 3) {
        for (int x = 0; x < width; ++x, row += channels)
            for (int k = 0; k < colorChannels; ++k)
                row[k] = t.level[row[k]];
        return;
    }
    for (int x = 0; x < width; ++x, row += channels) {
        // All three bytes are read before any is written, because each output needs the luminance
        // of the whole pixel.
        const uint8_t v0 = row[0], v1 = row[1], v2 = row[2];
        const float l = static_cast<float>(t.luminance[0][v0] + t.luminance[1][v1] + t.luminance[2][v2]);
        // At e = 0.5 the pixel (200, 100, 0) has levels 156, 39 and 0 and a luminance of about
        // 69.5. With pulled at about 0.242 the pull is 16.8, and adding 0.758 of each level gives
        // (135, 46, 16) after truncation.
        const float pull = t.pulled * l;
        row[0] = static_cast<uint8_t>(clampFloat(t.kept[v0] + pull, 0.0f, 255.0f));
        row[1] = static_cast<uint8_t>(clampFloat(t.kept[v1] + pull, 0.0f, 255.0f));
        row[2] = static_cast<uint8_t>(clampFloat(t.kept[v2] + pull, 0.0f, 255.0f));
    }
}

void exposureShiftRowByte(uint8_t* row, int width, int channels, float amount, const float* weights)
{
    const int colorChannels = std::min(channels, 3);
    for (int x = 0; x < width;) {
        const int end = weightRunEnd(weights, x, width);
        const float e = strengthOf(amount, weights[x]);
        uint8_t* p = row + static_cast<std::size_t>(x) * channels;
        if (!ExposurePower(e).changes()) {
            // Weight 0: the pixels stay.
        } else if (end - x >= kTableRun) {
            // A table costs 256 powers, while 128 three-colour pixels cost 384, so only long runs
            // repay building one. Both branches must give the same bytes, or mask borders would
            // show.
            exposureShiftRowByte(p, end - x, channels, ExposureShiftByteTable(e));
        } else {
            const ExposureShift shift(e);
            for (int i = x; i < end; ++i, p += channels) {
                for (int k = 0; k < colorChannels; ++k)
                    p[k] = shift.power(p[k]);
                if (shift.mixes && colorChannels == 3)
                    shift.mix(p);
            }
        }
        // x moves on for every branch, and p is worked out afresh from it, so a skipped run needs
        // no bookkeeping.
        x = end;
    }
}

namespace {

template <typename Image, typename Sample>
void applyLuminanceCurve(const Image& image, Sample* pixel, const Curve& curve, float amount)
{
    const float l = pixelLuminance(pixel, image.channels);
    // The curve is read on 0..1, while luminance and target are on 0..255.
    const float c = curve.lookup(l * kInv255);
    // The target lies between l and the curve's answer. With l = 100, a curve result of 150 and
    // amount 0.5 it is 125; the move then covers 25 / 155 of each channel's distance to white,
    // taking a channel of 200 to about 208.9.
    LuminanceMove(l, 255.0f * c * amount + (1.0f - amount) * l).apply(pixel, image.colorChannels);
}

} // namespace

void applyLuminanceCurveFloat(const FloatImage& image, float* pixel, const Curve& curve, float amount)
{
    applyLuminanceCurve(image, pixel, curve, amount);
}

void applyLuminanceCurveByte(const ByteImage& image, uint8_t* pixel, const Curve& curve, float amount)
{
    applyLuminanceCurve(image, pixel, curve, amount);
}

void setLuminanceFloat(const FloatImage& image, float* pixel, float target)
{
    // Moving a luminance of 100 to 50 has fraction 0.5 and halves every colour channel, so their
    // ratios hold; alpha is outside colorChannels and stays.
    LuminanceMove(pixelLuminance(pixel, image.channels), target).apply(pixel, image.colorChannels);
}

void setLuminanceByte(const ByteImage& image, uint8_t* pixel, float target)
{
    LuminanceMove(pixelLuminance(pixel, image.channels), target).apply(pixel, image.colorChannels);
}

// A transparent colour leaves the pixel as it is: (pa P) / pa is not always P again in
// floating point, and the 8-bit twin would lose a level on some translucent pixels.
void alphaOverColorFloat(const FloatImage& image, float* pixel, const ColorRGBA& color)
{
    const float a = color.a / 255.0f;
    if (a == 0.0f)
        return;
    if (image.channels == 4) {
        const float pa = pixel[3] / 255.0f;
        // The coverage of both layers together: two half-opaque layers give 0.75. The colours are
        // weighted by their share and divided by it, so 100 under 200 becomes 125 / 0.75, about
        // 166.7.
        const float total = pa * (1.0f - a) + a;
        if (total == 0.0f)
            return;
        for (int k = 0; k < 3; ++k)
            pixel[k] = (pa * pixel[k] * (1.0f - a) + a * colorChannel(color, k)) / total;
        pixel[3] = total * 255.0f;
        return;
    }
    // Images without a fourth channel count as opaque, so this is a plain mix.
    for (int k = 0; k < image.channels; ++k)
        pixel[k] = (1.0f - a) * pixel[k] + a * colorChannel(color, k);
}

void alphaOverColorByte(const ByteImage& image, uint8_t* pixel, const ColorRGBA& color)
{
    const float a = color.a / 255.0f;
    if (a == 0.0f)
        return;
    if (image.channels == 4) {
        const float pa = pixel[3] / 255.0f;
        const float total = pa * (1.0f - a) + a;
        if (total == 0.0f)
            return;
        // The reciprocal is taken once and multiplied in, where the float form divides, so the two
        // can differ in the last bits before truncation.
        const float inverse = 1.0f / total;
        for (int k = 0; k < 3; ++k)
            pixel[k] = toByte((pa * pixel[k] * (1.0f - a) + a * colorChannel(color, k)) * inverse);
        pixel[3] = toByte(total * 255.0f);
        return;
    }
    for (int k = 0; k < image.channels; ++k)
        pixel[k] = toByte((1.0f - a) * pixel[k] + a * colorChannel(color, k));
}

void stuckPixelRowFloat(int row, const StuckPixelDab& dab, FloatImage& image) { stuckPixelRow(row, dab, image); }

void stuckPixelRowByte(int row, const StuckPixelDab& dab, ByteImage& image) { stuckPixelRow(row, dab, image); }

namespace {

// sqrt(dx^2 + dy^2) for 0 <= dx, dy < side, one row of dx per dy; kept per thread and
// grown when a larger disc asks, so the discs of a row of pixels take no root.
const float* discDistances(int side, int& stride)
{
    // The returned pointer is good only until this thread asks for a larger disc, since resize may
    // move the storage.
    thread_local std::vector<float> table;
    thread_local int tableSide = 0;
    if (side > tableSide) {
        // The row length changes with the side, so the whole table is refilled rather than
        // extended.
        table.resize(static_cast<std::size_t>(side) * side);
        for (int dy = 0; dy < side; ++dy)
            for (int dx = 0; dx < side; ++dx) {
                const float fx = static_cast<float>(dx);
                const float fy = static_cast<float>(dy);
                table[static_cast<std::size_t>(dy) * side + dx] = std::sqrt(fx * fx + fy * fy);
            }
        // Set only after the table is filled, so that an allocation that throws leaves the old
        // side matching the old contents.
        tableSide = side;
    }
    // The caller must step by this and not by its own side: after a disc of side 11, a request for
    // side 4 still walks rows of 11.
    stride = tableSide;
    return table.data();
}

} // namespace

int discSampleKernel(float r, GrowArray<float>& kernel)
{
    // A radius that is no number or absurdly large must not size the allocation.
    r = clampFloat(r, 0.0f, 1024.0f);
    // Radius 1.5 gives big = 2 and 5 x 5 cells. At the limit of 1024 the side is 2049 and the
    // 4198401 cells still fit an int.
    const int big = static_cast<int>(std::ceil(r));
    const int n = 2 * big + 1;
    const int cells = n * n;
    while (kernel.capacity < cells)
        kernel.grow();
    // The count is set directly without initialising the cells; the loops below write every one of
    // them before it is read.
    kernel.count = cells;
    const float r1 = r + 1.0f;
    const float inner = r1 - 1.0f;
    int stride = 0;
    const float* distances = discDistances(big + 1, stride);
    // Full weight inside the radius, then a linear fall to 0 one pixel further out. For r = 1.5 a
    // cell at distance 1 weighs 1 and one at distance 2 weighs 0.5. At radius 0 the single cell
    // has d = 0 and weight 1, which returns the pixel itself.
    const auto weight = [&](float d) { return selectFloat(d < inner, 1.0f, selectFloat(d < r1, r1 - d, 0.0f)); };
    for (int j = 0; j < n; ++j) {
        float* row = kernel.items + j * n;
        // The table covers one quadrant, so rows above and below the centre share an entry through
        // abs, and the cells left of the centre read it backwards.
        const float* from = distances + static_cast<std::size_t>(std::abs(j - big)) * stride;
        for (int i = 0; i < big; ++i)
            row[i] = weight(from[big - i]);
        for (int i = big; i < n; ++i)
            row[i] = weight(from[i - big]);
    }
    // Eight running sums over the cells, so that the additions overlap.
    float sums[8] = {};
    int i = 0;
    for (; i + 8 <= cells; i += 8)
        for (int k = 0; k < 8; ++k)
            sums[k] += kernel.items[i + k];
    // The side is odd, and an odd square is one more than a multiple of 8 (9, 25, 49), so this
    // adds the single last cell.
    for (; i < cells; ++i)
        sums[0] += kernel.items[i];
    const float sum = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    // The centre cell always weighs 1, so the sum cannot be 0. Afterwards the cells add up to 1,
    // within rounding, and flat areas keep their level.
    for (int k = 0; k < cells; ++k)
        kernel.items[k] = kernel.items[k] / sum;
    return n;
}

void discBlurPixelFloat(const FloatImage& image, int x, int y, float radius, float* out, GrowArray<float>& kernel)
{
    const int n = discSampleKernel(radius, kernel);
    convolvePixelFloat(image, x, y, kernel.items, n, n, out);
    // out needs room for colorChannels samples.
    for (int k = 0; k < image.colorChannels; ++k)
        out[k] = clampFloat(out[k], 0.0f, 255.0f);
}

void discBlurPixelByte(const ByteImage& image, int x, int y, float radius, uint8_t* out, GrowArray<float>& kernel)
{
    const int n = discSampleKernel(radius, kernel);
    convolvePixelByte(image, x, y, kernel.items, n, n, out);
}

void discBlurPixelFloat(const FloatImage& image, int x, int y, float radius, float* out)
{
    // A fresh list, and so an allocation, on each call; loops over many pixels should keep one
    // list and use the overload above.
    GrowArray<float> kernel;
    discBlurPixelFloat(image, x, y, radius, out, kernel);
}

void discBlurPixelByte(const ByteImage& image, int x, int y, float radius, uint8_t* out)
{
    GrowArray<float> kernel;
    discBlurPixelByte(image, x, y, radius, out, kernel);
}

namespace {

// Every byte's target sample: trunc(byte x (1 / 255) x 255 or x 65535), the product by
// 1/255 in single precision and the scaling in double.
template <typename Level>
void bytesToLevels(const ByteImage& image, IntImage& target)
{
    // Level must match the target's depth, because the data pointer is cast to it.
    const double top = sizeof(Level) == 2 ? 65535.0 : 255.0;
    Level table[256];
    for (int v = 0; v < 256; ++v) {
        // A byte of 128 becomes about 0.50196, then 128 at 8 bits or 32896 at 16. The table limits
        // this arithmetic to 256 evaluations for the whole image.
        const double scaled = static_cast<double>(v * kInv255) * top;
        table[v] = static_cast<Level>(sizeof(Level) == 2 ? saturateToWord(scaled) : saturateToByte(scaled));
    }
    // Target samples the image lacks are those of (0, 0, 0, 1).
    const Level missing[4] = {table[0], table[0], table[0], static_cast<Level>(top)};
    Level* data = static_cast<Level*>(target.data);
    const std::size_t sc = static_cast<std::size_t>(image.channels);
    const std::size_t tc = static_cast<std::size_t>(target.channels);
    // Stops reads at the source's own channels. A two-channel image goes into an RGB target, for
    // instance, and its third sample comes from missing.
    const std::size_t copied = std::min<std::size_t>(sc, 4);
    const std::size_t width = static_cast<std::size_t>(image.width);
    // Each row writes its own span of the target and the tables are only read, so the rows need no
    // lock.
    parallelFor(0, image.height, [&](int y) {
        const uint8_t* in = image.row(y);
        Level* out = data + static_cast<std::size_t>(y) * width * tc;
        for (std::size_t x = 0; x < width; ++x, in += sc, out += tc)
            for (std::size_t k = 0; k < tc; ++k)
                out[k] = k < copied ? table[in[k]] : missing[k];
    });
}

} // namespace

bool byteImageToIntImage(const ByteImage& image, IntImage& target)
{
    // Any channel count other than 1 or 4 maps to RGB.
    const int layout = image.channels == 4 ? IntImage::RGBA : image.channels == 1 ? IntImage::Grey : IntImage::RGB;
    if (!target.resize(image.width, image.height, layout))
        return false;
    // An image without a buffer still counts as success: the target has its new size, but no
    // pixels are written here.
    if (!image.buffer || !target.data)
        return true;
    if (target.depth == IntImage::Depth16)
        bytesToLevels<uint16_t>(image, target);
    else
        bytesToLevels<uint8_t>(image, target);
    return true;
}
