// Each mask driving Exposure over the 24-megapixel picture and its 8-bit twin, the
// weights alone, and a rebuild of the painted mask's smoothing, each beside memory
// copies measured in the same run (x_copy: one thread, x_all_core_copy: every core).

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodgradientselector.h"
#include "filters/engine/imagemodhsvselector.h"
#include "filters/engine/imagemodhueselector.h"
#include "filters/engine/imagemodimageselector.h"
#include "filters/engine/imagemodluminanceselector.h"
#include "filters/engine/imagemodspotselector.h"
#include "filters/engine/renderregion.h"
#include "filters/tone/imagemodexposure.h"
#include "platform/parallel.h"
#include "utilities/curve.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// Small factories each build a fresh selector, and the registrations at the end pair them with a
// benchmark through the MakeSelector function pointer. The benchmark takes ownership of the
// selector, gives it a region the size of the whole picture, and passes runKernelBesideCopies a
// kernel that prepares the mask before anything reads its weights. The painted-mask rebuild stands
// apart: it works on the PaintedMaskPair itself and times both its rebuilds and its copies.
ImageModSelector* makeSpot() { return new ImageModSpotSelector(); }
ImageModSelector* makeGradient() { return new ImageModGradientSelector(); }
ImageModSelector* makeHue() { return new ImageModHueSelector(); }
ImageModSelector* makeHsv()
{
    return new ImageModHSVSelector(Curve(GrowString(ImageModHSVSelector::kDefaultHueCurve)),
                                   Curve(GrowString(ImageModHSVSelector::kDefaultRangeCurve)),
                                   Curve(GrowString(ImageModHSVSelector::kDefaultRangeCurve)));
}
ImageModSelector* makeLuminance() // "Midtones I"
{
    // Read as x y pairs, the seven points lie about a sixth apart: 0 at 0 and .1666, 1 from .3333
    // through .6666, and 0 again at .8333 and 1.
    return new ImageModLuminanceSelector(Curve(GrowString("0 0 .1666 0 .3333 1 .5 1 .6666 1 .8333 0 1 0")));
}
// The left half painted.
ImageModSelector* makePainted()
{
    auto* painted = new ImageModImageSelector();
    std::shared_ptr<PaintedMaskPair> pair = painted->maskPair();
    // The lock stays held until the function returns, which covers every write below. It is
    // declared after pair, so it is released before this reference to the pair goes away.
    PaintedMaskPair::Lock lock = pair->lock();
    IntImage& mask = lock.write();
    // Only columns below kSide / 2 are written; the right half keeps what a new selector starts
    // with. The index treats the mask as one 16-bit sample per pixel with no padding between rows,
    // so row 1 starts at kSide.
    for (int y = 0; y < PaintedMaskPair::kSide; ++y)
        for (int x = 0; x < PaintedMaskPair::kSide / 2; ++x)
            mask.data16()[static_cast<std::size_t>(y) * PaintedMaskPair::kSide + x] = 50000;
    return painted;
}

using MakeSelector = ImageModSelector* (*)();

// The region of a render of the whole picture.
RenderRegion wholePicture(const FloatImage& picture)
{
    // Only the full size is set here; the other fields keep the defaults of RenderRegion.
    RenderRegion region;
    region.fullWidth = picture.width;
    region.fullHeight = picture.height;
    return region;
}

// Exposure masked by the selector, prepared once for the whole picture as a render does.
template <typename Image>
void runMaskedExposure(benchmark::State& state, const Image& source, MakeSelector make)
{
    std::unique_ptr<ImageModSelector> selector(make());
    // The size comes from the float picture even when source is the 8-bit one, so the two must
    // have the same dimensions.
    RenderRegion region = wholePicture(benchPicture());
    FilterRenderContext ctx;
    ctx.region = &region;
    ImageModExposure exposure(0.6f);
    runKernelBesideCopies(state, source, [&](Image& image) {
        // The previous run left the selector in ctx.mask. Clearing it lets each preparation start
        // from the same context, with no mask set.
        ctx.mask = nullptr;
        // The choice is made at compile time, so each instantiation contains just the calls for
        // its own image type.
        if constexpr (std::is_same_v<Image, FloatImage>) {
            selector->prepareMask(image, ctx);
            // The mask is attached only once it is prepared, and before Exposure gets the context.
            // The context merely borrows the pointer; the unique_ptr above keeps the selector
            // alive for the whole run.
            ctx.mask = selector.get();
            exposure.processFloat(image, &ctx);
        } else {
            selector->prepareMaskByte(image, ctx);
            ctx.mask = selector.get();
            exposure.processByte(image, &ctx);
        }
    });
}

