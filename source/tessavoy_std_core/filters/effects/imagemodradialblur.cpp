#include "filters/effects/imagemodradialblur.h"

#include "filters/effects/radialfalloff.h"
#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/pixelops.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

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

// The longest reach for a picture of that long side: a few percent of it, at most all
// of it whatever a document stored; 0 when there is none.
float longestReach(int longSide, float amount, int method, int bound)
{
    const float reach = static_cast<float>(longSide) * amount * (method == BlurGaussian ? 1.5f : 1.0f) * 0.025f;
    if (!(reach > 0.0f))
        return 0.0f;
    return std::min(reach, static_cast<float>(std::max(bound, 1)));
}

// Each pixel of the image's rows becomes pixel(x, y, reach) where its reach is above 0;
// the mask weights come from source, the image as the pass found it.
template <typename Image, typename Pixel>
void forReachedPixels(Image& image, const Image& source, const RadialFalloff& falloff, float longest,
                      const ImageModSelector* mask, const RenderRegion* region, const Pixel& pixel)
{
    parallelFor(0, image.height, [&](int y) {
        thread_local std::vector<float> weights;
        thread_local GrowArray<float> kernel;
        if (mask) {
            weights.resize(static_cast<std::size_t>(image.width));
            rowWeights(*mask, source, y, region, weights.data());
        }
        for (int x = 0; x < image.width; ++x) {
            float e = falloff.strength(x, y);
            if (mask)
                e *= weights[x];
            const float reach = e * longest;
            if (reach > 0.0f)
                pixel(x, y, reach, kernel);
        }
    });
}

template <typename Image>
void circularBlur(const ImageModRadialBlur& filter, Image& image, const FilterRenderContext* ctx)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    constexpr bool kFloat = std::is_same_v<Sample, float>;
    const int method = filter.choiceAt(3);
    const float amount = filter.floatAt(0);
    if (amount == 0.0f || !image.buffer || image.width <= 0 || image.height <= 0)
        return;
    const RenderRegion* region = contextRegion(ctx);
    const ImageModSelector* mask = contextMask(ctx);
    RadialFalloff falloff = radialFalloff(image, region, filter.valueAt<ImageModVariableDataPixel>(4), filter.floatAt(1));
    falloff.outerRadius = falloff.halfDiagonal * (filter.floatAt(2) * 1.85f);
    const int visibleLong = std::max(falloff.visibleWidth, falloff.visibleHeight);
    const float longest = longestReach(visibleLong, amount, method, std::max({visibleLong, image.width, image.height}));
    if (longest == 0.0f)
        return;
    Image copy;
    if (!copy.assign(image))
        return;

    if (method == BlurGaussian || method == BlurBox) {
        const auto build = method == BlurGaussian ? buildEaseKernel : buildBoxKernel;
        forReachedPixels(image, copy, falloff, longest, mask, region,
                         [&](int x, int y, float reach, GrowArray<float>& kernel) {
                             build(reach, kernel);
                             if constexpr (kFloat)
                                 convolvePixelAlongRowFloat(copy, x, y, image, kernel);
                             else
                                 convolvePixelAlongRowByte(copy, x, y, image, kernel);
                         });
        if (!copy.assign(image))
            return;
        forReachedPixels(image, copy, falloff, longest, mask, region,
                         [&](int x, int y, float reach, GrowArray<float>& kernel) {
                             build(reach, kernel);
                             if constexpr (kFloat)
                                 convolvePixelAlongColumnFloat(copy, x, y, image, kernel);
                             else
                                 convolvePixelAlongColumnByte(copy, x, y, image, kernel);
                         });
        if constexpr (kFloat)
            image.clamp(0.0f, 255.0f);
        return;
    }
    const int channels = image.channels;
    forReachedPixels(image, copy, falloff, longest, mask, region,
                     [&](int x, int y, float reach, GrowArray<float>& kernel) {
                         Sample* out = image.row(y) + static_cast<std::size_t>(x) * channels;
                         if constexpr (kFloat)
                             discBlurPixelFloat(copy, x, y, reach, out, kernel);
                         else
                             discBlurPixelByte(copy, x, y, reach, out, kernel);
                     });
}

} // namespace

