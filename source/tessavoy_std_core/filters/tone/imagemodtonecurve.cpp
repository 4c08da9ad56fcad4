/*
 * Maps image brightness through a curve, with the method deciding which quantity of the pixel is
 * looked up. Both process calls collect amount, curve and method through toneSettings, then
 * toneCurve sends them to one of four pixel operations, which forPixelWeights runs with the
 * strength of each pixel. The second filter owns such a tone curve and does no pixel work itself:
 * its sliders are turned into curve points in variableChanged, and rendering is passed on to the
 * inner filter. Variables are found by index, so the order in which the constructors add them
 * matters.
 */
#include "filters/tone/imagemodtonecurve.h"

#include "filters/tone/tonerows.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

GrowArray<GrowString> methodNames()
{
    // The position of a name is the value the switch in toneCurve sees, so this order must match
    // ToneCurveMethod.
    return {GrowString("RGB"), GrowString("Luminance"), GrowString("Value"), GrowString("Lightness")};
}

// Each colour channel: y 255 w + v (1 - w), y the curve at the sample's fraction.
inline void toneChannel(float& v, const Curve& curve, float w)
{
    // With v = 102, a curve value of 0.6 at 0.4 and w = 0.5, the sample becomes 76.5 + 51 = 127.5.
    const float y = curve.lookup(filterrows::fraction(v));
    v = y * 255.0f * w + v * (1.0f - w);
}

// The pixel's fractions of 255; a pixel of fewer than three channels is grey.
template <typename Sample>
inline void loadFractions(const Sample* p, int channels, float* rgb)
{
    Sample s[3];
    filterrows::loadRgb(p, channels, s);
    for (int k = 0; k < 3; ++k)
        rgb[k] = filterrows::fraction(s[k]);
}

// Fractions back as samples x 255, unclamped (bytes truncate and saturate).
template <typename Sample>
inline void storeFractions(Sample* p, int channels, const float* rgb)
{
    // With one or two channels only the first is written, so a second one keeps its value. One
    // fraction is enough there, because a grey pixel leaves both conversions with three equal
    // fractions.
    filterrows::store(p[0], rgb[0] * 255.0f);
    if (channels >= 3) {
        filterrows::store(p[1], rgb[1] * 255.0f);
        filterrows::store(p[2], rgb[2] * 255.0f);
    }
}

// The Value and Lightness methods convert on their own rather than through pixelops:
// they take bytes as exact quotients of 255 and divide hues by 60, which can differ from
// those conversions in the last bit.

