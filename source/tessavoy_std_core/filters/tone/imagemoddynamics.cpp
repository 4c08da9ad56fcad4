#include "filters/tone/imagemoddynamics.h"

#include "filters/effects/imagemodblur.h"
#include "filters/engine/blur.h"
#include "filters/engine/filterrows.h"
#include "filters/engine/pixelops.h"
#include "filters/tone/tonerows.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

constexpr float kTwoOver255 = 0.007843138f;

// 0.587 G + 0.299 R + 0.114 B, summed in this order in double; the first sample of a
// pixel with fewer than three channels.
template <typename Sample>
inline float dynamicsLuminance(const Sample* p, int channels)
{
    if (channels < 3)
        return static_cast<float>(p[0]);
    return static_cast<float>(0.587 * static_cast<double>(p[1]) + 0.299 * static_cast<double>(p[0]) +
                              0.114 * static_cast<double>(p[2]));
}

// The pixel overlaid with the inverted luminance 255 - G.
inline void overlayPixel(float* p, int colorChannels, float g)
{
    for (int k = 0; k < colorChannels; ++k) {
        const float v = p[k];
        p[k] = v < 127.5f ? v * kTwoOver255 * (255.0f - g) : 255.0f - (255.0f - v) * kTwoOver255 * g;
    }
}

inline void overlayPixel(uint8_t* p, int colorChannels, float g)
{
    for (int k = 0; k < colorChannels; ++k) {
        const float v = p[k];
        if (v < 127.5f) {
            filterrows::store(p[k], 2.0f * v * (255.0f - g) * filterrows::kInv255);
        } else {
            uint8_t down;
            filterrows::store(down, 2.0f * (255.0f - v) * g * filterrows::kInv255);
            p[k] = static_cast<uint8_t>(255 - down);
        }
    }
}

// A float blur of a flat area is flat only up to the rounding of its sums (a few
// millionths of the value); under the infinite power of full strength that would send
// a flat area to black or white. A luminance within one 16-bit level of the blurred one
// counts as equal.
constexpr float kEqualLuminance = 255.0f / 65535.0f;

// The pixel's luminance moved away from the blurred one b by the power q: toward white
// when brighter, toward black when darker; an equal one stays.
template <typename Image, typename Sample>
inline void luminancePixel(const Image& image, Sample* p, float b, float t)
{
    const float l = dynamicsLuminance(p, image.channels);
    if (std::fabs(l - b) <= kEqualLuminance)
        return;
    float q = t + 1.0f;
    if (q >= 1.0f)
        q = 1.0f / (2.0f - q);
    if (l > b)
        tone::setLuminance(image, p, 255.0f - std::pow((255.0f - l) / (255.0f - b), q) * (255.0f - b));
    else if (l < b)
        tone::setLuminance(image, p, std::pow(l / b, q) * b);
}

template <typename Image>
void dynamics(ImageModDynamics& filter, Image& image, const FilterRenderContext* ctx)
{
    const float s = filter.floatAt(0) * 0.01f;
    if (s == 0.0f || !image.buffer)
        return;
    const int method = filter.choiceAt(2);
    Image blurred;
    if (!blurred.assign(image))
        return;
    if constexpr (std::is_same_v<Image, FloatImage>)
        filter.innerBlur->processFloat(blurred, ctx);
    else
        filter.innerBlur->processByte(blurred, ctx);

    const int width = image.width;
    const int channels = image.channels;
    const int colorChannels = image.colorChannels;
    const std::size_t step = static_cast<std::size_t>(channels);
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        const auto* n = blurred.row(y);
        for (int x = 0; x < width; ++x, p += step, n += step) {
            const float t = weights ? weights[x] * s : s;
            // Weight 0 keeps the pixel: the formulas would move it by a rounding step.
            if (t == 0.0f)
                continue;
            const float b = dynamicsLuminance(n, channels);
            if (method == kDynamicsLuminance)
                luminancePixel(image, p, b, t);
            else
                overlayPixel(p, colorChannels, (b - 127.5f) * t + 127.5f);
        }
    });
}

} // namespace

ImageModDynamics::ImageModDynamics() : ImageMod(GrowString("Dynamics"), GrowString(""))
{
    ImageModVariable* amount =
        addVariable(ImageModVariable(GrowString("Amount")).setFloat(0.0f, 0.0f, 100.0f, true, true));
    ImageModVariable* radius =
        addVariable(ImageModVariable(GrowString("Radius")).setFloat(50.0f, 0.0f, 100.0f, true, true));
    const GrowArray<GrowString> methods{GrowString("Overlay"), GrowString("Luminance")};
    ImageModVariable* method =
        addVariable(ImageModVariable(GrowString("Method")).setChoice(methods, kDynamicsOverlay));
    innerBlur = std::make_unique<ImageModBlur>(0.0f, 100.0f, BlurGaussian);
    syncBlur();
    addFloatAnimatorFrames(amount, GrowString("0 75 0"), framesInSeconds(3.0));
    addFloatAnimatorFrames(radius, GrowString("30 60"), framesInSeconds(2.55));
    addFloatAnimatorValues(method, methods, static_cast<float>(methods.count) * 2.0f);
    setDescription(
        GrowString("Adjust the dynamic range of shadows and highlights relative to pixels within a given radius."));
}

ImageModDynamics::~ImageModDynamics() = default;

void ImageModDynamics::syncBlur()
{
    innerBlur->variableAt(0)->ensureFloat()->value = floatAt(1);
}

void ImageModDynamics::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    syncBlur();
}

int ImageModDynamics::pixelMargin(int fullWidth, int fullHeight, float scale) const
{
    return innerBlur->pixelMargin(fullWidth, fullHeight, scale);
}

ImageMod* ImageModDynamics::clone() const
{
    return new ImageModDynamics();
}

void ImageModDynamics::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    dynamics(*this, image, ctx);
}

void ImageModDynamics::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    dynamics(*this, image, ctx);
}

void ImageModDynamics::variableChanged(int)
{
    syncBlur();
}
