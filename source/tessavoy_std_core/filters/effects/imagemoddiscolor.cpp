/*
 * Tints a picture by moving each colour sample toward white or black with a strength read from two
 * octaves of value noise. Both process methods hand over to one template, discolorKernel, which
 * first turns the settings and the render region into noise coordinates and then works through the
 * rows. Overloads of tintChannel and storeTinted, chosen by sample type, keep the float and 8-bit
 * arithmetic apart. The kernel reads its settings by index, so the order in which the constructor
 * adds them is binding.
 */
#include "filters/effects/imagemoddiscolor.h"

#include "filters/engine/filterrows.h"
#include "filters/engine/pixelops.h"
#include "filters/engine/renderregion.h"
#include "utilities/colormath.h"

#include <cmath>
#include <cstdint>

namespace {

// Scale and Stretch as frequency factors: up to 1 as they are, above 1 as 1 / (2 - v),
// 2 itself taken as 1.9999 (about 9998).
float frequencyFactor(const ImageMod& filter, int index)
{
    float v = filter.floatAt(index);
    // Exactly 2 would divide by zero below. As examples, 0.5 stays 0.5 and 1.5 becomes 1 / 0.5 =
    // 2.
    if (v == 2.0f)
        v = 1.9999f;
    return v > 1.0f ? 1.0f / (2.0f - v) : v;
}

// powerEaseInOut(a, 3): 0 up to 0, (2a)^3 / 2 below 0.5, 1 from 1 on, else
// 1 - (2 - 2a)^3 / 2; the cube formed in double precision (one rounding to float, where a
// power function costs as much as the rest of the pixel).
inline float cubicEase(float a)
{
    const auto cube = [](float x) { return static_cast<float>(static_cast<double>(x) * x * x); };
    // Written as a negated test so that a NaN also ends as 0.
    if (!(a > 0.0f))
        return 0.0f;
    if (a < 0.5f)
        return cube(2.0f * a) / 2.0f;
    if (a >= 1.0f)
        return 1.0f;
    return 1.0f - cube(2.0f - 2.0f * a) / 2.0f;
}

// One channel moved toward white (component above mid-grey) or black by g; the 8-bit
// white branch in double precision.
inline float tintChannel(float v, float c, float g)
{
    return overlayBlendChannel(v, c, g);
}
inline double tintChannel(uint8_t v, float c, float g)
{
    // With component 255 and g = 1 the factors come to about 1, so v lands on 255; with component
    // 0 the other branch takes v down to about 0.
    if (c > 127.5f)
        return v + static_cast<double>(c - 127.5f) * static_cast<double>(0.007843138f) * static_cast<double>(g) *
                       (255.0 - v);
    return clampFloat(v - (127.5f - c) * 0.007843138f * g * v, 0.0f, 255.0f);
}

inline void storeTinted(float& sample, float v)
{
    sample = v;
}
inline void storeTinted(uint8_t& sample, double v)
{
    sample = saturateToByte(v); // clamped to 0..255 and truncated, in double precision
}

template <typename Image>
void discolorKernel(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float amount = filter.floatAt(0); // 0 when it holds no Float
    const ImageModVariableDataColor* color = filter.valueAt<ImageModVariableDataColor>(2);
    if (amount == 0.0f || !color || !image.buffer)
        return;
    const float components[3] = {color->red, color->green, color->blue};

    const RenderRegion* region = contextRegion(ctx);
    std::int64_t visibleWidth = image.width;
    std::int64_t originShiftX = 0;
    std::int64_t originY = 0;
    if (region) {
        visibleWidth = static_cast<std::int64_t>(region->fullWidth) - region->frameRight - region->frameLeft;
        // Turns a column of this image into a column of the visible picture: with offsetX 300 and
        // frameLeft 50, column 0 here is visible column 250.
        originShiftX = static_cast<std::int64_t>(region->offsetX) - region->frameLeft;
        originY = static_cast<std::int64_t>(region->offsetY) - region->frameTop;
    }
    // At a Scale factor of 1 the visible width spans 1.35 noise units, whatever the render size.
    const float q = static_cast<float>(1.35 / static_cast<double>(visibleWidth));
    const float stepX = q * frequencyFactor(filter, 3);
    const float stretch = frequencyFactor(filter, 4);
    // Measured in visible widths: Offset 0 gives -4.32 and Offset 100 gives -7.32.
    const float slide = static_cast<float>(-static_cast<double>(filter.floatAt(1) + 144.0f) * 0.03);
    // Saturated, so that no Offset or picture size can overflow the origin.
    const std::int64_t originX =
        saturateToInt(slide * static_cast<float>(visibleWidth) + static_cast<float>(originShiftX));

    const int width = image.width;
    const int channels = image.channels;
    const int colorChannels = image.colorChannels;
    const auto tintRow = [&](int y, const float* weights) {
        auto* p = image.row(y);
        // The vertical step also comes from the width, so blotches keep their proportions in tall
        // and wide pictures until Stretch changes them.
        const float v = std::fabs(static_cast<float>(y + originY) * stepX * stretch);
        ValueNoiseRow coarse(v);
        ValueNoiseRow fine(2.0f * v);
        for (int x = 0; x < width; ++x, p += channels) {
            const float u = std::fabs(static_cast<float>(x + originX) * stepX);
            // The fine octave runs at twice the frequency and half the weight. Clamping before
            // halving keeps n within -0.5 to 0.5, so the ease below receives 0 to 1.
            const float n = clampFloat(coarse.at(u) + 0.5f * fine.at(2.0f * u), -1.0f, 1.0f) * 0.5f;
            float g = cubicEase(n + 0.5f);
            if (weights)
                g *= weights[x];
            g *= amount;
            if (g == 0.0f)
                continue;
            // Samples beyond the colour channels are left as they were.
            for (int k = 0; k < colorChannels; ++k)
                storeTinted(p[k], tintChannel(p[k], components[k], g));
        }
    };
    filterrows::forEachRow(image, ctx, tintRow);
}

} // namespace

ImageModDiscolor::ImageModDiscolor(float amount, float offset, const ColorRGBA& color, float scale, float stretch)
    : ImageMod(GrowString("Discolor"), GrowString("Discolor"))
{
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(amount, 0.0f, 1.0f, true, true));
    addVariable(ImageModVariable(GrowString("Offset")).setFloat(offset, 0.0f, 100.0f, false, false));
    addVariable(ImageModVariable(GrowString("Color")).setColorValue(color.r, color.g, color.b, color.a));
    addVariable(ImageModVariable(GrowString("Scale")).setFloat(scale, 0.0f, 2.0f, true, true));
    addVariable(ImageModVariable(GrowString("Stretch")).setFloat(stretch, 0.0f, 2.0f, true, true));
    setDescription(GrowString("Apply uneven discoloration to the image."));
}

ImageMod* ImageModDiscolor::clone() const
{
    // The copy starts from these fixed settings, not from the current values of this object.
    return new ImageModDiscolor(1.0f, 0.0f, ColorRGBA(255, 127, 0, 255), 1.0f, 1.0f);
}

void ImageModDiscolor::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    discolorKernel(*this, image, ctx);
}

void ImageModDiscolor::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    discolorKernel(*this, image, ctx);
}