// The HSV value through the curve, hue and saturation kept.
inline void curveValue(float* rgb, const Curve& curve, float w)
{
    // Takes the pixel apart into hue, saturation and value, curves the value and puts it together
    // again. For (0.8, 0.4, 0.2) v is 0.8, s 0.75 and the hue 20; if the new value is 0.9, the
    // result is (0.9, 0.45, 0.225), with the channels still in the ratio 4 : 2 : 1.
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float v = std::max(r, std::max(g, b));
    const float d = v - std::min(r, std::min(g, b));
    float s = 0.0f;
    float hue = 0.0f;
    // A grey pixel has no hue, and both divisions below would have d = 0, so it keeps s = 0.
    if (d != 0.0f) {
        s = d / v;
        if (r == v)
            hue = 60.0f * (g - b) / d;
        else if (g == v)
            hue = 120.0f + 60.0f * (b - r) / d;
        else
            hue = 240.0f + 60.0f * (r - g) / d;
        // Infinite or NaN float samples can leave a hue that is no number; such a pixel is treated
        // as grey.
        if (!std::isfinite(hue)) {
            hue = 0.0f;
            s = 0.0f;
        }
        // Red as the largest channel with blue above green gives a negative hue, for example -20,
        // which becomes 340.
        if (hue < 0.0f)
            hue += 360.0f;
        // A tiny negative hue plus 360 can round to exactly 360, which has to wrap to 0 to land in
        // the first sector.
        if (hue >= 360.0f)
            hue -= 360.0f;
    }
    // The weight blends the value before the pixel is rebuilt, so hue and saturation are the same
    // at any strength.
    const float v2 = (curve.lookup(v) - v) * w + v;
    if (s == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = v2;
        return;
    }
    if (v2 == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    // The whole part of h picks one of six sectors and f is the position within it. The largest
    // channel becomes v2, the smallest p, and the middle one q or t, depending on whether it falls
    // or rises across the sector.
    const float h = hue / 60.0f;
    const float i = std::floor(h);
    const float f = h - i;
    const float p = (1.0f - s) * v2;
    const float q = (1.0f - f * s) * v2;
    const float t = (1.0f - (1.0f - f) * s) * v2;
    // The range is tested before the cast, because converting a NaN or a huge float to int is
    // undefined; whatever fails the test takes the last sector.
    switch (i >= 0.0f && i <= 4.0f ? static_cast<int>(i) : 5) {
    case 0: rgb[0] = v2, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = v2, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = v2, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v2; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v2; break;
    default: rgb[0] = v2, rgb[1] = p, rgb[2] = q; break;
    }
}

// The HSL lightness through the curve, hue and saturation kept.
inline void curveLightness(float* rgb, const Curve& curve, float w)
{
    // Works like curveValue, but on the mean of the largest and smallest channel. For (0.8, 0.4,
    // 0.2) l is 0.5, s 0.6 and the hue 20; a new lightness of 0.6 gives v = 0.84 and mm = 0.36, so
    // the result is (0.84, 0.52, 0.36).
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float l = (mx + mn) * 0.5f;
    const float d = mx - mn;
    float s = 0.0f;
    float hue = 0.0f;
    if (l > 0.0f && d > 0.0f) {
        // The divisor is the widest spread possible at this lightness, so the same spread counts
        // as more saturated near black or white than at the middle.
        s = l > 0.5f ? static_cast<float>(static_cast<double>(d) / (2.0 - mx - mn))
                     : static_cast<float>(static_cast<double>(d) / (static_cast<double>(mx) + mn));
        float h6;
        // The hue is counted in sixths of the circle: the largest channel picks a pair of
        // neighbouring sextants and the smallest picks one of the two. Pure red has g equal to mn
        // and gives 5 + 1 = 6, not 0, which is why the switch below has a case 6 next to case 0.
        if (r == mx)
            h6 = g == mn ? 5.0f + (mx - b) / d : 1.0f - (mx - g) / d;
        else if (g == mx)
            h6 = b == mn ? 1.0f + (mx - r) / d : 3.0f - (mx - b) / d;
        else
            h6 = r == mn ? 3.0f + (mx - g) / d : 5.0f - (mx - r) / d;
        hue = h6 * 60.0f;
    }
    const float l2 = (curve.lookup(l) - l) * w + l;
    // This is the largest channel of the new pixel, the inverse of the two saturation formulas
    // above. If it is not positive, or not a number, there is no colour to rebuild and the pixel
    // becomes the grey l2.
    const float v = l2 > 0.5f ? l2 + s - l2 * s : l2 * (1.0f + s);
    if (!(v > 0.0f)) {
        rgb[0] = rgb[1] = rgb[2] = l2;
        return;
    }
    // Chosen so that v and mm average to l2, which keeps the lightness exactly where the curve put
    // it.
    const float mm = 2.0f * l2 - v;
    const float k = hue / 60.0f;
    // Truncated toward zero; far-off hues (and no number) give the grey below.
    const int sextant = k > -1.0f && k < 7.0f ? static_cast<int>(k) : -1;
    const float f = k - static_cast<float>(sextant);
    // The middle channel climbs from mm in even sextants and falls from v in odd ones, which makes
    // the hue continuous across their borders.
    const float e = (v - mm) * f;
    const float mid1 = mm + e;
    const float mid2 = v - e;
    switch (sextant) {
    case 0:
    case 6: rgb[0] = v, rgb[1] = mid1, rgb[2] = mm; break;
    case 1: rgb[0] = mid2, rgb[1] = v, rgb[2] = mm; break;
    case 2: rgb[0] = mm, rgb[1] = v, rgb[2] = mid1; break;
    case 3: rgb[0] = mm, rgb[1] = mid2, rgb[2] = v; break;
    case 4: rgb[0] = mid1, rgb[1] = mm, rgb[2] = v; break;
    case 5: rgb[0] = v, rgb[1] = mm, rgb[2] = mid2; break;
    default: rgb[0] = rgb[1] = rgb[2] = l2; break;
    }
}

// Runs op(pixel, w) over every pixel in parallel rows, w being Amount, times the mask
// weight where there is a mask. A pixel of weight 0 is left exactly as it was (the
// colour conversions would not give it back bit for bit).
template <typename Image, typename PixelOp>
void forPixelWeights(Image& image, const FilterRenderContext* ctx, float amount, const PixelOp& op)
{
    const std::size_t step = static_cast<std::size_t>(image.channels);
    const int width = image.width;
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        // Without a mask every pixel gets the plain amount. No zero test is needed, since
        // toneSettings has already turned away Amount 0.
        if (!weights) {
            for (int x = 0; x < width; ++x, p += step)
                op(p, amount);
            return;
        }
        for (int x = 0; x < width; ++x, p += step) {
            const float w = weights[x] * amount;
            if (w != 0.0f)
                op(p, w);
        }
    });
}

