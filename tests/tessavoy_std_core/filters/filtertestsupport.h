#pragma once

// Small pictures, masks and comparisons for the tests of the filters.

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
#include <type_traits>

namespace filtertest {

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

// Weights in 0..1 that change along both axes, asked pixel by pixel.
class GridMask : public ImageModSelector
{
public:
    GridMask() : ImageModSelector(GrowString("Grid Mask"), GrowString("")) {}
    ImageMod* clone() const override { return new GridMask; }
    float maskWeightFloat(const FloatImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    float maskWeightByte(const ByteImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    static float at(int x, int y) { return static_cast<float>((x * 7 + y * 3) % 11) / 10.0f; }
};

// Lets only the left half of the picture through.
class LeftHalfMask : public ImageModSelector
{
public:
    LeftHalfMask() : ImageModSelector(GrowString("Left Half"), GrowString("")) {}
    ImageMod* clone() const override { return new LeftHalfMask; }
    float maskWeightFloat(const FloatImage& image, int x, int, const RenderRegion*) const override
    {
        return x < image.width / 2 ? 1.0f : 0.0f;
    }
    float maskWeightByte(const ByteImage& image, int x, int, const RenderRegion*) const override
    {
        return x < image.width / 2 ? 1.0f : 0.0f;
    }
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

// Every sample of a new picture at one value.
template <typename Image>
Image filled(int width, int height, int channels, float value)
{
    Image image(width, height, channels);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<decltype(+image.buffer[0])>(value);
    return image;
}

// Sample k of pixel (x, y), and its setter.
template <typename Image>
float sampleAt(const Image& image, int x, int y, int channel = 0)
{
    return static_cast<float>(image.row(y)[static_cast<std::size_t>(x) * image.channels + channel]);
}

template <typename Image>
void setSample(Image& image, int x, int y, int channel, float value)
{
    image.row(y)[static_cast<std::size_t>(x) * image.channels + channel] =
        static_cast<decltype(+image.buffer[0])>(value);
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

// The filter's render of a copy of the image.
inline FloatImage rendered(ImageMod& filter, const FloatImage& image, const FilterRenderContext* ctx = nullptr)
{
    FloatImage copy = image;
    filter.processFloat(copy, ctx);
    return copy;
}

inline ByteImage rendered(ImageMod& filter, const ByteImage& image, const FilterRenderContext* ctx = nullptr)
{
    ByteImage copy = image;
    filter.processByte(copy, ctx);
    return copy;
}

// Each sample of the image is within tolerance of the expected one.
inline void expectSamples(const FloatImage& image, std::initializer_list<float> expected, float tolerance,
                          const char* what)
{
    ASSERT_EQ(image.sampleCount(), expected.size()) << what;
    int k = 0;
    for (float e : expected) {
        EXPECT_NEAR(image.buffer[k], e, tolerance) << what << ", sample " << k;
        ++k;
    }
}

inline void expectSamples(const ByteImage& image, std::initializer_list<int> expected, const char* what)
{
    ASSERT_EQ(image.sampleCount(), expected.size()) << what;
    int k = 0;
    for (int e : expected) {
        EXPECT_EQ(image.buffer[k], e) << what << ", sample " << k;
        ++k;
    }
}

} // namespace filtertest
