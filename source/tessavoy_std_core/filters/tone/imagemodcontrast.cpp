/*
 * Changes contrast by turning an Amount into an exponent and applying a power curve on either side
 * of a pivot. The filters differ in what goes through the curve: each channel, the luminance, the
 * HSV value or the HSL lightness. Unmasked per-channel work on bytes uses a table; the rest goes
 * through forPixelExponents, which derives the exponent from each pixel's mask weight. The
 * combined filter builds a temporary contrast, runs it and then corrects the saturation of the
 * result. An Amount of exactly 1 returns before any pixel is touched.
 */
#include "filters/tone/imagemodcontrast.h"

#include "filters/engine/pixelops.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/tonerows.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

const char* const kContrastFixedDescription = "Adjust contrast between the light and dark regions of your image.";
const char* const kContrastOriginDescription =
    "Adjust contrast. The Contrast Origin slider determines the brightness value from which the contrast emanates.";

ImageModVariable* addCenter(ImageMod& filter, float center, const char* label, int tickDivisions)
{
    // The constructors add the Amount first, so this lands at index 1, where the render methods
    // and setVersion look for it. The variable is named Center in each filter; only its label and
    // tick divisions differ.
    ImageModVariable* v =
        filter.addVariable(ImageModVariable(GrowString("Center")).setFloat(center, 0.0f, 255.0f, true, true));
    v->setLabel(GrowString(label));
    v->floatData()->tickDivisions = tickDivisions;
    return v;
}

// The animators shared by the contrast filters with a Center slider.
void addAmountAndCenterAnimators(ImageMod& filter, const char* amountKeys)
{
    tone::addFloatAnimatorSeconds(filter, filter.variableAt(0), amountKeys, 3.0);
    tone::addFloatAnimatorSeconds(filter, filter.variableAt(1), "90 165 90", 4.513);
}

// The exponent of an effective amount e: e below 1, else 1 / (2 - e), which is
// infinite at 2.
inline float pivotExponent(float e)
{
    // Both branches meet at 1, so the strength has no jump there. An amount of 0.5 stays 0.5 and
    // flattens, 1.5 becomes 1 / 0.5 = 2 and steepens, and 1.9 already becomes 10.
    return e < 1.0f ? e : 1.0f / (2.0f - e);
}

inline float nonNegative(float x)
{
    // The comparison is false for NaN as well, so NaN also comes out as 0.
    return x > 0.0f ? x : 0.0f;
}

// The power curve on each side of the pivot c, on the scale 0..top. A float sample
// beyond an end (float images are not clamped) counts as that end, so the power never
// gets a negative base.
struct PivotCurve
{
    PivotCurve(float pivot, float scaleTop) : c(pivot), top(scaleTop), above(scaleTop - pivot) {}

    // A value at the pivot (or no number) is not written.
    bool moves(float b) const { return b > c || b < c; }
    float operator()(float b, float p) const
    {
        // Each side is scaled to 0..1 by its distance from the pivot, so the pivot and both ends
        // stay fixed while the values between them move. With c = 90, top = 255 and p = 2, b =
        // 172.5 gives 255 - 165 * 0.5^2 = 213.75 and b = 45 gives 90 * 0.5^2 = 22.5. An exponent
        // of 0 makes each power 1, so both sides collapse onto the pivot; an infinite one sends
        // them to the ends.
        if (b > c)
            return top - above * std::pow(nonNegative((top - b) / above), p);
        return c * std::pow(nonNegative(b / c), p);
    }

    float c;
    float top;
    float above;
};

