// Render kernels on a 24-megapixel picture, each beside plain memory copies of the same
// image measured in the same run (on one thread and on every core), so the figures
// read as ratios; and the cached re-render of a stack beside the full one.

#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

void BM_ExposureFloat24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    runKernelBesideCopies(state, benchPicture(), [&](FloatImage& image) { exposure.processFloat(image, nullptr); });
}

// One weight everywhere: the cost measured is that of the masked path itself. Its rows
// of weights come in one call per row, as every selector of the program gives them.
class ConstantSelector : public ImageModSelector
{
public:
    ConstantSelector() : ImageModSelector(GrowString("Constant Selector"), GrowString("")) { }
    ImageMod* clone() const override { return new ConstantSelector(); }
    float maskWeightFloat(const FloatImage&, int, int, const RenderRegion*) const override { return kWeight; }
    float maskWeightByte(const ByteImage&, int, int, const RenderRegion*) const override { return kWeight; }
    void maskWeightsFloat(const FloatImage& image, int, const RenderRegion*, float* weights) const override
    {
        std::fill(weights, weights + image.width, kWeight);
    }
    void maskWeightsByte(const ByteImage& image, int, const RenderRegion*, float* weights) const override
    {
        std::fill(weights, weights + image.width, kWeight);
    }

private:
    static constexpr float kWeight = 0.5f;
};

void BM_ExposureMaskedFloat24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    ConstantSelector mask;
    FilterRenderContext ctx;
    ctx.mask = &mask;
    runKernelBesideCopies(state, benchPicture(), [&](FloatImage& image) { exposure.processFloat(image, &ctx); });
}

void BM_ExposureByte24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    runKernelBesideCopies(state, benchBytePicture(), [&](ByteImage& image) { exposure.processByte(image, nullptr); });
}

void BM_ExposureMaskedByte24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    ConstantSelector mask;
    FilterRenderContext ctx;
    ctx.mask = &mask;
    runKernelBesideCopies(state, benchBytePicture(), [&](ByteImage& image) { exposure.processByte(image, &ctx); });
}

void BM_GaussianBlurRadius20Float24MP(benchmark::State& state)
{
    runKernelBesideCopies(state, benchPicture(), [](FloatImage& image) { blurImageFloat(image, BlurGaussian, 20.0f, 1.0f); });
}

// A four-filter stack rendered into a target, twice per iteration on two render
// states: every filter again after a change to the first, and, with the cache, only
// the last after a change to it. With range(0) a legacy Gamma tile is the second.
void BM_StackRerender24MP(benchmark::State& state)
{
    const bool gamma = state.range(0) != 0;
    std::unique_ptr<ImageMod> filters[4] = {std::make_unique<ImageModExposure>(0.9f),
                                            gamma ? std::unique_ptr<ImageMod>(std::make_unique<ImageModGammaLegacy>(1.2f))
                                                  : std::unique_ptr<ImageMod>(std::make_unique<ImageModExposure>(1.2f)),
                                            std::make_unique<ImageModExposure>(0.8f),
                                            std::make_unique<ImageModExposure>(1.1f)};
    GrowArray<ImageMod*> list;
    for (auto& f : filters)
        list.append(f.get());
    FloatImage source = benchPicture();
    FloatImage fullTarget, cachedTarget;
    ProcessedImageState full(true, 256), cached(true, 256);
    // Two renders with a change in between: the second one stores the cache.
    for (int k = 0; k < 2; ++k) {
        filters[3]->variableAt(0)->ensureFloat()->value = k ? 0.65f : 1.1f;
        cached.start(list, &source, &cachedTarget, 0, nullptr);
    }
    std::vector<double> fullTimes, cachedTimes;
    int n = 0;
    for (auto _ : state) {
        const float amount = (n++ % 2) ? 0.7f : 0.75f;
        filters[0]->variableAt(0)->ensureFloat()->value = amount + 0.2f;
        auto start = std::chrono::steady_clock::now();
        full.start(list, &source, &fullTarget, 0, nullptr);
        fullTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        filters[0]->variableAt(0)->ensureFloat()->value = 0.9f;
        // The cache holds the image after the third filter for the first filter at 0.9.
        filters[3]->variableAt(0)->ensureFloat()->value = amount;
        start = std::chrono::steady_clock::now();
        cached.start(list, &source, &cachedTarget, 0, nullptr);
        cachedTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime((fullTimes.back() + cachedTimes.back()) / 1000.0);
        benchmark::DoNotOptimize(cachedTarget.buffer);
    }
    // What the cached render cannot go below: the last filter reading the cache, timed
    // on its own on the cache's pixels; beside it the plain copy that it saves.
    std::vector<double> copyTimes, lastTimes;
    const FloatImage& cache = *cached.cacheImage;
    FloatImage work = source;
    for (int k = 0; k < 9; ++k) {
        auto start = std::chrono::steady_clock::now();
        work.assign(cache);
        copyTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        filters[3]->processFloatFrom(cache, work, nullptr);
        lastTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["full_ms"] = medianOf(fullTimes);
    state.counters["cached_ms"] = medianOf(cachedTimes);
    state.counters["cached_over_full"] = medianOf(cachedTimes) / medianOf(fullTimes);
    state.counters["copy_ms"] = medianOf(copyTimes);
    state.counters["last_filter_ms"] = medianOf(lastTimes);
    state.counters["floor_over_full"] = medianOf(lastTimes) / medianOf(fullTimes);
}

} // namespace

TL_BENCH_BOTH(BM_Copy, UseRealTime);
TL_BENCH_BOTH(BM_CopyAllCores, UseRealTime);
BENCHMARK(BM_ExposureFloat24MP)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ExposureMaskedFloat24MP)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ExposureByte24MP)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ExposureMaskedByte24MP)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_GaussianBlurRadius20Float24MP)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StackRerender24MP)->Arg(0)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
