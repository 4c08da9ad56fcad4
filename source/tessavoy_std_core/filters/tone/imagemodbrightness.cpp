/*
 * Two tone filters rendered through one shared kernel. Brightness turns its Amount into a
 * two-point curve and sends each colour sample through it, by a lookup per sample on float images
 * and by tables on byte images. Matte owns a Brightness and an exposure curve; each render first
 * sets their Amounts from its own settings, then runs both on the same image. Settings are read by
 * index, so the constructors must add them in that order.
 */
#include "filters/tone/imagemodbrightness.h"

#include "filters/tone/tonerows.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// The straight curve of an Amount: from (0, A - 1) to (1, 1) at A >= 1, else from
// (0, 0) to (1, A).
Curve brightnessCurve(float amount)
{
    Curve curve;
    curve.hueOffset = 180.0f;
    // Seeds both end points, so that one setPoint call is enough below: Amount 1.2 moves point 0
    // to (0, 0.2), Amount 0.5 moves point 1 to (1, 0.5).
    curve.setFromString(GrowString("0 0 1 1"));
    if (amount >= 1.0f)
        curve.setPoint(0, CurvePoint{0.0f, amount - 1.0f});
    else
        curve.setPoint(1, CurvePoint{1.0f, amount});
    return curve;
}

template <typename Image>
void brighten(Image& image, const FilterRenderContext* ctx, float amount)
{
    const Curve curve = brightnessCurve(amount);
    const int colorChannels = image.colorChannels;
    const std::size_t step = static_cast<std::size_t>(image.channels);
    const int width = image.width;
    if constexpr (std::is_same_v<Image, FloatImage>) {
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            float* p = image.row(y);
            for (int x = 0; x < width; ++x, p += step) {
                const float w = weights ? weights[x] : 1.0f;
                // The lookup answers on 0..1, hence the factor 255 before mixing: at Amount 1.2 a
                // sample of 127.5 looks up 0.6, which is 153, and weight 0.5 gives 76.5 + 63.75 =
                // 140.25.
                for (int k = 0; k < colorChannels; ++k)
                    p[k] = w * 255.0f * curve.lookup(filterrows::fraction(p[k])) + p[k] * (1.0f - w);
            }
        });
    } else {
        const tone::CurveLevels levels(curve);
        // Without a mask the weight is 1 throughout, so the result for each byte value is worked
        // out once; masked rows mix per pixel because their weights vary.
        uint8_t full[256];
        for (int v = 0; v < 256; ++v)
            full[v] = tone::curveMix(static_cast<uint8_t>(v), levels.y[v], 1.0f);
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            uint8_t* p = image.row(y);
            for (int x = 0; x < width; ++x, p += step)
                for (int k = 0; k < colorChannels; ++k)
                    p[k] = weights ? tone::curveMix(p[k], levels.y[p[k]], weights[x]) : full[p[k]];
        });
    }
}

void setAmount(ImageMod& member, float amount)
{
    member.variableAt(0)->ensureFloat()->value = amount;
}

} // namespace

ImageModBrightness::ImageModBrightness(float amount) : ImageMod(GrowString("Brightness"), GrowString(""))
{
    tone::addFloatAnimatorSeconds(*this, tone::addAmount(*this, amount, 2.0f), ".7 1.3 .7", 3.0);
    setDescription(GrowString("Adjust overall image brightness."));
}

ImageMod* ImageModBrightness::clone() const
{
    return new ImageModBrightness(1.0f);
}

void ImageModBrightness::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount != 1.0f)
        brighten(image, ctx, amount);
}

void ImageModBrightness::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount != 1.0f)
        brighten(image, ctx, amount);
}

ImageModMatte::ImageModMatte()
    : ImageMod(GrowString("Matte Adjustment"), GrowString("Matte")), brightness(1.0f),
      exposureCurve(Curve(GrowString("0 .5 1 .5")))
{
    Curve* curve = exposureCurve.variableAt(1)->curve();
    curve->hueOffset = 180.0f;
    curve->setFromString(GrowString("0 0 1 .5"));
    ImageModVariable* a = tone::addAmount(*this, 0.0f, 1.0f);
    ImageModVariable* bias =
        addVariable(ImageModVariable(GrowString("Shadow Bias")).setFloat(0.0f, -1.0f, 1.0f, true, true));
    tone::addFloatAnimatorSeconds(*this, a, ".1 .8 .1", 3.0);
    tone::addFloatAnimatorSeconds(*this, bias, ".2 .8 .2", 4.513);
    setDescription(GrowString("Apply a matte effect by raising the black level and increasing contrast."));
}

ImageMod* ImageModMatte::clone() const
{
    return new ImageModMatte();
}

bool ImageModMatte::prepareMembers()
{
    float amount;
    // amount has no value until amountIfFloat succeeds, so that test must stay first.
    if (!tone::amountIfFloat(*this, amount) || amount == 0.0f)
        return false;
    const float bias = floatAt(1);
    // The bias bends the Amount but keeps it within 0..1: at Amount 0.5, bias -0.5 gives 0.5^0.5 =
    // 0.707 and bias 0.5 gives 1 - 0.5^0.5 = 0.293.
    float e = amount;
    if (bias < 0.0f)
        e = std::pow(amount, bias + 1.0f);
    else if (bias > 0.0f)
        e = 1.0f - std::pow(1.0f - amount, 1.0f - bias);
    setAmount(exposureCurve, e);
    setAmount(brightness, amount * 0.27699995f + 1.0f);
    return true;
}

void ImageModMatte::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    if (!prepareMembers())
        return;
    // Brightness goes last so that its lifted black is not put through the exposure curve.
    exposureCurve.processFloat(image, ctx);
    brightness.processFloat(image, ctx);
}

void ImageModMatte::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    if (!prepareMembers())
        return;
    exposureCurve.processByte(image, ctx);
    brightness.processByte(image, ctx);
}
