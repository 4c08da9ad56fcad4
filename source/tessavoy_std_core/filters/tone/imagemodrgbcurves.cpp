/*
 * Maps samples through tone curves in two filters: one with a curve per colour channel followed by
 * a shared master, the other with a single curve over all samples, alpha too. Each first checks
 * whether Amount and the curves leave anything to do. Floats look the curves up sample by sample,
 * while bytes go through tables of 256 levels filled before the rows start. Settings are read by
 * index and the two filters order them differently, so each constructor must match its own render
 * function.
 */
#include "filters/tone/imagemodrgbcurves.h"

#include "filters/tone/tonerows.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// The curves of one colour channel: its own and the master, each null when it is the
// identity and so skipped.
struct ChannelCurves
{
    const Curve* own;
    const Curve* master;
};

template <typename Image>
void applyRGBCurves(Image& image, const FilterRenderContext* ctx, float amount, const ChannelCurves* curves)
{
    const int colorChannels = image.colorChannels;
    const std::size_t step = static_cast<std::size_t>(image.channels);
    const int width = image.width;
    if constexpr (std::is_same_v<Image, FloatImage>) {
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            float* p = image.row(y);
            for (int x = 0; x < width; ++x, p += step) {
                const float w = weights ? weights[x] : amount;
                for (int c = 0; c < colorChannels; ++c) {
                    if (curves[c].own)
                        p[c] = tone::curveMix(p[c], curves[c].own->lookup(filterrows::fraction(p[c])), w);
                    // The master looks up the sample as the own curve left it, so the order of the
                    // two steps matters. A sample moved from 127.5 to 180 is looked up at about
                    // 0.71, not at 0.5.
                    if (curves[c].master)
                        p[c] = tone::curveMix(p[c], curves[c].master->lookup(filterrows::fraction(p[c])), w);
                }
            }
        });
    } else {
        // Each step of a byte depends on the byte alone: the curves at every level, and
        // unmasked the two steps composed.
        struct Levels
        {
            float own[256];
            float master[256];
            uint8_t composed[256];
        };
        // There is room for three colour channels, the same number rgbCurves fills in, so
        // colorChannels must not exceed 3.
        Levels levels[3];
        for (int c = 0; c < colorChannels; ++c) {
            for (int v = 0; v < 256; ++v) {
                const uint8_t b = static_cast<uint8_t>(v);
                // The 0 for a skipped curve is never read, because each later use tests the same
                // pointer first.
                levels[c].own[v] = curves[c].own ? curves[c].own->lookup(filterrows::fraction(b)) : 0.0f;
                levels[c].master[v] = curves[c].master ? curves[c].master->lookup(filterrows::fraction(b)) : 0.0f;
            }
            // This needs a loop of its own: the own curve can send a level to any other, so the
            // master's table must be complete before it is looked up there.
            for (int v = 0; v < 256; ++v) {
                uint8_t b = static_cast<uint8_t>(v);
                if (curves[c].own)
                    b = tone::curveMix(b, levels[c].own[b], amount);
                if (curves[c].master)
                    b = tone::curveMix(b, levels[c].master[b], amount);
                levels[c].composed[v] = b;
            }
        }
        filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
            uint8_t* p = image.row(y);
            // composed was built for the one strength Amount, so it fits rows without weights and
            // needs a single lookup per sample. Behind a mask the mix changes from pixel to pixel,
            // so those rows take the two steps separately.
            if (!weights) {
                for (int x = 0; x < width; ++x, p += step)
                    for (int c = 0; c < colorChannels; ++c)
                        p[c] = levels[c].composed[p[c]];
                return;
            }
            for (int x = 0; x < width; ++x, p += step) {
                const float w = weights[x];
                for (int c = 0; c < colorChannels; ++c) {
                    if (curves[c].own)
                        p[c] = tone::curveMix(p[c], levels[c].own[p[c]], w);
                    if (curves[c].master)
                        p[c] = tone::curveMix(p[c], levels[c].master[p[c]], w);
                }
            }
        });
    }
}

template <typename Image>
void rgbCurves(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float amount = filter.floatAt(4);
    // Tested before any curve is looked at, so a filter at zero costs no table building.
    if (amount == 0.0f)
        return;
    const Curve* master = filter.curveAt(3);
    if (tone::isIdentityCurve(master))
        master = nullptr;
    ChannelCurves curves[3];
    bool any = false;
    // All three entries are filled whatever the picture holds. A picture with one colour channel
    // uses just the first, so the Red curve and the master act on it.
    for (int c = 0; c < 3; ++c) {
        const Curve* own = filter.curveAt(c);
        curves[c] = {tone::isIdentityCurve(own) ? nullptr : own, master};
        any = any || curves[c].own || master;
    }
    // With nothing but identity curves the picture isn't touched, and no tables are built.
    if (any)
        applyRGBCurves(image, ctx, amount, curves);
}

