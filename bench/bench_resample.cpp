// Downscales of a 24-megapixel float RGB picture as the display and the renderer make
// them: the 1/1.4 proxy through the crop-rotate-scale resampler and the 200-pixel
// analysis copy through the nearest-neighbour downscale. A memory copy of the same
// picture runs beside them so that the figures read as ratios.

#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>


namespace {

void BM_MemoryCopy(benchmark::State& state)
{
    runMemoryCopy(state, benchPicture());
}

void BM_ProxyDownscale(benchmark::State& state)
{
    const FloatImage& source = benchPicture();
    FloatImage proxy;
    const int w = static_cast<int>(kBenchWidth / 1.4f);
    const int h = static_cast<int>(kBenchHeight / 1.4f);
    for (auto _ : state) {
        transformImage(source, w, h, nullptr, 0.0f, nullptr, &proxy);
        benchmark::DoNotOptimize(proxy.buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.sampleCount() * sizeof(float)));
}

void BM_AnalysisCopy(benchmark::State& state)
{
    const FloatImage& source = benchPicture();
    FloatImage analysis(200, 200 * kBenchHeight / kBenchWidth, 3);
    for (auto _ : state) {
        analysis.sampleNearest(source);
        benchmark::DoNotOptimize(analysis.buffer);
    }
}

} // namespace

BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProxyDownscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalysisCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