// The weights alone, a row at a time on the parallel helper, as the masked kernels ask them.
void BM_MaskWeightsFloat24MP(benchmark::State& state, MakeSelector make)
{
    const FloatImage& image = benchPicture();
    std::unique_ptr<ImageModSelector> selector(make());
    RenderRegion region = wholePicture(image);
    FilterRenderContext ctx;
    ctx.region = &region;
    // One float per pixel, allocated once outside the kernel so that its runs don't include the
    // allocation. The cast widens the product before it is multiplied.
    std::vector<float> weights(static_cast<std::size_t>(image.width) * image.height);
    runKernelBesideCopies(state, image, [&](FloatImage& picture) {
        selector->prepareMask(picture, ctx);
        // Each row writes its own stretch of weights, so the rows can run in parallel without a
        // lock. In a picture 6000 pixels wide, row 2 fills 12000 to 17999.
        parallelFor(0, picture.height, [&](int y) {
            selector->maskWeightsFloat(picture, y, &region, weights.data() + static_cast<std::size_t>(y) * picture.width);
        });
        // Nothing else reads the weights, so this keeps the compiler from treating them as unused.
        benchmark::DoNotOptimize(weights.data());
    });
}

void BM_MaskedExposureFloat24MP(benchmark::State& state, MakeSelector make)
{
    // Image is deduced from the picture, which leaves a plain function name for BENCHMARK_CAPTURE.
    runMaskedExposure(state, benchPicture(), make);
}

void BM_MaskedExposureByte24MP(benchmark::State& state, MakeSelector make)
{
    runMaskedExposure(state, benchBytePicture(), make);
}

// A rebuild of the smoothing at 1 (radius 1000), beside a plain copy of the mask
// measured in the same run.
void BM_PaintedMaskRebuildSmoothing1(benchmark::State& state)
{
    std::unique_ptr<ImageModSelector> painted(makePainted());
    // The cast holds because makePainted() creates an ImageModImageSelector.
    std::shared_ptr<PaintedMaskPair> pair = static_cast<ImageModImageSelector&>(*painted).maskPair();
    const IntImage mask = pair->snapshot();
    IntImage copy = mask;
    std::vector<double> copies;
    // The copies run before the timed loop, so they don't alternate with rebuilds. Seven samples
    // have a true middle value, the fourth in order.
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data, mask.data, mask.byteCount());
        benchmark::DoNotOptimize(copy.data);
        benchmark::ClobberMemory();
        copies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::uint64_t changes = 0;
    std::vector<double> times;
    for (auto _ : state) {
        // Marking the change before the clock starts gives every iteration a rebuild to do and
        // leaves the marking itself out of the time.
        pair->markChanged();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pair->renderMask(PaintedMaskPair::kSmoothingFactor, changes));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The library expects seconds, while times holds milliseconds to match copies: 0.012 s is
        // stored as 12, and against a median copy of 2 ms x_copy would be 6.
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000.0);
    }
    state.counters["copy_ms"] = medianOf(copies);
    state.counters["x_copy"] = medianOf(times) / medianOf(copies);
}

} // namespace

// The last argument reaches the benchmark after state, and the middle one ends its name, as in
// BM_MaskWeightsFloat24MP/Spot. UseManualTime reports what SetIterationTime was given instead of
// the library's own clock.
BENCHMARK_CAPTURE(BM_MaskWeightsFloat24MP, Spot, makeSpot)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskWeightsFloat24MP, Gradient, makeGradient)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskWeightsFloat24MP, Painted, makePainted)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskWeightsFloat24MP, Hue, makeHue)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskWeightsFloat24MP, HSV, makeHsv)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskWeightsFloat24MP, Luminance, makeLuminance)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureFloat24MP, Spot, makeSpot)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureFloat24MP, Gradient, makeGradient)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureFloat24MP, Painted, makePainted)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureFloat24MP, Hue, makeHue)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureFloat24MP, HSV, makeHsv)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureFloat24MP, Luminance, makeLuminance)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureByte24MP, Spot, makeSpot)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureByte24MP, Gradient, makeGradient)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureByte24MP, Painted, makePainted)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureByte24MP, Hue, makeHue)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureByte24MP, HSV, makeHsv)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MaskedExposureByte24MP, Luminance, makeLuminance)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PaintedMaskRebuildSmoothing1)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