// Every sample, alpha included: (A 255) y + (1 - A) v.
inline float combinedCurve(float v, float y, float a)
{
    // With v = 100, curve height 0.8 and Amount 0.5 this gives 102 + 50 = 152. The float form
    // doesn't clamp; the byte form below saturates.
    return a * 255.0f * y + (1.0f - a) * v;
}
inline uint8_t combinedCurve(uint8_t v, float y, float a)
{
    return saturateToByte(static_cast<double>(a * 255.0f * y) + static_cast<double>(v) * (1.0f - a));
}

template <typename Image>
void rgbCombinedCurve(const ImageMod& filter, Image& image)
{
    float amount;
    const Curve* curve = filter.curveAt(1);
    // amount has no value until amountIfFloat succeeds, so that call must stay first in the chain.
    if (!tone::amountIfFloat(filter, amount) || amount == 0.0f || tone::isIdentityCurve(curve))
        return;
    const std::size_t samples = image.rowLength();
    if constexpr (std::is_same_v<Image, FloatImage>) {
        // Passing no context leaves a mask without effect here: the one Amount holds for the whole
        // picture.
        filterrows::forEachRow(image, nullptr, [&](int y, const float*) {
            float* p = image.row(y);
            for (std::size_t i = 0; i < samples; ++i)
                p[i] = combinedCurve(p[i], curve->lookup(filterrows::fraction(p[i])), amount);
        });
    } else {
        const tone::CurveLevels levels(*curve);
        // Curve and Amount are both folded into this table, so the rows need one lookup per sample
        // and no arithmetic.
        uint8_t mapped[256];
        for (int v = 0; v < 256; ++v)
            mapped[v] = combinedCurve(static_cast<uint8_t>(v), levels.y[v], amount);
        filterrows::forEachRow(image, nullptr, [&](int y, const float*) {
            uint8_t* p = image.row(y);
            for (std::size_t i = 0; i < samples; ++i)
                p[i] = mapped[p[i]];
        });
    }
}

} // namespace

ImageModRGBCurves::ImageModRGBCurves(Curve red, Curve green, Curve blue, Curve master, float amount)
    : ImageMod(GrowString("RGB Curves"), GrowString("R,G,B Curves"))
{
    const char* const names[3] = {"Red", "Green", "Blue"};
    const Curve* channels[3] = {&red, &green, &blue};
    for (int c = 0; c < 3; ++c)
        addVariable(ImageModVariable(GrowString(names[c])).setCurve(*channels[c]));
    addVariable(ImageModVariable(GrowString("RGB"), false).setCurve(master));
    // Added after the four curves, Amount lands at index 4, where rgbCurves reads it; the master
    // sits at 3.
    tone::addAmount(*this, amount, 1.0f);
    for (int c = 0; c < 3; ++c) {
        // Gives each channel its own animator numbers, so the three curves aren't animated alike:
        // red gets 2.135, 2.737 and 2.464, blue 2.775, 2.237 and 1.724.
        const double shift = static_cast<double>(c);
        addCurveAnimator(variableAt(c),
                         {GrowString("0 0 0 .1 0 0"), GrowString(".5 .7 .5 .3 .5 .7"), GrowString("1 1 1 .9 1 1")},
                         {static_cast<float>(2.135 + 0.32 * shift), static_cast<float>(2.737 - 0.25 * shift),
                          static_cast<float>(2.464 - 0.37 * shift)});
    }
    setDescription(GrowString("Adjust separate curves for red, green, and blue components."));
}

// The new filter has default curves and full Amount; none of this filter's settings are passed on
// here.
ImageMod* ImageModRGBCurves::clone() const
{
    return new ImageModRGBCurves(Curve(), Curve(), Curve(), Curve(), 1.0f);
}

void ImageModRGBCurves::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    rgbCurves(*this, image, ctx);
}

void ImageModRGBCurves::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    rgbCurves(*this, image, ctx);
}

ImageModRGBCombinedCurve::ImageModRGBCombinedCurve(float amount, Curve curve)
    : ImageMod(GrowString("RGB Curve"), GrowString("RGB Curve"))
{
    // Here Amount comes first and the curve second, the reverse of the filter above, and
    // rgbCombinedCurve reads the curve at index 1.
    tone::addAmount(*this, amount, 1.0f);
    addVariable(ImageModVariable(GrowString("Curve")).setCurve(curve));
    setDescription(GrowString("Adjust RGB values together using a curve editor."));
}

ImageMod* ImageModRGBCombinedCurve::clone() const
{
    return new ImageModRGBCombinedCurve(1.0f, Curve());
}

void ImageModRGBCombinedCurve::processFloat(FloatImage& image, const FilterRenderContext*)
{
    rgbCombinedCurve(*this, image);
}

void ImageModRGBCombinedCurve::processByte(ByteImage& image, const FilterRenderContext*)
{
    rgbCombinedCurve(*this, image);
}
