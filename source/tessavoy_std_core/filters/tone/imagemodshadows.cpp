/*
 * Brightens or darkens the light or the dark end of an image by running a brightness measure of
 * each pixel through a curve. Both filters hand their own pair of curves to toneEnd, which reads
 * Amount and the version and then works row by row. Version 2 uses the fixed curves and lets
 * Amount set the strength of the blend; other versions ignore them and build a curve whose shape
 * already holds Amount. In either case a mask weight scales the move of its pixel.
 */
#include "filters/tone/imagemodshadows.h"

#include "filters/engine/filterrows.h"
#include "filters/engine/pixelops.h"
#include "filters/tone/tonerows.h"

#include <cstddef>

namespace {

// The points are x y pairs. In both highlight curves they stay on the diagonal up to 0.245, and
// only the points above it bend away, here upward, as with 0.608696 to 0.802174.
const char* const kHighlightsBrighten =
    "0.000000 0.000000 0.245000 0.245000 0.503043 0.503043 0.608696 0.802174 0.813044 0.959239 1.000000 1.000000";
const char* const kHighlightsDarken = "0.000000 0.000000 0.245000 0.245000 0.472609 0.472609 0.630435 0.563044 "
                                      "0.834783 0.650543 0.960870 0.810054 1.000000 1.000000";
// The shadow curves mirror this: their points leave the diagonal at the dark end and are back on
// it from 0.75 upward.
const char* const kShadowsBrighten = "0.000000 0.000000 0.023913 0.054348 0.071739 0.271739 0.311956 0.455435 "
                                     "0.566522 0.562174 0.750000 0.750000 1.000000 1.000000";
const char* const kShadowsDarken = "0.000000 0.000000 0.149457 0.021739 0.342391 0.116304 0.454348 0.336956 "
                                   "0.575217 0.575217 0.750000 0.750000 1.000000 1.000000";

// Which end of the tonal range a filter acts on.
enum class ToneEnd { Shadows, Highlights };

void buildCurve(Curve& curve, const char* points)
{
    curve.hueOffset = 180.0f;
    curve.setFromString(GrowString(points));
}

void addAmount(ImageMod& filter, float amount)
{
    // Amount is the first variable added, which is why toneEnd can read it as floatAt(0).
    tone::addFloatAnimatorSeconds(filter, tone::addAmount(filter, amount, 2.0f), ".3 1.7 .3", 3.0);
}

// The luminance curve of the older versions: Amount moves one point off the diagonal.
Curve amountCurve(ToneEnd end, float a)
{
    // Brightening highlights raises y and darkening them shifts x to the right; shadows do the
    // reverse, lowering y to darken and shifting x left to brighten. Highlights at 1.4 give (0.75,
    // 0.85) and at 0.6 (0.85, 0.75); shadows at 1.4 give (0.15, 0.25) and at 0.6 (0.25, 0.15).
    CurvePoint p;
    if (end == ToneEnd::Highlights)
        p = a < 1.0f ? CurvePoint{0.75f + 0.25f * (1.0f - a), 0.75f} : CurvePoint{0.75f, 0.75f + 0.25f * (a - 1.0f)};
    else
        p = a < 1.0f ? CurvePoint{0.25f, 0.25f - 0.25f * (1.0f - a)} : CurvePoint{0.25f - 0.25f * (a - 1.0f), 0.25f};
    Curve curve;
    // Any points a new Curve starts with are dropped, so that exactly four remain. They are
    // appended in order of x, which is why p goes in before the midpoint for shadows and after it
    // for highlights.
    curve.points.clear();
    curve.points.append(CurvePoint{0.0f, 0.0f});
    if (end == ToneEnd::Shadows)
        curve.points.append(p);
    curve.points.append(CurvePoint{0.5f, 0.5f});
    if (end == ToneEnd::Highlights)
        curve.points.append(p);
    curve.points.append(CurvePoint{1.0f, 1.0f});
    curve.smooth();
    return curve;
}

// Version 2: the HSV value moves toward the curve by m; hue and saturation stay. A
// pixel of fewer than three channels is grey and gets the curved value back.
template <typename Sample>
inline void blendValue(Sample* p, int channels, const Curve& curve, float m)
{
    Sample rgb[3];
    filterrows::loadRgb(p, channels, rgb);
    float h, s, v;
    tone::toHsv(rgb, h, s, v);
    // The result is a linear blend: where v is 0.6 and the curve gives 0.8, m = 0.5 yields 0.7.
    const float c = curve.lookup(v);
    tone::fromHsv(h, s, v + (c - v) * m, rgb);
    filterrows::storeRgb(p, channels, rgb);
}

template <typename Image>
void toneEnd(ToneEnd end, const ImageMod& filter, const Curve& brighten, const Curve& darken, Image& image,
             const FilterRenderContext* ctx)
{
    const float a = filter.floatAt(0);
    if (a == 1.0f)
        return;
    const int width = image.width;
    const int channels = image.channels;
    const std::size_t step = static_cast<std::size_t>(channels);
    if (filter.version == 2) {
        // Amount 1 has already returned, so e is above 0; it is the distance from neutral. Amount
        // 0.4 picks the darkening curve with e = 0.6, and a mask weight of 0.5 halves that to 0.3.
        const Curve& curve = a > 1.0f ? brighten : darken;
        const float e = a > 1.0f ? a - 1.0f : 1.0f - a;
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            auto* p = image.row(y);
            for (int x = 0; x < width; ++x, p += step) {
                const float m = weights ? weights[x] * e : e;
                // Weight 0 keeps the pixel: the colour conversions need not give it back.
                if (m != 0.0f)
                    blendValue(p, channels, curve, m);
            }
        });
        return;
    }
    // Only this path looks at end; version 2 gets the same choice through the curves the caller
    // passes.
    const Curve curve = amountCurve(end, a);
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        for (int x = 0; x < width; ++x, p += step) {
            // Amount is already in the shape of the curve, so an unmasked pixel takes the curve in
            // full.
            const float t = weights ? weights[x] : 1.0f;
            if (t == 0.0f)
                continue;
            // Luminance runs on the 0..255 scale and the curve on 0..1, hence the scaling both
            // ways. With l = 102, a curve value of 0.5 at 0.4 and t = 0.5, the target is 51 +
            // 63.75 = 114.75.
            const float l = pixelLuminance(p, channels);
            LuminanceMove(l, (1.0f - t) * l + 255.0f * t * curve.lookup(l * filterrows::kInv255))
                .apply(p, image.colorChannels);
        }
    });
}

} // namespace

