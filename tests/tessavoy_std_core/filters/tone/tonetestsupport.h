#pragma once

// Small pictures, masks and comparisons for the tone filter tests.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

namespace tonetest {

// A mask of one weight everywhere.
class FlatMask : public ImageModSelector
{
public:
    explicit FlatMask(float w) : ImageModSelector(GrowString("Flat Mask"), GrowString("")), weight(w) {}
    ImageMod* clone() const override { return new FlatMask(weight); }
    float maskWeightFloat(const FloatImage&, int, int, const RenderRegion*) const override { return weight; }
    float maskWeightByte(const ByteImage&, int, int, const RenderRegion*) const override { return weight; }
    float weight;
};

// Weights in 0..1 that change along both axes.
class GridMask : public ImageModSelector
{
public:
    GridMask() : ImageModSelector(GrowString("Grid Mask"), GrowString("")) {}
    ImageMod* clone() const override { return new GridMask; }
    float maskWeightFloat(const FloatImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    float maskWeightByte(const ByteImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    static float at(int x, int y) { return static_cast<float>((x * 7 + y * 3) % 11) / 10.0f; }
};

inline FilterRenderContext masked(ImageModSelector* mask)
{
    FilterRenderContext ctx;
    ctx.mask = mask;
    return ctx;
}

// A picture of varied colours (and alpha) over the whole range, 0 and 255 included.
template <typename Image>
Image picture(int channels, int width = 13, int height = 7)
{
    Image image(width, height, channels);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<uint8_t>((i * 53 + 7) % 256);
    return image;
}

// One pixel of the given samples.
template <typename Image>
Image pixel(std::initializer_list<float> samples)
{
    Image image(1, 1, static_cast<int>(samples.size()));
    int k = 0;
    for (float s : samples)
        image.buffer[k++] = static_cast<std::remove_pointer_t<decltype(image.buffer)>>(s);
    return image;
}

template <typename Image>
bool identical(const Image& a, const Image& b)
{
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::memcmp(a.buffer, b.buffer, a.sampleCount() * sizeof(*a.buffer)) == 0;
}

template <typename Image>
void render(ImageMod& filter, Image& image, const FilterRenderContext* ctx = nullptr)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        filter.processFloat(image, ctx);
    else
        filter.processByte(image, ctx);
}

// The filter applied to a copy of the source.
template <typename Image>
Image rendered(ImageMod& filter, const Image& source, const FilterRenderContext* ctx = nullptr)
{
    Image image = source;
    render(filter, image, ctx);
    return image;
}

// A fresh copy of the filter: clone, then its settings.
inline std::unique_ptr<ImageMod> copyOf(const ImageMod& filter)
{
    std::unique_ptr<ImageMod> copy(filter.clone());
    copy->copySettingsFrom(filter);
    return copy;
}

// Every pixel of a render under a varying mask equals that pixel rendered alone under
// its own weight: the kernel asks the right weight for each pixel of every row.
template <typename Image>
void expectWeightsPerPixel(ImageMod& filter, const Image& source)
{
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    const Image whole = rendered(filter, source, &ctx);
    const std::size_t ch = static_cast<std::size_t>(source.channels);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            FlatMask own(GridMask::at(x, y));
            const FilterRenderContext ownCtx = masked(&own);
            Image one(1, 1, source.channels);
            std::memcpy(one.buffer, source.row(y) + x * ch, ch * sizeof(*one.buffer));
            render(filter, one, &ownCtx);
            ASSERT_EQ(std::memcmp(one.buffer, whole.row(y) + x * ch, ch * sizeof(*one.buffer)), 0)
                << filter.name.c_str() << " at " << x << "," << y;
        }
}

// Weight 0 keeps the image bit for bit, weight 1 renders as without a mask.
template <typename Image>
void expectMaskEnds(ImageMod& filter, const Image& source)
{
    FlatMask none(0.0f), full(1.0f);
    const FilterRenderContext noneCtx = masked(&none), fullCtx = masked(&full);
    const Image unmasked = rendered(filter, source);
    EXPECT_FALSE(identical(unmasked, source)) << filter.name.c_str();
    EXPECT_TRUE(identical(rendered(filter, source, &noneCtx), source)) << filter.name.c_str();
    EXPECT_TRUE(identical(rendered(filter, source, &fullCtx), unmasked)) << filter.name.c_str();
}

} // namespace tonetest
