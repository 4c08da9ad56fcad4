#pragma once

// Helpers for the mask tests: a selector prepared as a render would prepare it, and
// its weights read back pixel by pixel.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <cstddef>
#include <type_traits>
#include <vector>

// Prepares the selector for the image (with the region, or none) as the render does.
template <typename Image>
void prepareFor(ImageModSelector& selector, const Image& image, const RenderRegion* region)
{
    FilterRenderContext ctx;
    ctx.region = const_cast<RenderRegion*>(region);
    if constexpr (std::is_same_v<Image, FloatImage>)
        selector.prepareMask(image, ctx);
    else
        selector.prepareMaskByte(image, ctx);
}

template <typename Image>
float weightAt(const ImageModSelector& selector, const Image& image, int x, int y)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        return selector.maskWeightFloat(image, x, y, nullptr);
    else
        return selector.maskWeightByte(image, x, y, nullptr);
}

// The weight of one pixel of the image after preparing for it.
template <typename Image>
float preparedWeight(ImageModSelector& selector, const Image& image, int x, int y,
                     const RenderRegion* region = nullptr)
{
    prepareFor(selector, image, region);
    return weightAt(selector, image, x, y);
}

// Every weight, row after row, asked pixel by pixel.
template <typename Image>
std::vector<float> pixelWeights(const ImageModSelector& selector, const Image& image)
{
    std::vector<float> weights;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            weights.push_back(weightAt(selector, image, x, y));
    return weights;
}

// Every weight, asked a row at a time.
template <typename Image>
std::vector<float> rowWeights(const ImageModSelector& selector, const Image& image)
{
    std::vector<float> weights(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        float* row = weights.data() + static_cast<std::size_t>(y) * image.width;
        if constexpr (std::is_same_v<Image, FloatImage>)
            selector.maskWeightsFloat(image, y, nullptr, row);
        else
            selector.maskWeightsByte(image, y, nullptr, row);
    }
    return weights;
}

// A one-pixel float image of the colour (0..255).
inline FloatImage colourPixel(float r, float g, float b)
{
    FloatImage image(1, 1, 3);
    image.buffer[0] = r;
    image.buffer[1] = g;
    image.buffer[2] = b;
    return image;
}
