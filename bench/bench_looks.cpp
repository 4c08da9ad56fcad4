// Film looks and a picture border on a 24-megapixel picture and its 8-bit twin, each
// beside plain memory copies of the same image measured in the same run (on one thread
// and on every core), so the figures read as ratios.

#include "filters/looks/borderlist.h"
#include "filters/looks/imagemod1958.h"
#include "filters/looks/imagemod1962.h"
#include "filters/looks/imagemod1974.h"
#include "filters/looks/imagemod1983.h"
#include "filters/looks/imagemodautochrome.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/looks/imagemodhelga.h"
#include "filters/looks/imagemodhipster.h"
#include "filters/looks/imagemodinstant.h"
#include "filters/looks/imagemoditaliano.h"
#include "filters/looks/imagemodlolo.h"
#include "filters/looks/imagemodmagazine.h"
#include "filters/looks/imagemodmattelegacy.h"
#include "filters/looks/imagemodmono.h"
#include "filters/looks/imagemodplastic.h"
#include "filters/looks/imagemodpoolside.h"
#include "filters/looks/imagemodsaloon.h"
#include "filters/looks/imagemodsilver.h"
#include "filters/looks/imagemodskater.h"
#include "filters/looks/imagemodwedding.h"
#include "filters/engine/outputrender.h"
#include "filters/utility/imagemodexactsize.h"
#include "media/multiimageloadersaver.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

template <typename Image>
void process(ImageMod& filter, Image& image)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        filter.processFloat(image, nullptr);
    else
        filter.processByte(image, nullptr);
}

// A look at Amount 0.8 and Variation 37.
template <typename Image>
void runLook(benchmark::State& state, ImageMod& look)
{
    look.variables[0]->floatData()->value = 0.8f;
    look.variables[1]->floatData()->value = 37.0f;
    runKernelBesideCopies(state, benchPictureOf<Image>(), [&](Image& image) { process(look, image); });
}

// Each look as new tiles get it.
template <typename Image, typename Look, int... version>
void BM_Look(benchmark::State& state)
{
    Look look(version...);
    runLook<Image>(state, look);
}

template <typename Image>
void BM_Colorcross(benchmark::State& state)
{
    ImageModColorcross look(1.0f, 0.0f);
    runLook<Image>(state, look);
}

// The "Cut" film border laid over the output, its picture decoded and scaled to the
// output by a first render outside the timing.
template <typename Image>
void BM_PictureBorderCached(benchmark::State& state)
{
    installGlobalImageLoaderSaver();
    GrowArray<ImageMod*> borders = buildBorderFilterList();
    ImageMod* cut = nullptr;
    for (ImageMod* border : borders)
        if (border->name == GrowString("Cut"))
            cut = border;
    Image warm = benchPictureOf<Image>();
    process(*cut, warm);
    runKernelBesideCopies(state, benchPictureOf<Image>(), [&](Image& image) { process(*cut, image); });
    for (ImageMod* border : borders)
        delete border;
}

// "1974" saved to an output one pixel wide and 262144 tall: its blur's radius follows the
// long side, so a blur whose cost grew with the radius would show. Beside the render of
// the same output without the look.
// The look saved to an output one pixel wide and `height` tall, beside the render of the
// same output without it.
void runOnAThinOutput(benchmark::State& state, ImageMod& look, float height)
{
    FloatImage photo(4, 4, 3);
    for (std::size_t i = 0; i < photo.sampleCount(); ++i)
        photo.buffer[i] = static_cast<float>((i * 37) % 256);
    ImageModExactSize size;
    size.variables[0]->floatData()->value = 1.0f;
    size.variables[1]->floatData()->value = height;
    look.variables[0]->floatData()->value = 1.0f;
    look.variables[1]->floatData()->value = 37.0f;
    const auto renderMs = [&](GrowArray<ImageMod*> list) {
        IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
        const auto start = std::chrono::steady_clock::now();
        renderToOutputImage(photo, output, 0, 0, list, false, nullptr);
        benchmark::DoNotOptimize(output.data);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const double plain = renderMs(GrowArray<ImageMod*>{&size});
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = renderMs(GrowArray<ImageMod*>{&size, &look});
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["plain_render_ms"] = plain;
    state.counters["x_plain_render"] = medianOf(times) / plain;
}

void BM_1974OnAThinOutput(benchmark::State& state)
{
    ImageMod1974 look(3);
    runOnAThinOutput(state, look, 262144.0f);
}

// Helga's circular blur gives every pixel its own reach, up to 3.75 % of the long side.
void BM_HelgaOnAThinOutput(benchmark::State& state)
{
    ImageModHelga look(2);
    runOnAThinOutput(state, look, static_cast<float>(state.range(0)));
}

} // namespace

TL_BENCH_BOTH(BM_Copy, UseRealTime);
TL_BENCH_BOTH(BM_CopyAllCores, UseRealTime);
#define TL_BENCH_LOOK(...)                                                                                             \
    BENCHMARK_TEMPLATE(BM_Look, FloatImage, __VA_ARGS__)->Unit(benchmark::kMillisecond)->UseManualTime();            \
    BENCHMARK_TEMPLATE(BM_Look, ByteImage, __VA_ARGS__)->Unit(benchmark::kMillisecond)->UseManualTime()

TL_BENCH_LOOK(ImageModMatteLegacy, 4);
TL_BENCH_LOOK(ImageModWedding);
TL_BENCH_LOOK(ImageModPlastic);
TL_BENCH_LOOK(ImageMod1958, 2);
TL_BENCH_LOOK(ImageModLolo);
TL_BENCH_LOOK(ImageModInstant, 2);
TL_BENCH_LOOK(ImageModHipster);
TL_BENCH_LOOK(ImageMod1974, 3);
TL_BENCH_LOOK(ImageModMono);
TL_BENCH_LOOK(ImageModMagazine, 3);
TL_BENCH_LOOK(ImageModItaliano, 2);
TL_BENCH_LOOK(ImageModSkater, 3);
TL_BENCH_LOOK(ImageModHelga, 2);
TL_BENCH_LOOK(ImageModAutochrome, 3);
TL_BENCH_LOOK(ImageModSaloon);
TL_BENCH_LOOK(ImageModPoolside, 2);
TL_BENCH_LOOK(ImageMod1962, 4);
TL_BENCH_LOOK(ImageModSilver, 2);
TL_BENCH_LOOK(ImageMod1983, 3);
TL_BENCH_BOTH(BM_Colorcross, UseManualTime);
TL_BENCH_BOTH(BM_PictureBorderCached, UseManualTime);
BENCHMARK(BM_1974OnAThinOutput)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HelgaOnAThinOutput)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
