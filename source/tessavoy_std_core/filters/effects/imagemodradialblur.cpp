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

// The longest reach for a picture of that long side: a few percent of it, at most all
// of it whatever a document stored; 0 when there is none.
float longestReach(int longSide, float amount, int method, int bound)
{
    const float reach = static_cast<float>(longSide) * amount * (method == BlurGaussian ? 1.5f : 1.0f) * 0.025f;
    if (!(reach > 0.0f))
        return 0.0f;
    return std::min(reach, static_cast<float>(std::max(bound, 1)));
}

// Sum of the taps along a line of samples `step` apart, centred on `at` of `count`,
// positions clamped to the line; the taps in their order, each sum in single precision,
// as the shared per-pixel convolutions form it.
template <int CH, typename Sample>
inline void sumAlong(const Sample* line, std::size_t step, int count, int at, const float* taps, int n, int channels,
                     float* acc)
{
    const int first = at - n / 2;
    const int ch = CH > 0 ? CH : channels;
    for (int c = 0; c < ch; ++c)
        acc[c] = 0.0f;
    if (first >= 0 && first + n <= count) {
        const Sample* p = line + static_cast<std::size_t>(first) * step;
        for (int k = 0; k < n; ++k, p += step) {
            const float w = taps[k];
            for (int c = 0; c < ch; ++c)
                acc[c] += w * p[c];
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        const Sample* p = line + static_cast<std::size_t>(std::clamp(first + k, 0, count - 1)) * step;
        const float w = taps[k];
        for (int c = 0; c < ch; ++c)
            acc[c] += w * p[c];
    }
}

// The sums of sumAlong for kGroup pixels whose taps all lie inside their lines, worked
// side by side so that their additions overlap; each pixel's taps still go in order.
constexpr int kGroup = 4;

template <int CH, typename Sample>
inline void sumAlongGroup(const Sample* const* starts, std::size_t step, const float* const* taps, const int* n,
                          float (*acc)[kMaxSampleChannels])
{
    int common = n[0];
    for (int i = 1; i < kGroup; ++i)
        common = std::min(common, n[i]);
    for (int i = 0; i < kGroup; ++i)
        for (int c = 0; c < CH; ++c)
            acc[i][c] = 0.0f;
    for (int k = 0; k < common; ++k)
        for (int i = 0; i < kGroup; ++i) {
            const float w = taps[i][k];
            const Sample* p = starts[i] + static_cast<std::size_t>(k) * step;
            for (int c = 0; c < CH; ++c)
                acc[i][c] += w * p[c];
        }
    for (int i = 0; i < kGroup; ++i)
        for (int k = common; k < n[i]; ++k) {
            const float w = taps[i][k];
            const Sample* p = starts[i] + static_cast<std::size_t>(k) * step;
            for (int c = 0; c < CH; ++c)
                acc[i][c] += w * p[c];
        }
}

// Per-row scratch of the passes, made once per block of rows.
struct RowScratch
{
    std::vector<float> weights;
    std::vector<float> reaches;
    GrowArray<float> kernel;
    GrowArray<float> group[kGroup];
};

// body(y, scratch) for every row of the image on the parallel helper, the scratch made
// once per block of rows.
template <typename Body>
void forRowsWithScratch(int height, int width, const Body& body)
{
    parallelForBlocks(0, height, [&](int first, int end) {
        RowScratch scratch;
        scratch.weights.resize(static_cast<std::size_t>(width));
        scratch.reaches.resize(static_cast<std::size_t>(width));
        for (int y = first; y < end; ++y)
            body(y, scratch);
    });
}

// The reach of every pixel of row y: the ramp's strength, times the mask's weight read
// from source (the image as the pass found it), times the longest reach.
template <typename Image>
void reachesOfRow(const Image& source, int y, const RadialFalloff& falloff, float longest,
                  const ImageModSelector* mask, const RenderRegion* region, RowScratch& s)
{
    const int width = source.width;
    falloff.strengthRow(y, width, s.reaches.data());
    if (mask) {
        mask->maskWeights(source, y, region, s.weights.data());
        for (int x = 0; x < width; ++x)
            s.reaches[x] *= s.weights[x];
    }
    for (int x = 0; x < width; ++x)
        s.reaches[x] *= longest;
}

// One separable pass: every pixel of the image with a reach above 0 becomes its own
// kernel applied to the source along the row (or the column) through it.
template <int CH, typename Image>
void separablePass(Image& image, const Image& source, bool alongRows, bool gaussian, const RadialFalloff& falloff,
                   float longest, const ImageModSelector* mask, const RenderRegion* region)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = image.width;
    const int height = image.height;
    const int channels = image.channels;
    const std::size_t rowLength = image.rowLength();
    forRowsWithScratch(height, width, [&](int y, RowScratch& s) {
        reachesOfRow(source, y, falloff, longest, mask, region, s);
        Sample* out = image.row(y);
        const auto build = [&](float reach, GrowArray<float>& kernel) {
            if (gaussian)
                buildEaseKernel(reach, kernel);
            else
                buildBoxKernel(reach, kernel);
        };
        // The line through pixel x, where its taps start and how many samples it has.
        const auto lineOf = [&](int x) {
            return alongRows ? source.row(y) : source.buffer + static_cast<std::size_t>(x) * channels;
        };
        const std::size_t step = alongRows ? static_cast<std::size_t>(channels) : rowLength;
        const int count = alongRows ? width : height;
        for (int x = 0; x < width;) {
            if constexpr (CH > 0) {
                bool inside = x + kGroup <= width;
                const Sample* starts[kGroup];
                const float* taps[kGroup];
                int n[kGroup];
                for (int i = 0; i < kGroup && inside; ++i) {
                    const float reach = s.reaches[x + i];
                    inside = reach > 0.0f;
                    if (!inside)
                        break;
                    build(reach, s.group[i]);
                    n[i] = s.group[i].count;
                    taps[i] = s.group[i].items;
                    const int first = (alongRows ? x + i : y) - n[i] / 2;
                    inside = first >= 0 && first + n[i] <= count;
                    if (inside)
                        starts[i] = lineOf(x + i) + static_cast<std::size_t>(first) * step;
                }
                if (inside) {
                    float acc[kGroup][kMaxSampleChannels];
                    sumAlongGroup<CH>(starts, step, taps, n, acc);
                    for (int i = 0; i < kGroup; ++i)
                        for (int c = 0; c < CH; ++c)
                            out[static_cast<std::size_t>(x + i) * CH + c] = storeWeightedSum<Sample>(acc[i][c]);
                    x += kGroup;
                    continue;
                }
            }
            const float reach = s.reaches[x];
            if (reach > 0.0f) {
                build(reach, s.kernel);
                float acc[kMaxSampleChannels];
                sumAlong<CH>(lineOf(x), step, count, alongRows ? x : y, s.kernel.items, s.kernel.count, channels, acc);
                Sample* p = out + static_cast<std::size_t>(x) * channels;
                for (int c = 0; c < (CH > 0 ? CH : channels); ++c)
                    p[c] = storeWeightedSum<Sample>(acc[c]);
            }
            ++x;
        }
        if (!alongRows) {
            if constexpr (std::is_same_v<Sample, float>)
                clampSamples(out, rowLength, 0.0f, 255.0f);
        }
    });
}

