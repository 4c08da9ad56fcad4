#pragma once

// What the three hue curve filters (Hue Shift, Hue Saturation, Hue Exposure) share:
// their two settings, "Amount" and the periodic "Hue Region" curve over the hue circle,
// with its animators; the test that lets a render skip every row; the curve's value at
// a hue; and the row loop that hands each pixel its effective amount.

#include "filters/colour/colourfilters.h"
#include "utilities/colormath.h"
#include "utilities/curve.h"

#include <initializer_list>

namespace huecurves {

// Five points on the middle line: the curve the catalogue and clone() build, which
// changes nothing.
inline constexpr const char* kFlatCurve = "0 .5 .25 .5 .5 .5 .75 .5 1 .5";

// Adds "Amount" (0 .. 1, shown as 0 .. 100) and "Hue Region" (a periodic copy of the
// curve), then the animators: the curve's points along their keyframe texts, one
// second each; when animateAmount, ".5 1 .5" on the Amount over 4.431 s; last the
// hue offset through a full turn every 3 s.
void addSettings(ImageMod& filter, const Curve& curve, std::initializer_list<const char*> pointKeyframes,
                 bool animateAmount);

// The settings of one render: the Amount and the curve with its hue offset.
struct HueCurve
{
    float amount = 0.0f;
    const Curve* curve = nullptr;

    // The curve at a hue in degrees: x = ((hue - offset + 360) mod 360) / 360.
    float at(float hue) const { return curve->lookup(remainder360(hue - curve->hueOffset + 360.0f) / 360.0f); }
};

// False when the render leaves the image as it is: Amount 0 (or no Float), no curve,
// every control point at .5, or fewer than three channels, which have no hue.
bool prepare(const ImageMod& filter, int channels, const void* pixels, HueCurve& setup);

// The row body of the loops below: step(pixel, a) for each pixel of the row, with a the
// Amount times the mask's weight; a pixel whose a is 0 is not touched.
template <typename Sample, typename Step>
void eachPixelOfRow(Sample* p, const float* weights, int width, int channels, float amount, const Step& step)
{
    if (!weights) {
        for (int x = 0; x < width; ++x, p += channels)
            step(p, amount);
        return;
    }
    for (int x = 0; x < width; ++x, p += channels) {
        const float a = weights[x] * amount;
        if (a != 0.0f)
            step(p, a);
    }
}

// step(float* pixel, a) for every pixel of the image, rows in parallel; an 8-bit row is
// handed over as floats and stored back truncated, for steps whose 8-bit arithmetic is
// the float arithmetic on the byte values.
template <typename Image, typename Step>
void forEachPixel(Image& image, const FilterRenderContext* ctx, float amount, const Step& step)
{
    filterrows::forEachRowAsFloats(image, ctx, [&](float* p, const float* weights) {
        eachPixelOfRow(p, weights, image.width, image.channels, amount, step);
    });
}

// The same with the image's own samples, for steps with an 8-bit arithmetic of their own.
template <typename Image, typename Step>
void forEachPixelInPlace(Image& image, const FilterRenderContext* ctx, float amount, const Step& step)
{
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        eachPixelOfRow(image.row(y), weights, image.width, image.channels, amount, step);
    });
}

} // namespace huecurves
