/*
 * Colours a picture by a strength that depends on the brightness of each pixel. colorizeCurve
 * checks the settings, gathers them in one ColorizeSetup and goes over the rows; colorizeRow turns
 * the curve's value into a signed strength, and colorizePixel applies it by the chosen method. The
 * sign decides between the colour and its inverse. The method and the presence of a mask are
 * template arguments, so they are settled per row and not per pixel. The rows share the setup and
 * just read it.
 */
#include "filters/colour/imagemodcolorizecurve.h"

#include "filters/colour/colourfilters.h"
#include "filters/engine/pixelops.h"
#include "utilities/curve.h"

#include <type_traits>

namespace {

// What one call works out before its rows: the two targets (the colour and its inverse)
// with their deviations from their own grey and their HSV.
struct ColorizeSetup
{
    ColorizeSetup(const Curve& curve, float amount, const ColorRGBA& c, int version)
        : curve(curve), twiceAmount(2.0f * amount),
          color{c.r, c.g, c.b},
          target{{c.r, c.g, c.b}, {255.0f - c.r, 255.0f - c.g, 255.0f - c.b}},
          blend{HsvColor(ColorRGBA(c.r, c.g, c.b, 255.0f)),
                HsvColor(ColorRGBA(255.0f - c.r, 255.0f - c.g, 255.0f - c.b, 255.0f))},
          dyeBlendsColor(version == 2)
    {
        // The inverse gets its own mean, since its grey differs from that of the colour.
        for (int t = 0; t < 2; ++t) {
            const float mean = colorMean(blend[t].rgb);
            for (int k = 0; k < 3; ++k)
                deviation[t][k] = target[t][k] - mean;
        }
    }

    // Refers to the filter's own curve without copying it, so the curve must stay alive and
    // unchanged until the rows are done.
    const Curve& curve;
    float twiceAmount;
    float color[3];
    float target[2][3]; // 0: the colour, for a positive strength; 1: its inverse
    float deviation[2][3];
    HsvColor blend[2];
    bool dyeBlendsColor;
};

// One pixel at strength s (the curve's, times the mask weight).
template <int Method, typename Image, typename Sample>
inline void colorizePixel(const ColorizeSetup& setup, const Image& image, Sample* p, float s)
{
    // A strength of exactly 0 falls to the inverse with w equal to 0, which the Color Filter
    // branch below relies on.
    const int t = s > 0.0f ? 0 : 1;
    // From here w is the size of the strength; its sign has been used up in choosing the target.
    // Color Balance goes back to s because it needs the sign.
    const float w = t == 0 ? s : -s;
    const float* target = setup.target[t];
    const int n = image.colorChannels;
    if constexpr (Method == kColorMethodTint) {
        // A plain mix of old and target: 100 toward 200 at w 0.25 gives 75 + 50 = 125.
        for (int k = 0; k < n; ++k)
            filterrows::store(p[k], p[k] * (1.0f - w) + target[k] * w);
    } else if constexpr (Method == kColorMethodColorFilter) {
        // This is the case of no strength at all, and the samples stay exactly as they are.
        if (t == 1 && w == 0.0f)
            return;
        for (int k = 0; k < n; ++k)
            filterrows::store(p[k], overlayBlendChannel(p[k], target[k], w));
    } else if constexpr (Method == kColorMethodDye) {
        // The version picks the step, so a filter that carries another version than 2 keeps its
        // own Dye result.
        if (setup.dyeBlendsColor)
            colour::colorBlend(image, p, setup.blend[t], w);
        else
            colour::colorizeTowardColor(image, p, setup.blend[t], w);
    } else if constexpr (Method == kColorMethodColorBalance) {
        // The colour itself with the signed strength: a negative one subtracts it.
        for (int k = 0; k < n; ++k)
            filterrows::store(p[k], clampFloat(p[k] + setup.color[k] * s, 0.0f, 255.0f));
    } else if constexpr (Method == kColorMethodScreen) {
        for (int k = 0; k < n; ++k) {
            // Bytes have a screen function of their own, whose result is saturated to the byte
            // range; float samples take the function's result directly.
            if constexpr (std::is_same_v<Sample, uint8_t>)
                p[k] = saturateToByte(screenBlendChannelByte(p[k], target[k], w));
            else
                p[k] = screenBlendChannel(p[k], target[k], w);
        }
    } else if constexpr (Method == kColorMethodMultiply) {
        for (int k = 0; k < n; ++k)
            filterrows::store(p[k], multiplyBlendChannel(p[k], target[k], w));
    } else if constexpr (Method == kColorMethodHue) {
        colour::hueBlend(image, p, setup.blend[t], w);
    } else {
        for (int k = 0; k < n; ++k)
            filterrows::store(p[k], colorDeltaChannel(p[k], setup.deviation[t][k], w));
    }
}

// With Masked false the weights are not read, so the pointer may be null.
template <int Method, bool Masked, typename Image, typename Sample>
void colorizeRow(const ColorizeSetup& setup, const Image& image, Sample* p, const float* weights)
{
    const int channels = image.channels;
    for (int x = 0; x < image.width; ++x, p += channels) {
        // Has to be read before colorizePixel writes to the same samples, as the strength depends
        // on the old brightness.
        const float c = setup.curve.lookup(pixelLuminance(p, channels) * filterrows::kInv255);
        // A curve value lies at most 0.5 from the middle when it is within 0 .. 1, and the
        // doubling stretches that to the full Amount. At Amount 1, a value of 0.75 gives 0.5
        // toward the colour, and 0.25 gives -0.5, toward the inverse.
        float s = setup.twiceAmount * (c - 0.5f);
        if constexpr (Masked)
            s *= weights[x];
        colorizePixel<Method>(setup, image, p, s);
    }
}

template <int Method, typename Image, typename Sample>
void colorizeRow(const ColorizeSetup& setup, const Image& image, Sample* row, const float* weights)
{
    // Tests for the mask once per row, so that the pixel loop has no branch for it.
    if (weights)
        colorizeRow<Method, true>(setup, image, row, weights);
    else
        colorizeRow<Method, false>(setup, image, row, weights);
}

template <typename Image>
void colorizeCurve(const ImageModColorizeCurve& filter, Image& image, const FilterRenderContext* ctx)
{
    const Curve* curve = filter.curveAt(0);
    const ImageModVariableDataColor* color = filter.valueAt<ImageModVariableDataColor>(1);
    // The count covers the reads of variables 2 and 3 below. A curve whose table does not have its
    // full size also ends the call, before any pixel is looked up in it.
    if (filter.variables.count < 4 || !curve || !color || curve->table.count != kCurveTableSize || !image.buffer)
        return;
    const float amount = filter.floatAt(2);
    // Amount multiplies every strength, so at 0 there is no pull to apply and the rows are
    // skipped.
    if (amount == 0.0f)
        return;
    const ColorizeSetup setup(*curve, amount, color->color(), filter.version);
    const int method = filter.choiceAt(3);
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* row = image.row(y);
        // Turns the index known at run time into a template argument, which gives each method its
        // own pixel loop. A new method needs a case here as well as a branch in colorizePixel.
        switch (method) {
        case kColorMethodTint: colorizeRow<kColorMethodTint>(setup, image, row, weights); break;
        case kColorMethodColorFilter: colorizeRow<kColorMethodColorFilter>(setup, image, row, weights); break;
        case kColorMethodDye: colorizeRow<kColorMethodDye>(setup, image, row, weights); break;
        case kColorMethodColorBalance: colorizeRow<kColorMethodColorBalance>(setup, image, row, weights); break;
        case kColorMethodScreen: colorizeRow<kColorMethodScreen>(setup, image, row, weights); break;
        case kColorMethodMultiply: colorizeRow<kColorMethodMultiply>(setup, image, row, weights); break;
        case kColorMethodHue: colorizeRow<kColorMethodHue>(setup, image, row, weights); break;
        default: colorizeRow<kColorMethodColorize>(setup, image, row, weights); break;
        }
    });
}

} // namespace

