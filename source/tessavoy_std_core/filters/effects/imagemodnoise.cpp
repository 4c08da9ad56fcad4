/*
 * Adds film grain by sampling smooth noise at each pixel's place in the full picture. noiseKernel
 * first has noiseField work out the constants of the call, then walks the rows, building the
 * octave noise for a row once and passing every pixel to one of two formulas chosen by the
 * version. The constants are only read during the walk, and the octave rows belong to a single
 * image row, so rows share no changing state.
 */
#include "filters/effects/imagemodnoise.h"

#include "filters/engine/filterrows.h"
#include "filters/engine/renderregion.h"
#include "utilities/colormath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// What every pixel of one call shares: the grain's step and origin along the full
// picture, its strength and the octaves of the version's formula.
struct NoiseField
{
    bool addsToChannels = false; // versions 2 to 4
    bool clampsMean = false;     // version 2
    float strength = 0.0f;       // Amount^2 x 1e-4, or (Amount / 100)^1.4 for the power curve
    float step = 0.0f;
    float originX = 0.0f;
    std::int64_t offsetX = 0;
    std::int64_t offsetY = 0;
    int octaves = 0;
    float frequency[4] = {};
    float weight[4] = {};
    float weightSum = 0.0f;
};

// (1 / (Scale x 0.006 + 0.4) - 1)^2.6: 1.5^2.6 at Scale 0, 0 at Scale 100.
float noiseFrequency(float scale)
{
    // Scale 50 gives base 0.7, reciprocal about 0.43 and frequency about 0.11. Scale must not
    // exceed 100: the reciprocal would turn negative, and pow with a fractional exponent would
    // return NaN.
    const float base = static_cast<float>(static_cast<double>(scale) * 0.006 + 0.4);
    const float reciprocal = static_cast<float>(1.0 / static_cast<double>(base) - 1.0);
    return std::pow(reciprocal, 2.6f);
}

NoiseField noiseField(int version, float amount, float scale, float offset, int width, const FilterRenderContext* ctx)
{
    NoiseField field;
    const RenderRegion* region = contextRegion(ctx);
    // The full width, not the part's, sets the step, so a part and the whole picture sample the
    // same noise at the same place.
    const int fullWidth = region ? region->fullWidth : width;
    if (region) {
        field.offsetX = region->offsetX;
        field.offsetY = region->offsetY;
    }
    const std::int64_t frame = ctx ? ctx->frame : 0;
    const float h = noiseFrequency(scale);
    // A frame moves the grain 2500 units and a point of Offset moves it 50 the other way, both
    // times h. Frame 2 with Offset 10 at h = 0.5 gives 4500 x 0.5 + 10000 = 12250.
    const float moved = (static_cast<float>(frame * 50) * 50.0f - offset * 50.0f) * h + 10000.0f;
    field.addsToChannels = version >= 2 && version <= 4;
    field.clampsMean = version == 2;
    if (field.addsToChannels) {
        // Amount 25 gives a strength of 0.0625 here, and about 0.144 by the power curve's formula
        // below.
        field.strength = amount * amount * 1e-4f;
        field.step = 1000.0f / static_cast<float>(fullWidth) * h;
        field.originX = moved + scale * 1000.0f;
        field.octaves = 4;
        for (int p = 0; p < 4; ++p) {
            field.frequency[p] = std::pow(1.137f, static_cast<float>(p));
            field.weight[p] = std::pow(0.7f, static_cast<float>(p));
        }
    } else {
        field.strength = std::pow(amount * 0.01f, 1.4f);
        // The same product as in the other branch, multiplied in another order. Float rounding can
        // differ, so merging the two could alter existing grain slightly.
        field.step = h * 1000.0f / static_cast<float>(fullWidth);
        field.originX = moved;
        // The fourth frequency stays 0. noiseKernel still builds a row for it, but bendByGrain
        // does not read it.
        field.octaves = 3;
        for (int p = 0; p < 3; ++p) {
            field.frequency[p] = std::pow(1.33f, static_cast<float>(p));
            field.weight[p] = std::pow(0.6f, static_cast<float>(p));
        }
    }
    for (int p = 0; p < field.octaves; ++p)
        field.weightSum += field.weight[p];
    return field;
}

