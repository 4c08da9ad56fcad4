#pragma once

// What the colour filters share: their "Amount" setting, the row loop that hands each
// row its mask weights, the store of a computed sample, and the 8-bit level tables of
// the kernels whose new sample depends on the old one alone.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/pixelops.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace colour {

constexpr float kInv255 = 0.003921569f; // 1/255 in single precision

// Appends "Amount" on 0 .. 1 with both clamps, shown as 0 .. 100.
inline ImageModVariable* addPercentAmount(ImageMod& filter, float amount, bool shown = true)
{
    return filter.addVariable(
        ImageModVariable(GrowString("Amount"), shown).setFloat(amount, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
}

// The "Amount" (variable 0) and "Color" (variable 1) of the filters that lay one colour
// over the picture at one strength: the colour, or null when the filter changes nothing
// (Amount 0, no Color, no pixels).
inline const ImageModVariableDataColor* amountAndColor(const ImageMod& filter, const void* pixels, float& amount)
{
    amount = filter.floatAt(0);
    const ImageModVariableDataColor* color = filter.valueAt<ImageModVariableDataColor>(1);
    return amount == 0.0f || !pixels ? nullptr : color;
}

// Appends a Color setting of that name.
inline ImageModVariable* addColor(ImageMod& filter, const char* name, const ColorRGBA& c)
{
    return filter.addVariable(ImageModVariable(GrowString(name)).setColorValue(c.r, c.g, c.b, c.a));
}

// A computed sample into the image: floats as they are, bytes truncated and saturated
// (NaN to 0), in single precision so that the store vectorises.
inline void store(float& sample, float v)
{
    sample = v;
}
inline void store(uint8_t& sample, float v)
{
    sample = static_cast<uint8_t>(clampFloat(v, 0.0f, 255.0f));
}

// The blends of pixelops by the image's type, for kernels written once for both.
inline void colorBlend(const FloatImage& image, float* p, const BlendColor& color, float w)
{
    colorBlendFloat(image, p, color, w);
}
inline void colorBlend(const ByteImage& image, uint8_t* p, const BlendColor& color, float w)
{
    colorBlendByte(image, p, color, w);
}
inline void colorizeTowardColor(const FloatImage& image, float* p, const BlendColor& color, float w)
{
    colorizeTowardColorFloat(image, p, color, w);
}
inline void colorizeTowardColor(const ByteImage& image, uint8_t* p, const BlendColor& color, float w)
{
    colorizeTowardColorByte(image, p, color, w);
}
inline void hueBlend(const FloatImage& image, float* p, const BlendColor& color, float w)
{
    hueBlendFloat(image, p, color, w);
}
inline void hueBlend(const ByteImage& image, uint8_t* p, const BlendColor& color, float w)
{
    hueBlendByte(image, p, color, w);
}

// body(row, weights) for every row of the image on the parallel helper: row points at
// the row's first sample, weights at the mask's image.width weights for the row, or is
// null when the context has no mask.
template <typename Image, typename Body>
void forEachRow(Image& image, const FilterRenderContext* ctx, const Body& body)
{
    const ImageModSelector* mask = contextMask(ctx);
    if (!mask) {
        parallelFor(0, image.height, [&](int y) { body(image.row(y), static_cast<const float*>(nullptr)); });
        return;
    }
    parallelForMaskedRows(*mask, image, contextRegion(ctx), [&](int y, const float* weights) { body(image.row(y), weights); });
}

// The new value of each level 0..255 of each of the three colour channels, for 8-bit
// kernels whose result for a sample depends on that sample alone: level(k, v) is what
// the float arithmetic gives for level v of channel k, stored as the kernel stores it.
struct ChannelLevels
{
    template <typename Level>
    explicit ChannelLevels(const Level& level)
    {
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v)
                store(table[k][v], level(k, static_cast<float>(v)));
    }

    // The colour channels (the first colorChannels samples) of count pixels from p on.
    void apply(uint8_t* p, std::size_t count, int channels, int colorChannels) const
    {
        for (std::size_t x = 0; x < count; ++x, p += channels)
            for (int k = 0; k < colorChannels; ++k)
                p[k] = table[k][p[k]];
    }

    uint8_t table[3][256];
};

inline std::size_t pixelCount(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// body(pixel) for every pixel in buffer order on the calling thread, for the older
// filters that walk the picture serially.
template <typename Image, typename Body>
void forEachPixelSerially(Image& image, const Body& body)
{
    const std::size_t count = pixelCount(image.width, image.height);
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    auto* p = image.buffer;
    for (std::size_t i = 0; i < count; ++i, p += channels)
        body(p);
}

// Serially sets channel k (below n) of every pixel to channel(k, sample), for kernels
// whose new sample depends on the old one alone; 8-bit images through ChannelLevels.
template <typename Image, typename Channel>
void applyChannelsSerially(Image& image, int n, const Channel& channel)
{
    if constexpr (std::is_same_v<Image, ByteImage>) {
        const ChannelLevels levels(channel);
        levels.apply(image.buffer, pixelCount(image.width, image.height), image.channels, n);
    } else {
        forEachPixelSerially(image, [&](float* p) {
            for (int k = 0; k < n; ++k)
                p[k] = channel(k, p[k]);
        });
    }
}

} // namespace colour
