#pragma once

// What the colour filters share beside the engine's row helpers (filterrows.h): their
// "Amount" setting, and the 8-bit level tables of the kernels whose new sample depends
// on the old one alone.

#include "filters/engine/filterrows.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/pixelops.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace colour {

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

// The blends of pixelops by the image's type, for kernels written once for both.
inline void colorBlend(const FloatImage& image, float* p, const HsvColor& color, float w)
{
    colorBlendFloat(image, p, color, w);
}
inline void colorBlend(const ByteImage& image, uint8_t* p, const HsvColor& color, float w)
{
    colorBlendByte(image, p, color, w);
}
inline void colorizeTowardColor(const FloatImage& image, float* p, const HsvColor& color, float w)
{
    colorizeTowardColorFloat(image, p, color, w);
}
inline void colorizeTowardColor(const ByteImage& image, uint8_t* p, const HsvColor& color, float w)
{
    colorizeTowardColorByte(image, p, color, w);
}
inline void hueBlend(const FloatImage& image, float* p, const HsvColor& color, float w)
{
    hueBlendFloat(image, p, color, w);
}
inline void hueBlend(const ByteImage& image, uint8_t* p, const HsvColor& color, float w)
{
    hueBlendByte(image, p, color, w);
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
                filterrows::store(table[k][v], level(k, static_cast<float>(v)));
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

// Sets channel k (below n) of every pixel to channel(k, sample), the rows in parallel,
// for kernels whose new sample depends on the old one alone; 8-bit images through
// ChannelLevels.
template <typename Image, typename Channel>
void applyChannels(Image& image, int n, const Channel& channel)
{
    if constexpr (std::is_same_v<Image, ByteImage>) {
        const ChannelLevels levels(channel);
        const std::size_t width = static_cast<std::size_t>(image.width);
        filterrows::forEachRow(image, nullptr,
                               [&](int y, const float*) { levels.apply(image.row(y), width, image.channels, n); });
    } else {
        filterrows::forEachPixel(image, [&](float* p) {
            for (int k = 0; k < n; ++k)
                p[k] = channel(k, p[k]);
        });
    }
}

} // namespace colour