// The versions that add to every channel: the weighted mean of four octaves, shaped,
// times the midtone weight of the pixel's luminance.
template <typename Sample>
void addGrain(Sample* p, int channels, float x, ValueNoiseRow* octaves, const NoiseField& f)
{
    float sum = 0.0f;
    for (int o = 0; o < 4; ++o)
        sum += octaves[o].at(f.frequency[o] * x) * f.weight[o];
    const float mean = sum / f.weightSum;
    // Distance is 0 at luminance 127.5 and 1 at black or white.
    const float distance = std::fabs((pixelLuminance(p, channels) - 127.5f) * 0.007843138f);
    float n;
    float midtones;
    if (f.clampsMean) {
        n = clampFloat(mean, -1.0f, 1.0f);
        midtones = std::pow(1.0f - distance, 0.34f);
    } else {
        // The sign is taken outside pow, because a negative base with a fractional exponent gives
        // NaN.
        n = mean > 0.0f ? std::pow(mean, 1.35f) : -std::pow(-mean, 1.35f);
        midtones = static_cast<float>(std::sqrt(1.0 - static_cast<double>(distance) * 0.7));
    }
    // With n = 0.5, midtones 1 and strength 0.0625 the pixel's samples rise by about 8 of 255.
    const float t = n * midtones * 255.0f * f.strength;
    for (int k = 0; k < channels; ++k)
        filterrows::store(p[k], clampFloat(static_cast<float>(p[k]) + t, 0.0f, 255.0f));
}

// The power-curve versions: three octaves summed, darkening or lightening the colour
// channels most in the shadows.
template <typename Sample>
void bendByGrain(Sample* p, int channels, int colorChannels, float x, ValueNoiseRow* octaves, const NoiseField& f)
{
    float sum = 0.0f;
    for (int o = 0; o < 3; ++o)
        sum += octaves[o].at(f.frequency[o] * x) * f.weight[o];
    // The sum is not divided by the weights, which total 1.96, so it can pass 1 and is clamped.
    const float n = clampFloat(sum, -1.0f, 1.0f);
    const float dark = 255.0f - pixelLuminance(p, channels);
    // The constant is 1 / 255 squared, so the weight runs from 1 at black to 0.3 at white.
    const float shadows = static_cast<float>(0.7 * static_cast<double>(dark * dark * 1.53787e-5f) + 0.3);
    const float q = shadows * (n * f.strength) + 1.0f;
    // Above 1, q lightens; below 1 it darkens. q = 1.1 gives exponent 0.9 and lifts a half-range
    // sample to about 0.54, while q = 0.9 gives 1.11 and lowers it to about 0.46.
    const float exponent = q >= 1.0f ? 2.0f - q : 1.0f / q;
    for (int k = 0; k < colorChannels; ++k)
        filterrows::store(p[k], std::pow(filterrows::fraction(p[k]), exponent) * 255.0f);
}

template <typename Image>
void noiseKernel(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float amount = filter.floatAt(0); // 0 when it holds no Float
    if (amount == 0.0f || !image.buffer)
        return;
    const NoiseField f = noiseField(filter.version, amount, filter.floatAt(1), filter.floatAt(2), image.width, ctx);
    const int width = image.width;
    const int channels = image.channels;
    const int colorChannels = image.colorChannels;
    filterrows::forEachRow(image, nullptr, [&](int i, const float*) {
        auto* p = image.row(i);
        const float y = std::fabs(static_cast<float>(i + f.offsetY) * f.step + 10000.0f);
        // Each octave's noise along this row: y x a, the same product as a x y.
        ValueNoiseRow octaves[4] = {ValueNoiseRow(y * f.frequency[0]), ValueNoiseRow(y * f.frequency[1]),
                                    ValueNoiseRow(y * f.frequency[2]), ValueNoiseRow(y * f.frequency[3])};
        for (int j = 0; j < width; ++j, p += channels) {
            // The origin can be negative: in the power-curve versions, Scale 0 and Offset 100 at
            // frame 0 put it near -4350. fabs keeps the noise coordinate from going below zero,
            // mirroring the grain there.
            const float x = std::fabs(static_cast<float>(j + f.offsetX) * f.step + f.originX);
            if (f.addsToChannels)
                addGrain(p, channels, x, octaves, f);
            else
                bendByGrain(p, channels, colorChannels, x, octaves, f);
        }
    });
}

} // namespace

ImageModNoise::ImageModNoise(float amount, float scale, float offset) : ImageMod(GrowString("Noise"), GrowString("Grain"))
{
    version = 4;
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(amount, 0.0f, 100.0f, true, true));
    addVariable(ImageModVariable(GrowString("Scale")).setFloat(scale, 0.0f, 100.0f, true, true));
    addVariable(ImageModVariable(GrowString("Offset")).setFloat(offset, 0.0f, 100.0f, false, false));
    setDescription(GrowString("Apply film grain."));
}

ImageMod* ImageModNoise::clone() const
{
    // The arguments are starting values, not this filter's settings; the version is copied because
    // it selects the formula.
    ImageMod* copy = new ImageModNoise(25.0f, 20.0f, 0.0f);
    copy->setVersion(version);
    return copy;
}

void ImageModNoise::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    noiseKernel(*this, image, ctx);
}

void ImageModNoise::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    noiseKernel(*this, image, ctx);
}
