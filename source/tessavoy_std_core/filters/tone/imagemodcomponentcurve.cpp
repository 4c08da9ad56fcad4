/*
 * Applies a user-drawn curve either to chosen colour channels or to the luminance. The component
 * filter turns its choice into channel bits and runs one masked pass over the rows for each
 * selected channel; the luminance filter visits each pixel once and takes no mask. Both read their
 * settings by index at render time and return early when the Amount is 0 or the curve is the
 * identity, and both use one template for float and byte images.
 */
#include "filters/tone/imagemodcomponentcurve.h"

#include "filters/tone/tonerows.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// The channels of each Components entry: Red, Green, Blue, Red+Green, Green+Blue,
// Blue+Red, as bits 1 (red), 2 (green) and 4 (blue).
constexpr int kComponentChannels[6] = {1, 2, 4, 1 | 2, 2 | 4, 4 | 1};

// One pass over the rows for channel c.
template <typename Image>
void curveChannel(Image& image, const FilterRenderContext* ctx, float amount, const Curve& curve, int c)
{
    const std::size_t step = static_cast<std::size_t>(image.channels);
    const int width = image.width;
    if constexpr (std::is_same_v<Image, FloatImage>) {
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            // Starts at channel c and moves on by whole pixels, so the pass reads and writes that
            // channel alone.
            float* p = image.row(y) + c;
            for (int x = 0; x < width; ++x, p += step)
                *p = tone::curveMix(*p, curve.lookup(filterrows::fraction(*p)), weights ? weights[x] * amount : amount);
        });
    } else {
        const tone::CurveLevels levels(curve);
        // Holds the finished bytes for a constant strength; masked rows go back to levels.y, since
        // their strength changes from pixel to pixel.
        uint8_t mapped[256];
        for (int v = 0; v < 256; ++v)
            mapped[v] = tone::curveMix(static_cast<uint8_t>(v), levels.y[v], amount);
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            uint8_t* p = image.row(y) + c;
            for (int x = 0; x < width; ++x, p += step)
                *p = weights ? tone::curveMix(*p, levels.y[*p], weights[x] * amount) : mapped[*p];
        });
    }
}

template <typename Image>
void componentCurve(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float amount = filter.floatAt(0);
    const Curve* curve = filter.curveAt(1);
    if (amount == 0.0f || tone::isIdentityCurve(curve))
        return;
    const int index = filter.choiceAt(2);
    // A choice outside the table selects no channel and leaves the image alone. Entry 3 is 1 | 2 =
    // 3, so the loop below curves c = 0 and c = 1 and skips c = 2.
    const int channels = index >= 0 && index < 6 ? kComponentChannels[index] : 0;
    // The channel count bounds the loop too: a one-channel image has only c = 0, so just the
    // entries with the red bit touch it.
    for (int c = 0; c < 3 && c < image.channels; ++c)
        if (channels & (1 << c))
            curveChannel(image, ctx, amount, *curve, c);
}

template <typename Image>
void luminanceCurve(const ImageMod& filter, Image& image)
{
    float amount;
    const Curve* curve = filter.curveAt(1);
    // amount is set only when amountIfFloat succeeds, so the comparison with 0 must come after it.
    if (!tone::amountIfFloat(filter, amount) || amount == 0.0f || tone::isIdentityCurve(curve))
        return;
    filterrows::forEachPixel(image, [&](auto* p) { tone::applyLuminanceCurve(image, p, *curve, amount); });
}

} // namespace

ImageModComponentCurve::ImageModComponentCurve(Curve curve) : ImageMod(GrowString("Component Curve"), GrowString(""))
{
    tone::addAmount(*this, 1.0f, 1.0f);
    ImageModVariable* curveVariable = addVariable(ImageModVariable(GrowString("Curve")).setCurve(curve));
    // The index of the chosen name is also the index into kComponentChannels, so that table, this
    // list and the short names below must keep the same order.
    const GrowArray<GrowString> names{GrowString("Red"),       GrowString("Green"),      GrowString("Blue"),
                                      GrowString("Red+Green"), GrowString("Green+Blue"), GrowString("Blue+Red")};
    ImageModVariable* components = addVariable(ImageModVariable(GrowString("Components")).setChoice(names, 0));
    components->choiceData()->nameLists.append(GrowArray<GrowString>{GrowString("R"), GrowString("G"), GrowString("B"),
                                                                     GrowString("RG"), GrowString("GB"),
                                                                     GrowString("BR")});
    addCurveAnimator(curveVariable,
                     {GrowString("0 0"), GrowString(".3 .15 .15 .3 .65 .85 .85 .65 .3 .15"), GrowString("1 1")},
                     {1.0f, 3.0f, 1.0f});
    addFloatAnimatorValues(components, names, static_cast<float>(names.count) * 2.33f);
    setDescription(GrowString("Adjust a single curve for individual or combined red, green, and blue components."));
}

ImageMod* ImageModComponentCurve::clone() const
{
    return new ImageModComponentCurve(Curve());
}

void ImageModComponentCurve::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    componentCurve(*this, image, ctx);
}

void ImageModComponentCurve::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    componentCurve(*this, image, ctx);
}

ImageModLuminanceCurve::ImageModLuminanceCurve(float amount, Curve curve)
    : ImageMod(GrowString("Curves"), GrowString("Luminance Curve"))
{
    // luminanceCurve reads the Amount at index 0 and the Curve at index 1, so they are added in
    // this order.
    tone::addAmount(*this, amount, 1.0f);
    addVariable(ImageModVariable(GrowString("Curve")).setCurve(curve));
    setDescription(GrowString("Adjust luminance using a curve editor."));
}

ImageMod* ImageModLuminanceCurve::clone() const
{
    return new ImageModLuminanceCurve(1.0f, Curve());
}

void ImageModLuminanceCurve::processFloat(FloatImage& image, const FilterRenderContext*)
{
    luminanceCurve(*this, image);
}

void ImageModLuminanceCurve::processByte(ByteImage& image, const FilterRenderContext*)
{
    luminanceCurve(*this, image);
}