// Runs op(pixel, exponent) over every pixel in parallel rows, the exponent from the
// Amount moved toward 1 by each pixel's mask weight. The exponent 1 is the identity,
// so a pixel of weight 0 is left exactly as it was.
template <typename Image, typename PixelOp>
void forPixelExponents(Image& image, const FilterRenderContext* ctx, float amount, const PixelOp& op)
{
    const std::size_t step = static_cast<std::size_t>(image.channels);
    const int width = image.width;
    const float plain = pivotExponent(amount);
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        if (!weights) {
            for (int x = 0; x < width; ++x, p += step)
                op(p, plain);
            return;
        }
        for (int x = 0; x < width; ++x, p += step) {
            // The weight scales the Amount's distance from 1, not the finished pixel, so a
            // half-masked pixel gets a gentler curve and not a blend of two results. Amount 1.5 at
            // weight 0.5 becomes 1.25, which gives the exponent 1 / 0.75 = 1.333.
            const float exponent = pivotExponent((amount - 1.0f) * weights[x] + 1.0f);
            if (exponent != 1.0f)
                op(p, exponent);
        }
    });
}

// Every colour channel through the pivot curve on its own.
template <typename Image>
void contrastChannels(Image& image, const FilterRenderContext* ctx, float amount, float pivot)
{
    const PivotCurve curve(pivot, 255.0f);
    const int colorChannels = image.colorChannels;
    if constexpr (std::is_same_v<Image, ByteImage>) {
        // Unmasked, a byte's result depends on the byte alone.
        if (!contextMask(ctx)) {
            const float p = pivotExponent(amount);
            uint8_t levels[256];
            for (int v = 0; v < 256; ++v) {
                // The entry starts as its own value, so the one that equals the pivot, which
                // moves() rejects, still maps to itself.
                levels[v] = static_cast<uint8_t>(v);
                if (curve.moves(static_cast<float>(v)))
                    filterrows::store(levels[v], curve(static_cast<float>(v), p));
            }
            const std::size_t step = static_cast<std::size_t>(image.channels);
            const int width = image.width;
            filterrows::forEachRow(image, nullptr, [&](int y, const float*) {
                uint8_t* px = image.row(y);
                for (int x = 0; x < width; ++x, px += step)
                    for (int k = 0; k < colorChannels; ++k)
                        px[k] = levels[px[k]];
            });
            return;
        }
    }
    // Float images always come here, and byte images only under a mask, where one table cannot
    // serve because the exponent differs between pixels.
    forPixelExponents(image, ctx, amount, [&](auto* px, float p) {
        for (int k = 0; k < colorChannels; ++k) {
            const float b = static_cast<float>(px[k]);
            if (curve.moves(b))
                filterrows::store(px[k], curve(b, p));
        }
    });
}

// The luminance through the curve, the colour kept.
template <typename Image, typename Sample>
inline void contrastLuminance(const Image& image, Sample* p, const PivotCurve& curve, float exponent)
{
    const float l = pixelLuminance(p, image.channels);
    if (curve.moves(l))
        LuminanceMove(l, curve(l, exponent)).apply(p, image.colorChannels);
}

// These overloads let the compiler pick the float or byte conversion from the sample type, so
// contrastLightness can be written once for both kinds of image.
inline void toHsl(const float* rgb, float& h, float& s, float& l)
{
    rgbToHslFloat(rgb, h, s, l);
}
inline void toHsl(const uint8_t* rgb, float& h, float& s, float& l)
{
    rgbToHslByte(rgb, h, s, l);
}
inline void fromHsl(float h, float s, float l, float* out)
{
    hslToRgbFloat(h, s, l, out);
}
inline void fromHsl(float h, float s, float l, uint8_t* out)
{
    hslToRgbByte(h, s, l, out);
}

// The HSV value (0..1) through the curve, hue and saturation kept.
template <typename Sample>
inline void contrastValue(int channels, Sample* p, const PivotCurve& curve, float exponent)
{
    Sample rgb[3];
    filterrows::loadRgb(p, channels, rgb);
    float h, s, v;
    tone::toHsv(rgb, h, s, v);
    // Returning before the store leaves the pixel's samples as they were; writing them back would
    // put an unchanged colour through the HSV conversion and its rounding. contrastLightness does
    // the same for HSL.
    if (!curve.moves(v))
        return;
    tone::fromHsv(h, s, curve(v, exponent), rgb);
    filterrows::storeRgb(p, channels, rgb);
}