template <typename Image>
void toneRGB(Image& image, const FilterRenderContext* ctx, float amount, const Curve& curve)
{
    const int colorChannels = image.colorChannels;
    // Float samples need a curve lookup each. Bytes have only 256 possible values, so there the
    // curve is tabulated once before the rows start.
    if constexpr (std::is_same_v<Image, FloatImage>) {
        forPixelWeights(image, ctx, amount, [&](float* p, float w) {
            for (int k = 0; k < colorChannels; ++k)
                toneChannel(p[k], curve, w);
        });
    } else {
        const tone::CurveLevels levels(curve);
        // Without a mask the strength is the same everywhere, so the mix with the old value fits
        // in the table too, and each sample costs a single read.
        if (!contextMask(ctx)) {
            uint8_t mapped[256];
            for (int v = 0; v < 256; ++v)
                mapped[v] = tone::curveMix(static_cast<uint8_t>(v), levels.y[v], amount);
            // The table already holds the amount, so the weight argument goes unused; the null
            // context is equivalent here because there is no mask to pass on.
            forPixelWeights(image, nullptr, amount, [&](uint8_t* p, float) {
                for (int k = 0; k < colorChannels; ++k)
                    p[k] = mapped[p[k]];
            });
            return;
        }
        // With a mask w differs from pixel to pixel, so only the curve values come from the table
        // and the mix is done for each sample.
        forPixelWeights(image, ctx, amount, [&](uint8_t* p, float w) {
            for (int k = 0; k < colorChannels; ++k)
                p[k] = tone::curveMix(p[k], levels.y[p[k]], w);
        });
    }
}

// convert(rgb, w) on every pixel's three fractions of 255.
template <typename Image, typename Convert>
void curveFractions(Image& image, const FilterRenderContext* ctx, float amount, const Convert& convert)
{
    const int channels = image.channels;
    forPixelWeights(image, ctx, amount, [&](auto* p, float w) {
        // The fractions live inside the call for one pixel, so parallel rows share no scratch
        // memory.
        float rgb[3];
        loadFractions(p, channels, rgb);
        convert(rgb, w);
        storeFractions(p, channels, rgb);
    });
}

template <typename Image>
void toneCurve(Image& image, const FilterRenderContext* ctx, float amount, const Curve& curve, int method)
{
    switch (method) {
    case kToneLuminance:
        forPixelWeights(image, ctx, amount,
                        [&](auto* p, float w) { tone::applyLuminanceCurve(image, p, curve, w); });
        return;
    case kToneValue:
        curveFractions(image, ctx, amount, [&](float* rgb, float w) { curveValue(rgb, curve, w); });
        return;
    case kToneLightness:
        curveFractions(image, ctx, amount, [&](float* rgb, float w) { curveLightness(rgb, curve, w); });
        return;
    // RGB arrives here, and so does any method number that is not one of the three above.
    default:
        toneRGB(image, ctx, amount, curve);
        return;
    }
}

// The settings a tone curve renders with, or false when it leaves the image alone.
bool toneSettings(const ImageMod& filter, float& amount, const Curve*& curve, int& method)
{
    // All three outputs are set even when the answer is false, but callers dereference the curve
    // only after true.
    amount = filter.floatAt(0);
    curve = filter.curveAt(1);
    method = filter.choiceAt(2);
    return amount != 0.0f && !tone::isIdentityCurve(curve);
}

} // namespace

ImageModToneCurve::ImageModToneCurve(Curve curve) : ImageMod(GrowString("Tone Curve"), GrowString("Tone Curve"))
{
    // Amount, Curve and Method take the indexes 0, 1 and 2 in this order. toneSettings reads them
    // by these numbers, and Shadows/Highlights reaches into its inner filter by 1 and 2.
    tone::addAmount(*this, 1.0f, 1.0f);
    ImageModVariable* curveVariable = addVariable(ImageModVariable(GrowString("Curve")).setCurve(curve));
    const GrowArray<GrowString> methods = methodNames();
    ImageModVariable* method = addVariable(ImageModVariable(GrowString("Method")).setChoice(methods, kToneRGB));
    addCurveAnimator(curveVariable,
                     {GrowString("0 0 0 .1 0 0"), GrowString(".3 .1 .3 .5 .3 .1"), GrowString(".7 .5 .7 1 .7 .5"),
                      GrowString("1 1")},
                     {3.01f, 2.737f, 2.47f, 1.0f});
    addFloatAnimatorValues(method, methods, static_cast<float>(methods.count) * 3.01f);
    setDescription(GrowString("Adjust brightness values using a traditional curve editor."));
}

ImageMod* ImageModToneCurve::clone() const
{
    return new ImageModToneCurve(Curve());
}

void ImageModToneCurve::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    float amount;
    const Curve* curve;
    int method;
    if (toneSettings(*this, amount, curve, method))
        toneCurve(image, ctx, amount, *curve, method);
}

