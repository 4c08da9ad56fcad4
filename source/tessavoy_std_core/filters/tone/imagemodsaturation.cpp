/*
 * Pushes the first three channels of each pixel away from the pixel's grey, or pulls them toward
 * it, by a factor derived from the amount. The whole-image calls read Amount and version from the
 * filter and let forEachRow supply each row with its mask weights, if there are any. The static
 * row functions take amount and version as arguments instead, and need no filter object. Both
 * paths end in saturateRow, which picks the grey and leaves out pixels whose factor is 1.
 */
#include "filters/tone/imagemodsaturation.h"

#include "filters/engine/pixelops.h"
#include "filters/tone/tonerows.h"

#include <cmath>
#include <vector>

namespace {

// The mixing factor of an effective amount: a up to 1, then 1 / (2 - a), with a capped
// at 1.99999 so that Amount 2 stays finite (about 99864.4).
inline float mixingFactor(float a)
{
    if (a > 1.9999899864196777f)
        a = 1.9999899864196777f;
    // The two branches meet at 1, and above it the factor climbs ever faster: 0.5 stays 0.5, 1.5
    // gives 1 / 0.5 = 2, and 1.9 gives about 10.
    return a > 1.0f ? 1.0f / (2.0f - a) : a;
}

// Version 2: each channel moves from the root of the weighted squares by f. A pixel of
// fewer than three channels is its own grey and stays.
template <typename Sample>
inline void saturateRootGrey(Sample* p, float f)
{
    const float r = p[0], g = p[1], b = p[2];
    // The weights sum to 1, so a pixel of equal channels is its own grey up to rounding. For (200,
    // 100, 50) the sum is 11960 + 5870 + 285 = 18115 and the grey about 134.6; f = 2 then gives
    // 265.4, 65.4 and -34.6, which the clamp brings to 255, 65.4 and 0.
    const float grey = static_cast<float>(std::sqrt(0.299 * static_cast<double>(r * r) +
                                                    0.587 * static_cast<double>(g * g) +
                                                    0.114 * static_cast<double>(b * b)));
    for (int k = 0; k < 3; ++k)
        filterrows::store(p[k], clampFloat((static_cast<float>(p[k]) - grey) * f + grey, 0.0f, 255.0f));
}

template <typename Sample>
void saturateRow(Sample* row, int version, const float* weights, float amount, int width, int channels)
{
    // A grey image has no colour to move, under either grey.
    if (channels < 3)
        return;
    // Pixels are stepped by the full channel count, so a fourth channel is passed over. The early
    // return above also protects saturateRootGrey, which reads three channels without checking.
    const std::size_t step = static_cast<std::size_t>(channels);
    const bool root = version == 2;
    // Any other version than 2 mixes with the luminance: f x v + (1 - f) x luminance.
    if (!weights) {
        // Without weights one factor serves the whole row, so it is worked out once, and a neutral
        // amount ends the row here.
        const float f = mixingFactor(amount);
        if (f == 1.0f)
            return;
        const SaturationMix mix(f);
        Sample* p = row;
        for (int x = 0; x < width; ++x, p += step) {
            if (root)
                saturateRootGrey(p, f);
            else
                mix(p);
        }
        return;
    }
    Sample* p = row;
    for (int x = 0; x < width; ++x, p += step) {
        // The weight pulls the amount toward the neutral 1 before the factor is formed; it does
        // not blend finished pixels. Amount 1.8 at weight 0.5 becomes 1.4 and f = 1 / 0.6, about
        // 1.67; weight 0 gives exactly 1.
        const float f = mixingFactor(weights[x] * (amount - 1.0f) + 1.0f);
        // f = 1 leaves the pixel as it is, bit for bit.
        if (f == 1.0f)
            continue;
        if (root)
            saturateRootGrey(p, f);
        else
            SaturationMix{f}(p);
    }
}

template <typename Image>
void saturateMaskedRow(Image& image, int version, const ImageModSelector* mask, const RenderRegion* region,
                       float amount, int width, int channels, int y)
{
    // A missing buffer or a row outside the image is ignored, so callers may pass such a y.
    if (!image.buffer || y < 0 || y >= image.height)
        return;
    if (!mask) {
        saturateRow(image.row(y), version, nullptr, amount, width, channels);
        return;
    }
    // Holds one weight for each pixel of the image's width, while saturateRow reads the first
    // width of them; width must therefore not exceed image.width.
    std::vector<float> weights(static_cast<std::size_t>(image.width));
    mask->maskWeights(image, y, region, weights.data());
    saturateRow(image.row(y), version, weights.data(), amount, width, channels);
}

template <typename Image>
void saturateImage(Image& image, int version, float amount, const FilterRenderContext* ctx)
{
    const int width = image.width;
    const int channels = image.channels;
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        saturateRow(image.row(y), version, weights, amount, width, channels);
    });
}

} // namespace

ImageModSaturation::ImageModSaturation(float amount, int version)
    : ImageMod(GrowString("Saturation"), GrowString(""))
{
    tone::addFloatAnimatorSeconds(*this, tone::addAmount(*this, amount, 2.0f), "0 0 1.5 1.5 0", 3.0);
    // The parameter hides the member of the same name, hence the explicit this.
    this->version = version;
    setDescription(GrowString("Adjust color intensity."));
}

ImageMod* ImageModSaturation::clone() const
{
    // The copy starts neutral on version 2 and takes neither value from this filter.
    return new ImageModSaturation(1.0f, 2);
}

void ImageModSaturation::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    // At Amount 1 the factor is 1 under any weight, so leaving early skips the rows without
    // changing the result.
    if (amount == 1.0f)
        return;
    saturateImage(image, version, amount, ctx);
}

void ImageModSaturation::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 1.0f)
        return;
    saturateImage(image, version, amount, ctx);
}

void ImageModSaturation::processFloatRow(FloatImage& image, int version, const ImageModSelector* mask,
                                         const RenderRegion* region, float amount, int width, int channels, int y)
{
    saturateMaskedRow(image, version, mask, region, amount, width, channels, y);
}

void ImageModSaturation::processByteRow(ByteImage& image, int version, const ImageModSelector* mask,
                                        const RenderRegion* region, float amount, int width, int channels, int y)
{
    saturateMaskedRow(image, version, mask, region, amount, width, channels, y);
}

// Weights, when given, must hold at least width entries, since no length is passed along to check.
void ImageModSaturation::processFloatRow(FloatImage& image, int version, const float* weights, float amount,
                                         int width, int channels, int y)
{
    if (image.buffer && y >= 0 && y < image.height)
        saturateRow(image.row(y), version, weights, amount, width, channels);
}

void ImageModSaturation::processByteRow(ByteImage& image, int version, const float* weights, float amount,
                                        int width, int channels, int y)
{
    if (image.buffer && y >= 0 && y < image.height)
        saturateRow(image.row(y), version, weights, amount, width, channels);
}