// The HSL lightness (0..1) through the curve, hue and saturation kept.
template <typename Sample>
inline void contrastLightness(int channels, Sample* p, const PivotCurve& curve, float exponent)
{
    Sample rgb[3];
    filterrows::loadRgb(p, channels, rgb);
    float h, s, l;
    toHsl(rgb, h, s, l);
    if (!curve.moves(l))
        return;
    fromHsl(h, s, curve(l, exponent), rgb);
    filterrows::storeRgb(p, channels, rgb);
}

template <typename Image>
void advancedContrast(Image& image, const FilterRenderContext* ctx, float amount, float center, int method)
{
    const int channels = image.channels;
    // HSV value and HSL lightness lie on 0..1, so the pivot is scaled to match: Center 90 becomes
    // about 0.353. The RGB and luminance methods stay on 0..255 and take Center as it is.
    const PivotCurve unitCurve(center * filterrows::kInv255, 1.0f);
    switch (method) {
    case kContrastRGB:
        contrastChannels(image, ctx, amount, center);
        return;
    case kContrastLuminance: {
        const PivotCurve curve(center, 255.0f);
        forPixelExponents(image, ctx, amount, [&](auto* p, float e) { contrastLuminance(image, p, curve, e); });
        return;
    }
    case kContrastValue:
        forPixelExponents(image, ctx, amount, [&](auto* p, float e) { contrastValue(channels, p, unitCurve, e); });
        return;
    case kContrastLightness:
        forPixelExponents(image, ctx, amount, [&](auto* p, float e) { contrastLightness(channels, p, unitCurve, e); });
        return;
    default:
        return; // no such method: the image stays
    }
}

// A contrast around Center, then the saturation that makes up for it, both under the
// context's mask.
template <typename Image>
void contrastThenSaturation(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float amount = filter.floatAt(0);
    if (amount == 1.0f)
        return;
    // Version 1 makes the temporary filter pivot at the Center passed in; from version 2 on it
    // would ignore that value and use 90.
    ImageModContrast contrast(amount, filter.floatAt(1), 1);
    tone::process(contrast, image, ctx);
    // Saturation moves against contrast by 0.44 of the Amount's distance from 1: Amount 1.5 gives
    // 0.78, Amount 0.5 gives 1.22, and the ends 2 and 0 give 0.56 and 1.44.
    const float saturation = static_cast<float>(1.0 - (static_cast<double>(amount) - 1.0) * 0.44);
    // Rounding to float can still land on 1 when the Amount is a hair below it, and the second
    // pass would then have nothing to do.
    if (saturation == 1.0f)
        return;
    const int width = image.width;
    const int channels = image.channels;
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        if constexpr (std::is_same_v<Image, FloatImage>)
            ImageModSaturation::processFloatRow(image, 1, weights, saturation, width, channels, y);
        else
            ImageModSaturation::processByteRow(image, 1, weights, saturation, width, channels, y);
    });
}

} // namespace

ImageModContrast::ImageModContrast(float amount, float center, int version)
    : ImageMod(GrowString("Contrast"), GrowString("Contrast"))
{
    tone::addAmount(*this, amount, 2.0f);
    addCenter(*this, center, "Contrast Origin", 8);
    addAmountAndCenterAnimators(*this, "1.7 .5 1.7");
    // Has to come after addCenter, because setVersion changes the variable at index 1. Called from
    // a constructor, it runs this class's version even when a subclass overrides it.
    setVersion(version);
}

void ImageModContrast::setVersion(int v)
{
    version = v;
    variableAt(1)->shownInPanel = v != 2;
    setDescription(GrowString(v == 2 ? kContrastFixedDescription : kContrastOriginDescription));
}

