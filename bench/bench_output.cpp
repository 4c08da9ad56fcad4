// The output render of a 24-megapixel photo as a save makes it: crop, straighten by 3
// degrees, Exposure and a maximum size of 2048, into a 16-bit output image. A memory
// copy of the source runs beside it so that the figure reads as a ratio.

#include "filters/engine/outputrender.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodcrop.h"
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
    ImageModCrop crop;
    const float settings[5] = {3.0f, 0.05f, 0.05f, 0.1f, 0.0f}; // straighten, left, right, top, bottom
    for (int i = 0; i < 5; ++i)
        crop.variableAt(i)->ensureFloat()->value = settings[i];
    ImageModExposure exposure(1.3f);
    ImageModConstrainSize size(2);
    size.variableAt(2)->ensureFloat()->value = 2048.0f;
    size.variableChanged(2);
    GrowArray<ImageMod*> tray;
    tray.append(&crop);
    tray.append(&exposure);
    tray.append(&size);
    IntImage output(0, 0, IntImage::RGB, IntImage::Depth16);
    for (auto _ : state) {
        renderToOutputImage(source, output, 0, 0, tray, false, nullptr);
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
