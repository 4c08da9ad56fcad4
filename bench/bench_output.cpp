// The output render of a 24-megapixel photo as a save makes it: crop, straighten by 3
// degrees, Exposure and a maximum size of 2048, into a 16-bit output image. A memory
// copy of the source runs beside it so that the figure reads as a ratio.

#include "../tests/tessavoy_std_core/filters/engine/exporttray.h"
#include "filters/engine/outputrender.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>


namespace {

void BM_MemoryCopy(benchmark::State& state)
{
    runMemoryCopy(state, benchPicture());
}

void BM_OutputRender(benchmark::State& state)
{
    const FloatImage& source = benchPicture();
    const ExportTray tray(2048.0f);
    IntImage output(0, 0, IntImage::RGB, IntImage::Depth16);
    for (auto _ : state) {
        renderToOutputImage(source, output, 0, 0, tray.list, false, nullptr);
        benchmark::DoNotOptimize(output.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.sampleCount() * sizeof(float)));
    state.counters["width"] = output.width;
    state.counters["height"] = output.height;
}

} // namespace

BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputRender)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
