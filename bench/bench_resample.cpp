// Downscales of a 24-megapixel float RGB picture as the display and the renderer make
// them: the 1/1.4 proxy through the crop-rotate-scale resampler and the 200-pixel
// analysis copy through the nearest-neighbour downscale. A memory copy of the same
// picture runs beside them so that the figures read as ratios.

#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const FloatImage& picture()
{
    static const FloatImage image = [] {
        FloatImage p(kWidth, kHeight, 3);
        for (int y = 0; y < kHeight; ++y) {
            float* row = p.row(y);
            for (int x = 0; x < kWidth * 3; ++x)
                row[x] = static_cast<float>((x * 7 + y * 13) % 256);
        }
        return p;
    }();
    return image;
}

void BM_MemoryCopy(benchmark::State& state)
{
    const FloatImage& source = picture();
    FloatImage copy(kWidth, kHeight, 3);
    const std::size_t bytes = source.sampleCount() * sizeof(float);
    for (auto _ : state) {
        std::memcpy(copy.buffer, source.buffer, bytes);
        benchmark::DoNotOptimize(copy.buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_ProxyDownscale(benchmark::State& state)
{
    const FloatImage& source = picture();
    FloatImage proxy;
    const int w = static_cast<int>(kWidth / 1.4f);
    const int h = static_cast<int>(kHeight / 1.4f);
    for (auto _ : state) {
        transformImage(source, w, h, nullptr, 0.0f, nullptr, &proxy);
        benchmark::DoNotOptimize(proxy.buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.sampleCount() * sizeof(float)));
}

void BM_AnalysisCopy(benchmark::State& state)
{
    const FloatImage& source = picture();
    FloatImage analysis(200, 200 * kHeight / kWidth, 3);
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
