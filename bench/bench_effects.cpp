// Effect filters on a 24-megapixel picture and its 8-bit twin, each beside plain memory
// copies of the same image measured in the same run (on one thread and on every core),
// so the figures read as ratios.

#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodbokeh.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodgrainfast.h"
#include "filters/effects/imagemodgrainlegacy.h"
#include "filters/effects/imagemodlensflare.h"
#include "filters/effects/imagemodlightleak.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodradialblur.h"
#include "filters/effects/imagemodsharpen.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <type_traits>

namespace {

template <typename Image>
void process(ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        filter.processFloat(image, ctx);
    else
        filter.processByte(image, ctx);
}

template <typename Image>
void runFilter(benchmark::State& state, ImageMod& filter, const FilterRenderContext* ctx = nullptr)
{
    runKernelBesideCopies(state, benchPictureOf<Image>(), [&](Image& image) { process(filter, image, ctx); });
}

// Pass 0 of a filter whose field is dropped before each build.
template <typename Image>
void BM_GrainBuild(benchmark::State& state)
{
    ImageModGrainFast grain;
    FilterRenderContext build;
    build.pass = 0;
    runKernelBesideCopies(state, benchPictureOf<Image>(), [&](Image& image) {
        delete grain.fGrainField;
        grain.fGrainField = nullptr;
        process(grain, image, &build);
    });
}

// Pass 1 with the field built once.
template <typename Image>
void BM_GrainApply(benchmark::State& state)
{
    ImageModGrainFast grain;
    FilterRenderContext ctx;
    ctx.pass = 0;
    Image image = benchPictureOf<Image>();
    process(grain, image, &ctx);
    ctx.pass = 1;
    runFilter<Image>(state, grain, &ctx);
}

template <typename Image>
void BM_GrainLegacy(benchmark::State& state)
{
    ImageModGrainLegacy grain(25, 25, 50);
    runFilter<Image>(state, grain);
}

template <typename Image>
void BM_Sharpen(benchmark::State& state)
{
    ImageModSharpen sharpen;
    runFilter<Image>(state, sharpen);
}

template <typename Image>
void BM_Vignette(benchmark::State& state)
{
    ImageModVignette vignette(1, 50, 1);
    runFilter<Image>(state, vignette);
}

template <typename Image>
void BM_CircularBlurGaussian(benchmark::State& state)
{
    ImageModRadialBlur blur(0.5f, 1, 0);
    runFilter<Image>(state, blur);
}

template <typename Image>
void BM_CircularBlurCircle(benchmark::State& state)
{
    ImageModRadialBlur blur(0.1f, 1, 2);
    runFilter<Image>(state, blur);
}

// Each method (state.range(0)) at Amount 1 on a 3000 x 2000 copy of the picture:
// reaches up to 112 (Gaussian) and 75 pixels, past the kernels summed tap by tap.
template <typename Image>
void BM_CircularBlurLarge(benchmark::State& state)
{
    FloatImage floats(3000, 2000, 3);
    floats.sampleNearest(benchPicture());
    Image picture;
    if constexpr (std::is_same_v<Image, FloatImage>)
        picture.assign(floats);
    else
        picture.assignFromFloat(floats);
    ImageModRadialBlur blur(1, 1, static_cast<int>(state.range(0)));
    runKernelBesideCopies(state, picture, [&](Image& image) { process(blur, image, nullptr); });
}

// A method (state.range(0)) at Amount 1 on a picture one pixel wide and state.range(1)
// tall: the reaches follow the long side, up to thousands of pixels.
void BM_CircularBlurOnAThinPicture(benchmark::State& state)
{
    FloatImage picture(1, static_cast<int>(state.range(1)), 3);
    for (std::size_t i = 0; i < picture.sampleCount(); ++i)
        picture.buffer[i] = static_cast<float>((i * 37) % 256);
    ImageModRadialBlur blur(1, 1, static_cast<int>(state.range(0)));
    runKernelBesideCopies(state, picture, [&](FloatImage& image) { process(blur, image, nullptr); });
}

template <typename Image>
void BM_BlurGaussian50(benchmark::State& state)
{
    ImageModBlur blur(50, 100, BlurGaussian);
    runFilter<Image>(state, blur);
}

template <typename Image>
void BM_BlurBox50(benchmark::State& state)
{
    ImageModBlur blur(50, 100, BlurBox);
    runFilter<Image>(state, blur);
}

// Amount 100: a radius of 181 on the 6000-pixel long side, past the tap-by-tap kernels;
// beside Gaussian50 (radius 46) it shows the cost no longer following the radius.
template <typename Image>
void BM_BlurGaussian100(benchmark::State& state)
{
    ImageModBlur blur(100, 100, BlurGaussian);
    runFilter<Image>(state, blur);
}

template <typename Image>
void BM_BlurCircle20(benchmark::State& state)
{
    ImageModBlur blur(20, 100, BlurCircle);
    runFilter<Image>(state, blur);
}

template <typename Image>
void BM_Noise(benchmark::State& state)
{
    ImageModNoise noise(25, 20, 0);
    runFilter<Image>(state, noise);
}

template <typename Image>
void BM_NoisePowerCurve(benchmark::State& state)
{
    ImageModNoise noise(25, 20, 0);
    noise.setVersion(1);
    runFilter<Image>(state, noise);
}

template <typename Image>
void BM_Discolor(benchmark::State& state)
{
    ImageModDiscolor discolor(1, 0, ColorRGBA(255, 127, 0, 255), 1, 1);
    runFilter<Image>(state, discolor);
}

template <typename Image>
void BM_LightLeak(benchmark::State& state)
{
    ImageModLightleak leak;
    runFilter<Image>(state, leak);
}

// Variation 0 draws 8 elements from the aperture picture, 2 draws 7 discs; the handle
// at the top-left corner at full strength.
template <typename Image>
void BM_LensFlare(benchmark::State& state)
{
    ImageModLensFlare flare;
    flare.variableAt(0)->floatData()->value = 1.0f;
    flare.variableAt(1)->floatData()->value = static_cast<float>(state.range(0));
    runFilter<Image>(state, flare);
}

// Density 1 over the whole picture, after the analysis pass on its 200-pixel copy.
template <typename Image>
void BM_Bokeh(benchmark::State& state)
{
    ImageModBokeh bokeh;
    bokeh.variableAt(1)->floatData()->value = 1.0f;
    bokeh.variableAt(3)->choiceData()->selectedIndex = ImageModBokeh::kWholeImage;
    FloatImage analysis(200, 133, 3);
    analysis.sampleNearest(benchPicture());
    analysis.scale = static_cast<float>(kBenchWidth) / 200.0f;
    bokeh.processAnalysisFloat(analysis, nullptr);
    state.counters["lights"] = static_cast<double>(bokeh.layout(kBenchWidth, kBenchHeight, 1.0f, nullptr).elements.size());
    runFilter<Image>(state, bokeh);
}

} // namespace

