#include "filters/tone/imagemodexposure.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/pixelops.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

const char* const kExposureDescription = "Adjust exposure, which affects the brightness of an image.";

void addAmountVariable(ImageMod& filter, float amount)
{
    filter.addVariable(ImageModVariable(GrowString("Amount")).setFloat(amount, 0.0f, 2.0f, true, true).setDisplayRange(0, 100));
}

std::size_t pixelCount(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// The legacy curve works on v * 0.003921569, which makes 255 a hair above 1: under the
// infinite exponent of Amount 0 or 2 that would become infinity. In-range samples are
// held to 1 at most.
inline float legacyFraction(float v)
{
    const float f = v * 0.003921569f;
    return v <= 255.0f && f > 1.0f ? 1.0f : f;
}

inline float legacyGammaFloat(float v, float a, int version)
{
    if (version == 2) {
        if (a > 1.0f)
            return 255.0f - 255.0f * std::pow(legacyFraction(clampFloat(255.0f - v, 0.0f, 255.0f)), 1.0f / (2.0f - a));
        return 255.0f * std::pow(legacyFraction(clampFloat(v, 0.0f, 255.0f)), 1.0f / a);
    }
    if (a > 1.0f)
        return 255.0f * std::pow(legacyFraction(v), 2.0f - a);
    return 255.0f * std::pow(legacyFraction(v), 1.0f / a);
}

inline uint8_t legacyGammaByte(int v, float a, int version)
{
    const float f = static_cast<float>(v) / 255.0f;
    if (a > 1.0f) {
        if (version == 2)
            return static_cast<uint8_t>(
                255 - saturateToByte(255.0f * std::pow(static_cast<float>(255 - v) / 255.0f, 1.0f / (2.0f - a))));
        return saturateToByte(255.0f * std::pow(f, 2.0f - a));
    }
    return saturateToByte(255.0f * std::pow(f, 1.0f / a));
}

void rowWeights(const ImageModSelector& mask, const FloatImage& image, int y, const RenderRegion* region,
                float* weights)
{
    mask.maskWeightsFloat(image, y, region, weights);
}
void rowWeights(const ImageModSelector& mask, const ByteImage& image, int y, const RenderRegion* region,
                float* weights)
{
    mask.maskWeightsByte(image, y, region, weights);
}

// Runs pixel(i, w) over the pixels [first, end) of a chunk, the mask's weights fetched a
// row at a time; without a mask every weight is 1.
template <typename Image, typename Pixel>
void forWeightedPixels(const ImageModSelector* mask, const Image& image, const RenderRegion* region,
                       std::size_t first, std::size_t end, const Pixel& pixel)
{
    const std::size_t width = static_cast<std::size_t>(image.width);
    std::vector<float> weights(width, 1.0f);
    for (std::size_t i = first; i < end;) {
        const std::size_t y = i / width;
        const std::size_t rowStart = y * width;
        const std::size_t rowEnd = std::min(end, rowStart + width);
        if (mask)
            rowWeights(*mask, image, static_cast<int>(y), region, weights.data());
        for (; i < rowEnd; ++i)
            pixel(i, weights[i - rowStart]);
    }
}

} // namespace

ImageModExposure::ImageModExposure(float amount) : ImageMod(GrowString("Exposure"), GrowString("Exposure"))
{
    addAmountVariable(*this, amount);
    addFloatAnimatorFrames(variableAt(0), GrowString("1.8 .2 1.8"),
                           static_cast<int>(3.0 / static_cast<double>(frameDuration())));
    setDescription(GrowString(kExposureDescription));
}

ImageMod* ImageModExposure::clone() const
{
    return new ImageModExposure(1.0f);
}

void ImageModExposure::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f || !image.buffer)
        return;
    const ImageModSelector* mask = contextMask(ctx);
    const RenderRegion* region = contextRegion(ctx);
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    // exposureShiftFloat with its colour-pull factor worked out once.
    const float factor = exposureSaturationFactor(amount);
    parallelForPixelChunks(pixelCount(image.width, image.height), [&](std::size_t first, std::size_t end) {
        if (!mask) {
            for (std::size_t i = first; i < end; ++i) {
                float* p = image.buffer + i * ch;
                exposurePowerFloat(image, p, amount);
                if (amount < 1.0f)
                    saturationMixFloat(image, p, factor);
            }
            return;
        }
        forWeightedPixels(mask, image, region, first, end, [&](std::size_t i, float w) {
            exposureShiftFloat(image, image.buffer + i * ch, (amount - 1.0f) * w + 1.0f);
        });
    });
}

void ImageModExposure::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f || !image.buffer)
        return;
    const ImageModSelector* mask = contextMask(ctx);
    const RenderRegion* region = contextRegion(ctx);
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    const int colorChannels = image.colorChannels;

    // Unmasked, the power step of a byte depends on the byte alone: look it up.
    ByteImage levels(256, 1, 1);
    const bool useTable = !mask && levels.buffer;
    if (useTable) {
        for (int v = 0; v < 256; ++v) {
            levels.buffer[v] = static_cast<uint8_t>(v);
            exposurePowerByte(levels, levels.buffer + v, amount);
        }
    }
    const float factor = exposureSaturationFactor(amount);
    parallelForPixelChunks(pixelCount(image.width, image.height), [&](std::size_t first, std::size_t end) {
        if (useTable) {
            for (std::size_t i = first; i < end; ++i) {
                uint8_t* p = image.buffer + i * ch;
                for (int k = 0; k < colorChannels; ++k)
                    p[k] = levels.buffer[p[k]];
                if (amount < 1.0f)
                    saturationMixByte(image, p, factor);
            }
            return;
        }
        forWeightedPixels(mask, image, region, first, end, [&](std::size_t i, float w) {
            exposureShiftByte(image, image.buffer + i * ch, (amount - 1.0f) * w + 1.0f);
        });
    });
}

ImageModGammaLegacy::ImageModGammaLegacy(float amount) : ImageMod(GrowString("Gamma"), GrowString("Exposure"))
{
    version = 2;
    addAmountVariable(*this, amount);
    setDescription(GrowString(kExposureDescription));
}

ImageMod* ImageModGammaLegacy::clone() const
{
    return new ImageModGammaLegacy(1.0f);
}

void ImageModGammaLegacy::processFloat(FloatImage& image, const FilterRenderContext*)
{
    const float a = floatAt(0);
    if (a == 1.0f || !image.buffer)
        return;
    const std::size_t pixels = pixelCount(image.width, image.height);
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    for (std::size_t i = 0; i < pixels; ++i) {
        float* p = image.buffer + i * ch;
        for (int k = 0; k < image.colorChannels; ++k)
            p[k] = legacyGammaFloat(p[k], a, version);
    }
}

void ImageModGammaLegacy::processByte(ByteImage& image, const FilterRenderContext*)
{
    const float a = floatAt(0);
    if (a == 1.0f || !image.buffer)
        return;
    uint8_t levels[256];
    for (int v = 0; v < 256; ++v)
        levels[v] = legacyGammaByte(v, a, version);
    const std::size_t pixels = pixelCount(image.width, image.height);
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    for (std::size_t i = 0; i < pixels; ++i) {
        uint8_t* p = image.buffer + i * ch;
        for (int k = 0; k < image.colorChannels; ++k)
            p[k] = levels[p[k]];
    }
}