GrowArray<GrowString> ImageModColorizeCurve::colorMethodNames()
{
    // The order must match the ColorMethod values, because the index of the selected name is what
    // the switch over the methods receives.
    return GrowArray<GrowString>{GrowString("Colorize"), GrowString("Tint"),     GrowString("Color Filter"),
                                 GrowString("Dye"),      GrowString("Color Balance"), GrowString("Screen"),
                                 GrowString("Multiply"), GrowString("Hue")};
}

ImageModColorizeCurve::ImageModColorizeCurve(float amount, const Curve& curve, const ColorRGBA& color, int method)
    : ImageMod(GrowString("Colorize Curve"), GrowString("Coloring Curve"))
{
    // colorizeCurve and the accessors below find the variables by index, so curve, colour, amount
    // and method have to be added in this order.
    ImageModVariable* region = addVariable(ImageModVariable(GrowString("Luminance Region")).setCurve(curve));
    region->controlStyle = 9;
    region->setLabel(GrowString("Affected Brightness"));
    ImageModVariable* colorVariable = colour::addColor(*this, "Color", color);
    addVariable(ImageModVariable(GrowString("Amount"), false).setFloat(amount, 0.0f, 1.0f, true, true));
    const GrowArray<GrowString> methods = colorMethodNames();
    ImageModVariable* methodVariable = addVariable(ImageModVariable(GrowString("Color Method")).setChoice(methods, method));

    addCurveAnimator(region,
                     GrowArray<GrowString>{GrowString("0 .25 0 .75 0 .25"), GrowString(".5 .75 .5 .25 .5 .75"),
                                           GrowString("1 .25 1 .5 1 .25")},
                     GrowArray<float>{2.135f, 2.737f, 2.464f});
    addColorAnimator(colorVariable, GrowString("0 1 .75 1 360 1 .75 1"), 3.0f);
    // The length grows with the list, 1.81 per method: eight methods give 14.48.
    addFloatAnimatorValues(methodVariable, methods, 1.81f * static_cast<float>(methods.count));

    setDescription(GrowString("Adjust the color of a specified luminance region."));
    // A new filter thus uses the colour blend for Dye, unless setVersion gives it another version
    // later.
    version = 2;
}

ImageModVariable* ImageModColorizeCurve::amountVariable() const
{
    // Gives null when the list is too short to hold the variable, so a caller has to be sure of
    // the count or test the result.
    return variables.count >= 3 ? variableAt(2) : nullptr;
}

ImageModVariable* ImageModColorizeCurve::colorMethodVariable() const
{
    return variables.count >= 4 ? variableAt(3) : nullptr;
}

ImageModVariable* ImageModColorizeCurve::colorVariable() const
{
    return variables.count >= 2 ? variableAt(1) : nullptr;
}

ImageMod* ImageModColorizeCurve::clone() const
{
    ImageMod* copy = new ImageModColorizeCurve(1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")),
                                               ColorRGBA(127.0f, 63.0f, 0.0f, 255.0f), kColorMethodColorize);
    // Without this the copy would stay at the constructor's version 2 and could render Dye
    // differently from its source.
    copy->setVersion(version);
    return copy;
}

void ImageModColorizeCurve::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    colorizeCurve(*this, image, ctx);
}

void ImageModColorizeCurve::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    colorizeCurve(*this, image, ctx);
}