TL_BENCH_BOTH(BM_Copy, UseRealTime);
TL_BENCH_BOTH(BM_CopyAllCores, UseRealTime);
TL_BENCH_BOTH(BM_GrainBuild, UseManualTime);
TL_BENCH_BOTH(BM_GrainApply, UseManualTime);
TL_BENCH_BOTH(BM_GrainLegacy, UseManualTime);
TL_BENCH_BOTH(BM_Sharpen, UseManualTime);
TL_BENCH_BOTH(BM_Vignette, UseManualTime);
TL_BENCH_BOTH(BM_CircularBlurGaussian, UseManualTime);
TL_BENCH_BOTH(BM_CircularBlurCircle, UseManualTime);
BENCHMARK_TEMPLATE(BM_CircularBlurLarge, FloatImage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_TEMPLATE(BM_CircularBlurLarge, ByteImage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CircularBlurOnAThinPicture)
    ->Args({0, 65536})
    ->Args({1, 65536})
    ->Args({2, 8192})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
TL_BENCH_BOTH(BM_BlurGaussian50, UseManualTime);
TL_BENCH_BOTH(BM_BlurBox50, UseManualTime);
TL_BENCH_BOTH(BM_BlurGaussian100, UseManualTime);
TL_BENCH_BOTH(BM_BlurCircle20, UseManualTime);
TL_BENCH_BOTH(BM_Noise, UseManualTime);
TL_BENCH_BOTH(BM_NoisePowerCurve, UseManualTime);
TL_BENCH_BOTH(BM_Discolor, UseManualTime);
TL_BENCH_BOTH(BM_LightLeak, UseManualTime);
BENCHMARK_TEMPLATE(BM_LensFlare, FloatImage)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_TEMPLATE(BM_LensFlare, ByteImage)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
TL_BENCH_BOTH(BM_Bokeh, UseManualTime);

BENCHMARK_MAIN();