template <typename Image>
void separableBlur(Image& image, Image& copy, bool gaussian, const RadialFalloff& falloff, float longest,
                   const ImageModSelector* mask, const RenderRegion* region)
{
    const auto passes = [&](auto channels) {
        constexpr int CH = decltype(channels)::value;
        separablePass<CH>(image, copy, true, gaussian, falloff, longest, mask, region);
        if (!copy.assign(image))
            return;
        separablePass<CH>(image, copy, false, gaussian, falloff, longest, mask, region);
    };
    switch (image.channels) {
    case 1: passes(std::integral_constant<int, 1>()); break;
    case 3: passes(std::integral_constant<int, 3>()); break;
    case 4: passes(std::integral_constant<int, 4>()); break;
    default: passes(std::integral_constant<int, 0>()); break;
    }
}

template <typename Image>
void circularBlur(const ImageModRadialBlur& filter, Image& image, const FilterRenderContext* ctx)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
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
        separableBlur(image, copy, method == BlurGaussian, falloff, longest, mask, region);
        return;
    }
    const int channels = image.channels;
    forRowsWithScratch(image.height, image.width, [&](int y, RowScratch& s) {
        reachesOfRow(copy, y, falloff, longest, mask, region, s);
        Sample* out = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            const float reach = s.reaches[x];
            if (!(reach > 0.0f))
                continue;
            Sample* p = out + static_cast<std::size_t>(x) * channels;
            if constexpr (std::is_same_v<Sample, float>)
                discBlurPixelFloat(copy, x, y, reach, p, s.kernel);
            else
                discBlurPixelByte(copy, x, y, reach, p, s.kernel);
        }
    });
}

} // namespace

