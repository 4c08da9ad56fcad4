// Render kernels on a 24-megapixel picture, each beside a plain memory copy of the same
// image measured in the same run, so the figures read as ratios.

#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_CopyFloat24MP(benchmark::State& state) { runMemoryCopy(state, benchPicture()); }

void BM_ExposureFloat24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    runKernel(state, benchPicture(), [&](FloatImage& image) { exposure.processFloat(image, nullptr); });
}

// One weight everywhere: the cost measured is that of the masked path itself.
class ConstantSelector : public ImageModSelector
{
public:
    ConstantSelector() : ImageModSelector(GrowString("Constant Selector"), GrowString("")) { }
    ImageMod* clone() const override { return new ConstantSelector(); }
    float maskWeightFloat(const FloatImage&, int, int, const RenderRegion*) const override { return 0.5f; }
    float maskWeightByte(const ByteImage&, int, int, const RenderRegion*) const override { return 0.5f; }
};

void BM_ExposureMaskedFloat24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    ConstantSelector mask;
    FilterRenderContext ctx;
    ctx.mask = &mask;
    runKernel(state, benchPicture(), [&](FloatImage& image) { exposure.processFloat(image, &ctx); });
}

void BM_CopyByte24MP(benchmark::State& state) { runMemoryCopy(state, benchBytePicture()); }

void BM_ExposureByte24MP(benchmark::State& state)
{
    ImageModExposure exposure(0.6f);
    runKernel(state, benchBytePicture(), [&](ByteImage& image) { exposure.processByte(image, nullptr); });
}

void BM_GaussianBlurRadius20Float24MP(benchmark::State& state)
{
    runKernel(state, benchPicture(), [](FloatImage& image) { blurImageFloat(image, BlurGaussian, 20.0f, 1.0f); });
}

// A four-filter stack rendered into a target: every filter again (the first one
// changes) or, with the cache, only the last one after a change to it.
void renderStack(benchmark::State& state, bool changeFirst)
{
    std::unique_ptr<ImageMod> filters[4] = {std::make_unique<ImageModExposure>(0.9f),
                                            std::make_unique<ImageModExposure>(1.2f),
                                            std::make_unique<ImageModExposure>(0.8f),
                                            std::make_unique<ImageModExposure>(1.1f)};
    GrowArray<ImageMod*> list;
    for (auto& f : filters)
        list.append(f.get());
    ProcessedImageState render(true, 256);
    FloatImage source = benchPicture();
    FloatImage target;
    ImageMod* changing = changeFirst ? filters[0].get() : filters[3].get();
    // Two renders with a change in between: the second one stores the cache.
    render.start(list, &source, &target, 0, nullptr);
    changing->variableAt(0)->ensureFloat()->value = 0.65f;
    render.start(list, &source, &target, 0, nullptr);
    int n = 0;
    for (auto _ : state) {
        changing->variableAt(0)->ensureFloat()->value = (n++ % 2) ? 0.7f : 0.75f;
        render.start(list, &source, &target, 0, nullptr);
        benchmark::DoNotOptimize(target.buffer);
    }
}

void BM_StackFullRerender24MP(benchmark::State& state) { renderStack(state, true); }
void BM_StackCachedRerender24MP(benchmark::State& state) { renderStack(state, false); }

} // namespace

BENCHMARK(BM_CopyFloat24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExposureFloat24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExposureMaskedFloat24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyByte24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExposureByte24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlurRadius20Float24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StackFullRerender24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StackCachedRerender24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