void buildEaseKernel(float reach, GrowArray<float>& kernel)
{
    kernel.count = 0;
    const int n = saturateToInt(std::ceil(reach));
    if (n < 0)
        return;
    float sum = 0.0f;
    for (int k = n; k >= 1; --k) {
        const float c = static_cast<float>(k) / (reach + 1.0f);
        float w;
        if (c >= 1.0f)
            w = 0.0f;
        else if (c > 0.5f)
            w = 2.0f * (1.0f - c) * (1.0f - c);
        else if (c > 0.0f)
            w = 1.0f - 2.0f * c * c;
        else
            w = 1.0f;
        kernel.append(w);
    }
    // Summed from the centre outward, as the taps go.
    for (int k = n - 1; k >= 0; --k)
        sum += kernel[k];
    const float total = 1.0f + 2.0f * sum;
    for (int k = 0; k < n; ++k)
        kernel[k] = kernel[k] / total;
    kernel.append(1.0f / total);
    for (int k = n - 1; k >= 0; --k)
        kernel.append(kernel[k]);
}

void buildBoxKernel(float reach, GrowArray<float>& kernel)
{
    kernel.count = 0;
    const int n = saturateToInt(std::ceil(reach));
    if (n < 0)
        return;
    const float fraction = reach - static_cast<float>(n) + 1.0f;
    const float total = 2.0f * fraction + 2.0f * static_cast<float>(n) - 1.0f;
    const float tap = 1.0f / total;
    const float end = fraction / total;
    for (int k = -n; k <= n; ++k)
        kernel.append(k == -n || k == n ? end : tap);
}

ImageModRadialBlur::ImageModRadialBlur(float amount, float radius, int method)
    : ImageMod(GrowString("Radial Blur"), GrowString("Circular Blur"))
{
    ImageModVariable* a = addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(amount, 0, 1, true, true).setDisplayRange(0, 100));
    ImageModVariable* f = addVariable(ImageModVariable(GrowString("Falloff")).setFloat(50, 0, 100, true, true));
    ImageModVariable* r = addVariable(ImageModVariable(GrowString("Radius")).setFloat(radius, 0, 2, true, true));
    const GrowArray<GrowString> methods{GrowString("Gaussian"), GrowString("Box"), GrowString("Circle")};
    ImageModVariable* m = addVariable(ImageModVariable(GrowString("Blur Method")).setChoice(methods, method, -1));
    centerVariable = addVariable(ImageModVariable(GrowString("Center")).setPixel(-1, -1, true, true));
    centerVariable->controlStyle = 14;
    setDescription(GrowString("Blur in a circle around the edges of an image. Falloff affects how quickly the blur "
                              "intensity grows as it gets further from the center of the image."));
    addFloatAnimatorFrames(a, GrowString("1 .25 1"), framesInSeconds(2.348));
    addFloatAnimatorFrames(f, GrowString("35 80 35"), framesInSeconds(3.343));
    addFloatAnimatorFrames(r, GrowString(".75 1.2 .75"), framesInSeconds(2.844));
    addFloatAnimatorValues(m, methods, 3 * 1.91f);
}

ImageMod* ImageModRadialBlur::clone() const
{
    return new ImageModRadialBlur(0.5f, 1, 0);
}

int ImageModRadialBlur::pixelMargin(int fullWidth, int fullHeight, float) const
{
    const int longSide = std::max(fullWidth, fullHeight);
    return saturateToInt(longestReach(longSide, floatAt(0), choiceAt(3), longSide) + 1.0f);
}

void ImageModRadialBlur::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    circularBlur(*this, image, ctx);
}

void ImageModRadialBlur::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    circularBlur(*this, image, ctx);
}