namespace {


// Makes the list hold 2n + 1 taps, growing it by doubling as a list grows; the taps'
// values are for the caller to write.
float* sizeKernel(GrowArray<float>& kernel, int n)
{
    const int taps = 2 * n + 1;
    while (kernel.capacity < taps)
        kernel.grow();
    kernel.count = taps;
    return kernel.items;
}

// ceil(reach) for a usable reach (no picture is wider than this), else -1.
int kernelHalf(float reach)
{
    constexpr float kLongestReach = 1 << 26;
    return reach >= 0.0f && reach <= kLongestReach ? static_cast<int>(std::ceil(reach)) : -1;
}

} // namespace

// Built for every pixel, and its divisions are most of its time: wider vectors where
// the processor has them (the same results, no fused operations).
__attribute__((target_clones("avx2", "default"))) void buildEaseKernel(float reach, GrowArray<float>& kernel)
{
    const int n = kernelHalf(reach);
    kernel.count = 0;
    if (n < 0)
        return;
    float* taps = sizeKernel(kernel, n);
    float* outer = taps + n + 1; // distance k at outer[k - 1]
    const float span = reach + 1.0f;
    // c > 0 for every tap; both shapes are worked out and picked so that the loop
    // vectorises.
    for (int k = 0; k < n; ++k) {
        const float c = static_cast<float>(k + 1) / span;
        const float u = 1.0f - c;
        const float far = 2.0f * u * u;
        const float near = 1.0f - 2.0f * c * c;
        outer[k] = selectFloat(c >= 1.0f, 0.0f, selectFloat(c > 0.5f, far, near));
    }
    // Four running sums from the centre outward, so the additions overlap.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int k = 0;
    for (; k + 4 <= n; k += 4)
        for (int j = 0; j < 4; ++j)
            sums[j] += outer[k + j];
    for (; k < n; ++k)
        sums[0] += outer[k];
    const float total = 1.0f + 2.0f * ((sums[0] + sums[1]) + (sums[2] + sums[3]));
    for (int j = 0; j < n; ++j)
        outer[j] = outer[j] / total;
    taps[n] = 1.0f / total;
    for (int j = 0; j < n; ++j)
        taps[n - 1 - j] = outer[j];
}

void buildBoxKernel(float reach, GrowArray<float>& kernel)
{
    const int n = kernelHalf(reach);
    kernel.count = 0;
    if (n < 0)
        return;
    float* taps = sizeKernel(kernel, n);
    const float fraction = reach - static_cast<float>(n) + 1.0f;
    const float total = 2.0f * fraction + 2.0f * static_cast<float>(n) - 1.0f;
    const float tap = 1.0f / total;
    for (int k = 1; k < 2 * n; ++k)
        taps[k] = tap;
    taps[0] = taps[2 * n] = fraction / total;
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
