/*
 * Brightens or darkens pictures by a power on the colour samples, in a current and a legacy form,
 * both steered by one Amount where 1 is neutral. The current filter sends in-place and from-to
 * calls through one kernel template, which picks a row function by sample type and by whether a
 * mask is present. The legacy filter turns Amount and version into an exponent, held in a small
 * function object for floats and in a 256-entry table for bytes. Both prepare their shared values
 * before the rows start, so the parallel rows only read them.
 */
#include "filters/tone/imagemodexposure.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/filterrows.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/pixelops.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <cmath>
#include <cstddef>

namespace {

const char* const kExposureDescription = "Adjust exposure, which affects the brightness of an image.";

void addAmountVariable(ImageMod& filter, float amount)
{
    // Both filters read this back by index 0, so it has to be the first variable added.
    filter.addVariable(ImageModVariable(GrowString("Amount")).setFloat(amount, 0.0f, 2.0f, true, true).setDisplayRange(0, 100));
}

// The legacy curve works on v * 0.003921569, which makes 255 a hair above 1: under the
// infinite exponent of Amount 0 or 2 that would become infinity. In-range samples are
// held to 1 at most.
inline float legacyFraction(float v)
{
    const float f = v * 0.003921569f;
    // Samples above 255 keep a fraction above 1, because float pictures may hold them and version
    // 1 doesn't clamp.
    return v <= 255.0f && f > 1.0f ? 1.0f : f;
}

// The legacy curve of one Amount and version, its exponent worked out once.
struct LegacyGamma
{
    // Amount 0.5 gives exponent 2 in both versions, so 127.5 darkens to 63.75. At Amount 1.5
    // version 2 also has exponent 2 but works on the distance from white, giving 255 - 63.75 =
    // 191.25, while version 1 takes the square root of the fraction, about 180.
    LegacyGamma(float a, int version)
        : clamps(version == 2), inverts(version == 2 && a > 1.0f),
          exponent(a > 1.0f ? (version == 2 ? 1.0f / (2.0f - a) : 2.0f - a) : 1.0f / a)
    {
    }
    float operator()(float v) const
    {
        if (inverts)
            return 255.0f - 255.0f * std::pow(legacyFraction(clampFloat(255.0f - v, 0.0f, 255.0f)), exponent);
        return 255.0f * std::pow(legacyFraction(clamps ? clampFloat(v, 0.0f, 255.0f) : v), exponent);
    }

    bool clamps;
    bool inverts;
    float exponent;
};

inline uint8_t legacyGammaByte(int v, float a, int version)
{
    // Dividing by 255 makes the top level exactly 1, which stays 1 even under the infinite
    // exponent of Amount 0, so the cap in legacyFraction isn't needed here.
    const float f = static_cast<float>(v) / 255.0f;
    if (a > 1.0f) {
        // The power is cut to a byte before the subtraction, which keeps the result within 0..255.
        // At Amount 1.5, level 204 has a distance fraction of 0.2, squared 0.04, about 10 levels,
        // and becomes 245.
        if (version == 2)
            return static_cast<uint8_t>(
                255 - saturateToByte(255.0f * std::pow(static_cast<float>(255 - v) / 255.0f, 1.0f / (2.0f - a))));
        return saturateToByte(255.0f * std::pow(f, 2.0f - a));
    }
    return saturateToByte(255.0f * std::pow(f, 1.0f / a));
}

// The row forms by sample type.
void shiftRow(float* row, int width, int channels, const ExposureShift& shift)
{
    exposureShiftRowFloat(row, width, channels, shift);
}
void shiftRow(uint8_t* row, int width, int channels, const ExposureShiftByteTable& table)
{
    exposureShiftRowByte(row, width, channels, table);
}
void shiftRow(float* row, int width, int channels, float amount, const float* weights)
{
    exposureShiftRowFloat(row, width, channels, amount, weights);
}
void shiftRow(uint8_t* row, int width, int channels, float amount, const float* weights)
{
    exposureShiftRowByte(row, width, channels, amount, weights);
}

// Both kernels: unmasked, the strength is worked out once (a record for floats, tables
// of every level for bytes); behind a mask each pixel's strength follows its weight.
// The result of a copy of from goes into image (from may be image itself).
template <typename Shift, typename Image>
bool exposureKernel(const Image& from, Image& image, const FilterRenderContext* ctx, float amount)
{
    // A neutral Amount still has to deliver the picture when from is a different image, so the
    // samples are copied instead of just returning.
    if (amount == 1.0f)
        return image.assign(from);
    const int width = from.width;
    const int channels = from.channels;
    if (contextMask(ctx))
        return filterrows::forEachRowFrom(from, image, ctx, [&](int y, const float* weights) {
            // The row functions change image in place, so they rely on forEachRowFrom having put
            // the source row there first.
            shiftRow(image.row(y), width, channels, amount, weights);
        });
    const Shift shift(amount);
    return filterrows::forEachRowFrom(from, image, ctx,
                                      [&](int y, const float*) { shiftRow(image.row(y), width, channels, shift); });
}

} // namespace

ImageModExposure::ImageModExposure(float amount) : ImageMod(GrowString("Exposure"), GrowString("Exposure"))
{
    addAmountVariable(*this, amount);
    addFloatAnimatorFrames(variableAt(0), GrowString("1.8 .2 1.8"), framesInSeconds(3.0));
    setDescription(GrowString(kExposureDescription));
}

// The new filter starts at the neutral Amount; this filter's own Amount isn't passed on here.
ImageMod* ImageModExposure::clone() const
{
    return new ImageModExposure(1.0f);
}

void ImageModExposure::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    exposureKernel<ExposureShift>(image, image, ctx, floatAt(0));
}

bool ImageModExposure::processFloatFrom(const FloatImage& from, FloatImage& image, const FilterRenderContext* ctx)
{
    return exposureKernel<ExposureShift>(from, image, ctx, floatAt(0));
}

void ImageModExposure::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    exposureKernel<ExposureShiftByteTable>(image, image, ctx, floatAt(0));
}

ImageModGammaLegacy::ImageModGammaLegacy(float amount) : ImageMod(GrowString("Gamma"), GrowString("Exposure"))
{
    // Any value other than 2 selects the unclamped curve, so the version must be set before
    // rendering for documents that need it.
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
    // Amount 1 returns before the curve, so float samples outside 0..255 survive, though version 2
    // would clamp them at any other Amount.
    if (a == 1.0f || !image.buffer)
        return;
    const LegacyGamma curve(a, version);
    const int colorChannels = image.colorChannels;
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    parallelFor(0, image.height, [&](int y) {
        float* p = image.row(y);
        // Only the colour channels are mapped, while p steps over all of them, so a channel behind
        // the colours keeps its value.
        for (int x = 0; x < image.width; ++x, p += ch)
            for (int k = 0; k < colorChannels; ++k)
                p[k] = curve(p[k]);
    });
}

void ImageModGammaLegacy::processByte(ByteImage& image, const FilterRenderContext*)
{
    const float a = floatAt(0);
    if (a == 1.0f || !image.buffer)
        return;
    // A byte's result depends on its level alone, so 256 powers replace one for each sample.
    uint8_t levels[256];
    for (int v = 0; v < 256; ++v)
        levels[v] = legacyGammaByte(v, a, version);
    const int colorChannels = image.colorChannels;
    const std::size_t ch = static_cast<std::size_t>(image.channels);
    parallelFor(0, image.height, [&](int y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += ch)
            for (int k = 0; k < colorChannels; ++k)
                p[k] = levels[p[k]];
    });
}