ImageModHighlights::ImageModHighlights() : ImageMod(GrowString("Highlights"), GrowString(""))
{
    buildCurve(brightenCurve, kHighlightsBrighten);
    buildCurve(darkenCurve, kHighlightsDarken);
    addAmount(*this, 1.0f);
    version = 2;
    setDescription(GrowString("Adjust the brightness of only the lighter portions of an image."));
}

ImageMod* ImageModHighlights::clone() const
{
    // The constructor rebuilds both curves, so a clone has them without copying; it starts at the
    // neutral Amount.
    return new ImageModHighlights();
}

void ImageModHighlights::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    toneEnd(ToneEnd::Highlights, *this, brightenCurve, darkenCurve, image, ctx);
}

void ImageModHighlights::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    toneEnd(ToneEnd::Highlights, *this, brightenCurve, darkenCurve, image, ctx);
}

ImageModShadows::ImageModShadows(float amount) : ImageMod(GrowString("Shadows"), GrowString(""))
{
    buildCurve(brightenCurve, kShadowsBrighten);
    buildCurve(darkenCurve, kShadowsDarken);
    // Unlike Highlights, the starting Amount comes from the caller, so a filter can be built ready
    // to render.
    addAmount(*this, amount);
    version = 2;
    setDescription(GrowString("Adjust the brightness of only the darker portions of an image."));
}

ImageMod* ImageModShadows::clone() const
{
    return new ImageModShadows(1.0f);
}

void ImageModShadows::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    toneEnd(ToneEnd::Shadows, *this, brightenCurve, darkenCurve, image, ctx);
}

void ImageModShadows::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    toneEnd(ToneEnd::Shadows, *this, brightenCurve, darkenCurve, image, ctx);
}