void ImageModToneCurve::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    float amount;
    const Curve* curve;
    int method;
    if (toneSettings(*this, amount, curve, method))
        toneCurve(image, ctx, amount, *curve, method);
}

ImageModShadowsMidsHighs::ImageModShadowsMidsHighs()
    : ImageMod(GrowString("Shadows/Highlights"), GrowString("")), inner(Curve())
{
    // Five points on the diagonal match what variableChanged computes with all sliders at 0, and
    // give it the three middle points it overwrites.
    Curve* points = inner.variableAt(1)->curve();
    points->hueOffset = 180.0f;
    points->setFromString(GrowString("0 0 .25 .25 .5 .5 .75 .75 1 1"));
    // The sliders become variables 0 to 2 and Method variable 3, the indexes variableChanged
    // relies on.
    for (const char* name : {"Shadows", "Midtones", "Highlights"})
        addVariable(ImageModVariable(GrowString(name)).setFloat(0.0f, -1.0f, 1.0f, true, true).setDisplayRange(0, 100));
    // Method starts as a copy of the inner filter's variable, with Value selected instead of RGB;
    // variableChanged assigns it back to the inner filter.
    ImageModVariable* method = addVariable(*inner.variableAt(2));
    method->choiceData()->selectedIndex = kToneValue;
    tone::addFloatAnimatorSeconds(*this, variableAt(0), "-.5 .5 -.5", 3.0);
    tone::addFloatAnimatorSeconds(*this, variableAt(1), "-.5 .5 -.5", 2.47);
    tone::addFloatAnimatorSeconds(*this, variableAt(2), "-.5 .5 -.5", 3.53);
    addFloatAnimatorValues(method, methodNames(), static_cast<float>(methodNames().count) * 2.47f);
    setDescription(GrowString("Separately adjust the brightness of dark, midtone, and light areas of an image."));
}

void ImageModShadowsMidsHighs::copySettingsFrom(const ImageMod& source)
{
    // The base copy covers only this filter's own variables, so the inner filter needs a copy of
    // its own.
    ImageMod::copySettingsFrom(source);
    // Only another Shadows/Highlights has an inner curve to take.
    if (const auto* other = dynamic_cast<const ImageModShadowsMidsHighs*>(&source); other && other != this)
        inner.ImageMod::copySettingsFrom(other->inner);
}

ImageMod* ImageModShadowsMidsHighs::clone() const
{
    return new ImageModShadowsMidsHighs();
}

void ImageModShadowsMidsHighs::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // The sliders are not read here; they act only through the curve stored in inner. Its Amount
    // was set to 1 at construction, so a mask weight alone decides the mix.
    inner.processFloat(image, ctx);
}

void ImageModShadowsMidsHighs::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    inner.processByte(image, ctx);
}

// The index is ignored: the midpoint also moves its two neighbours, so any change recomputes all
// three points and passes the method on.
void ImageModShadowsMidsHighs::variableChanged(int)
{
    const float sh = floatAt(0);
    const float mi = floatAt(1);
    const float hi = floatAt(2);
    // Midtones slide the centre across the diagonal: 0.4 gives (0.4, 0.6), and the full 1 gives
    // (0.25, 0.75).
    const CurvePoint p2{0.5f - 0.25f * mi, 0.5f + 0.25f * mi};
    // Starts halfway between the origin and the midpoint, here (0.2, 0.3). Shadows 0.5 moves it
    // left and up to (0.1, 0.45); -0.5 only lowers it, to (0.2, 0.15).
    CurvePoint p1{p2.x * 0.5f, p2.y * 0.5f};
    if (sh >= 0.0f)
        p1.x = (1.0f - sh) * p1.x;
    p1.y = p1.y * (1.0f + sh);
    // Starts halfway between the midpoint and (1, 1), here (0.7, 0.8). Highlights 0.5 only raises
    // it, to (0.7, 0.9); -0.5 moves it right and down to (0.85, 0.7).
    CurvePoint p3{(p2.x + 1.0f) * 0.5f, p2.y * 0.5f + 0.5f};
    if (!(hi > 0.0f))
        p3.x = p3.x - (1.0f - p3.x) * hi;
    p3.y = p3.y + (1.0f - p3.y) * hi;

    Curve& curve = inner.variableAt(1)->ensureCurve()->curve;
    // Copied settings may bring a curve with fewer points, and the writes to indexes 1 to 3 need
    // them to exist. Points 0 and 4 are left as they are.
    while (curve.points.count < 5)
        curve.points.append(CurvePoint{1.0f, 1.0f});
    curve.points[1] = p1;
    curve.points[2] = p2;
    curve.points[3] = p3;
    // Smoothing comes last because it has to see all three new points.
    curve.smooth();
    *inner.variableAt(2) = *variableAt(3);
}