ImageMod* ImageModContrast::clone() const
{
    // Amount and Center start at these defaults, but the version is carried over because it
    // decides the pivot: a version 1 filter copied as version 2 would stop following its Center.
    auto* copy = new ImageModContrast(1.0f, 90.0f, 2);
    copy->setVersion(version);
    return copy;
}

void ImageModContrast::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    contrastChannels(image, ctx, amount, version >= 2 ? 90.0f : floatAt(1));
}

void ImageModContrast::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    contrastChannels(image, ctx, amount, version >= 2 ? 90.0f : floatAt(1));
}

ImageModAdvancedContrast::ImageModAdvancedContrast()
    : ImageMod(GrowString("Advanced Contrast"), GrowString("Advanced Contrast"))
{
    tone::addAmount(*this, 1.0f, 2.0f);
    addCenter(*this, 90.0f, "Contrast Origin", 8);
    // The chosen index is passed to advancedContrast as the method, so the names must keep the
    // order of AdvancedContrastMethod.
    const GrowArray<GrowString> methods{GrowString("RGB"), GrowString("Luminance"), GrowString("Value"),
                                        GrowString("Lightness")};
    ImageModVariable* method = addVariable(ImageModVariable(GrowString("Method")).setChoice(methods, 0));
    addAmountAndCenterAnimators(*this, "1.6 .7 1.6");
    addFloatAnimatorValues(method, methods, static_cast<float>(methods.count) * 3.0f);
    setDescription(GrowString("Adjust contrast based on different brightness algorithms. The Contrast Origin slider "
                              "determines the brightness value from which the contrast emanates."));
}

ImageMod* ImageModAdvancedContrast::clone() const
{
    return new ImageModAdvancedContrast();
}

void ImageModAdvancedContrast::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    advancedContrast(image, ctx, amount, floatAt(1), choiceAt(2));
}

void ImageModAdvancedContrast::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    advancedContrast(image, ctx, amount, floatAt(1), choiceAt(2));
}

ImageModLuminanceContrast::ImageModLuminanceContrast(float amount, float center)
    : ImageMod(GrowString("Luminance Contrast"), GrowString("Luminance Contrast"))
{
    tone::addAmount(*this, amount, 2.0f);
    addCenter(*this, center, "Contrast Origin", 8);
    addAmountAndCenterAnimators(*this, "1.6 .7 1.6");
    setDescription(GrowString("Adjust contrast based on luminance, which preserves saturation. The Contrast Origin "
                              "slider determines the brightness value from which the contrast emanates."));
}

ImageMod* ImageModLuminanceContrast::clone() const
{
    return new ImageModLuminanceContrast(1.0f, 90.0f);
}

void ImageModLuminanceContrast::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    // Shares the advanced filter's code path with the method fixed, so a change to the luminance
    // method there changes this filter too.
    advancedContrast(image, ctx, amount, floatAt(1), kContrastLuminance);
}

void ImageModLuminanceContrast::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    advancedContrast(image, ctx, amount, floatAt(1), kContrastLuminance);
}

ImageModContrastAndSaturation::ImageModContrastAndSaturation()
    : ImageMod(GrowString("Contrast Saturation"), GrowString("Contrast"))
{
    // contrastThenSaturation reads the Amount at index 0 and the Center at index 1, so the two are
    // added in this order.
    tone::addAmount(*this, 1.0f, 2.0f);
    addCenter(*this, 90.0f, "Brightness Origin", 10);
    setDescription(GrowString(
        "Adjust contrast. The Center slider determines the brightness value from which the contrast emanates."));
}

ImageMod* ImageModContrastAndSaturation::clone() const
{
    return new ImageModContrastAndSaturation();
}

void ImageModContrastAndSaturation::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    contrastThenSaturation(*this, image, ctx);
}

void ImageModContrastAndSaturation::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    contrastThenSaturation(*this, image, ctx);
}
