#pragma once

// The row loops and sample helpers that filter kernels share, written once for float
// and 8-bit images:
//     filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
//         auto* p = image.row(y); // weights: the mask's row, or null without a mask
//         ...
//         filterrows::store(p[k], value); // bytes truncate and saturate, NaN to 0
//     });
// forEachRow runs the rows on the parallel helper, fetching a row of mask weights into
// scratch made once per block of rows; forEachRowSerial does the same on the calling
// thread for the kernels that run serially. forEachPixel hands a kernel whose pixels
// depend on themselves alone one pixel at a time, the rows in parallel.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace filterrows {

constexpr float kInv255 = 0.003921569f; // 1/255 in single precision

// Every byte's exact quotient by 255, worked out when the program is built.
struct ByteFractions
{
    constexpr ByteFractions() : of{}
    {
        for (int v = 0; v < 256; ++v)
            of[v] = static_cast<float>(v) / 255.0f;
    }
    float of[256];
};
inline constexpr ByteFractions kByteFractions{};

// A sample as a fraction of 255: float samples by the single-precision 1/255, bytes by
// the exact quotient.
inline float fraction(float v)
{
    return v * kInv255;
}
inline float fraction(uint8_t v)
{
    return kByteFractions.of[v];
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

// The first three samples of a pixel; one of fewer channels is read as grey (v, v, v).
template <typename Sample>
inline void loadRgb(const Sample* p, int channels, Sample* rgb)
{
    if (channels >= 3) {
        rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
    } else {
        rgb[0] = rgb[1] = rgb[2] = p[0];
    }
}
// Writes three samples back, or only the first to a pixel of fewer channels.
template <typename Sample>
inline void storeRgb(Sample* p, int channels, const Sample* rgb)
{
    p[0] = rgb[0];
    if (channels >= 3)
        p[1] = rgb[1], p[2] = rgb[2];
}

// body(y, weights) for every row y of the image on the parallel helper; weights holds
// the mask's image.width weights of row y, or is null when the context has no mask.
template <typename Image, typename Body>
void forEachRow(Image& image, const FilterRenderContext* ctx, const Body& body)
{
    if (!image.buffer)
        return;
    if (const ImageModSelector* mask = contextMask(ctx)) {
        parallelForMaskedRows(*mask, image, contextRegion(ctx), body);
        return;
    }
    parallelFor(0, image.height, [&](int y) { body(y, static_cast<const float*>(nullptr)); });
}

// forEachRow for a kernel applied to a copy of from, written into image: image takes
// from's shape, and each row is copied as it is reached, before its weights are asked,
// so the pixels are those of copying the whole image first while the memory is read
// and written once. False when image cannot be allocated.
template <typename Image, typename Body>
bool forEachRowFrom(const Image& from, Image& image, const FilterRenderContext* ctx, const Body& body)
{
    if (&from == &image) {
        forEachRow(image, ctx, body);
        return true;
    }
    if (!image.takeShape(from))
        return false;
    if (!image.buffer || !from.buffer)
        return true;
    const std::size_t rowBytes = image.rowLength() * sizeof(*image.buffer);
    const ImageModSelector* mask = contextMask(ctx);
    const RenderRegion* region = contextRegion(ctx);
    parallelForBlocks(0, image.height, [&](int first, int end) {
        std::vector<float> weights(mask ? static_cast<std::size_t>(image.width) : 0);
        for (int y = first; y < end; ++y) {
            std::memcpy(image.row(y), from.row(y), rowBytes);
            if (mask)
                mask->maskWeights(image, y, region, weights.data());
            body(y, static_cast<const float*>(mask ? weights.data() : nullptr));
        }
    });
    return true;
}

// The same rows in order on the calling thread, for the kernels that run serially.
template <typename Image, typename Body>
void forEachRowSerial(Image& image, const FilterRenderContext* ctx, const Body& body)
{
    if (!image.buffer)
        return;
    const ImageModSelector* mask = contextMask(ctx);
    std::vector<float> weights(mask ? static_cast<std::size_t>(image.width) : 0);
    for (int y = 0; y < image.height; ++y) {
        if (mask)
            mask->maskWeights(image, y, contextRegion(ctx), weights.data());
        body(y, static_cast<const float*>(mask ? weights.data() : nullptr));
    }
}

// body(samples, weights) for every row on the parallel helper, the samples as floats,
// for kernels whose 8-bit arithmetic is their float arithmetic on the byte values: a
// float row is the image's own; an 8-bit row is converted into scratch made once per
// block of rows and stored back truncated and saturated, so that the arithmetic
// vectorises as the float kernel's does. weights as for forEachRow.
template <typename Body>
void forEachRowAsFloats(FloatImage& image, const FilterRenderContext* ctx, const Body& body)
{
    forEachRow(image, ctx, [&](int y, const float* weights) { body(image.row(y), weights); });
}

template <typename Body>
void forEachRowAsFloats(ByteImage& image, const FilterRenderContext* ctx, const Body& body)
{
    if (!image.buffer)
        return;
    const ImageModSelector* mask = contextMask(ctx);
    const RenderRegion* region = contextRegion(ctx);
    const std::size_t length = image.rowLength();
    parallelForBlocks(0, image.height, [&](int first, int end) {
        std::vector<float> scratch(length);
        std::vector<float> rowWeights(mask ? static_cast<std::size_t>(image.width) : 0);
        // Plain locals: the byte stores could alias a vector's pointer or a captured
        // count, which would keep the loops from vectorising.
        const std::size_t n = length;
        float* const samples = scratch.data();
        float* const weights = mask ? rowWeights.data() : nullptr;
        for (int y = first; y < end; ++y) {
            uint8_t* const row = image.row(y);
            for (std::size_t i = 0; i < n; ++i)
                samples[i] = row[i];
            if (mask)
                mask->maskWeights(image, y, region, weights);
            body(samples, static_cast<const float*>(weights));
            for (std::size_t i = 0; i < n; ++i)
                store(row[i], samples[i]);
        }
    });
}

// width x height, or 0 when either is not positive.
inline std::size_t pixelCount(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// body(pixel) for every pixel in buffer order on the calling thread, for the older
// filters that walk the picture serially.
template <typename Image, typename Body>
void forEachPixelSerially(Image& image, const Body& body)
{
    const std::size_t count = image.buffer ? pixelCount(image.width, image.height) : 0;
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    auto* p = image.buffer;
    for (std::size_t i = 0; i < count; ++i, p += channels)
        body(p);
}

// body(pixel) for every pixel, the rows on the parallel helper, for the kernels whose
// new pixel depends on that pixel alone (and on settings).
template <typename Image, typename Body>
void forEachPixel(Image& image, const Body& body)
{
    if (!image.buffer)
        return;
    const int width = image.width;
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    parallelFor(0, image.height, [&](int y) {
        auto* p = image.row(y);
        for (int x = 0; x < width; ++x, p += channels)
            body(p);
    });
}

} // namespace filterrows
