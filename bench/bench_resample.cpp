// Downscales of a 24-megapixel float RGB picture as the display and the renderer make
// them: the 1/1.4 proxy through the crop-rotate-scale resampler and the 200-pixel
// analysis copy through the nearest-neighbour downscale. A memory copy of the same
// picture runs beside them so that the figures read as ratios. Then the thumbnail
// cache's scale of a decoded 24-megapixel photo into its 700 x 600 box, beside a copy
// of that photo.

#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <cstring>
#include <vector>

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

// The geometry of a typical export at its largest size: crop, 3 degrees of
// straightening, 4800 x 3200.
void BM_StraightenedCrop(benchmark::State& state)
{
    const FloatImage& source = benchPicture();
    FloatImage output;
    const float crop[4] = {0.05f, 0.05f, 0.1f, 0.0f};
    for (auto _ : state) {
        transformImage(source, 4800, 3200, crop, 3.0f, nullptr, &output);
        benchmark::DoNotOptimize(output.buffer);
    }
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

// The photo in 8-bit RGB, as a JPEG decodes, or in 16-bit RGBA with a transparent band.
const IntImage& intPhoto(int layout, int depth)
{
    static const IntImage rgb8 = [] {
        const IntImage photo = benchPhotoImage();
        IntImage image(kBenchWidth, kBenchHeight, IntImage::RGB, IntImage::Depth8);
        for (std::size_t i = 0; i < photo.sampleCount(); ++i)
            image.data8()[i] = static_cast<std::uint8_t>(photo.data16()[i] >> 8);
        return image;
    }();
    static const IntImage rgba16 = [] {
        const IntImage photo = benchPhotoImage();
        IntImage image(kBenchWidth, kBenchHeight, IntImage::RGBA, IntImage::Depth16);
        for (int y = 0; y < kBenchHeight; ++y)
            for (int x = 0; x < kBenchWidth; ++x) {
                std::uint16_t pixel[4];
                photo.pixel16(x, y, pixel);
                pixel[3] = static_cast<std::uint16_t>(y < kBenchHeight / 8 ? 0 : x * 65535 / kBenchWidth);
                image.setPixel16(x, y, pixel);
            }
        return image;
    }();
    return layout == IntImage::RGB && depth == IntImage::Depth8 ? rgb8 : rgba16;
}

void BM_IntMemoryCopy(benchmark::State& state)
{
    const IntImage& source = intPhoto(IntImage::RGB, IntImage::Depth8);
    std::vector<std::uint8_t> copy(source.byteCount());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data, copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void runScaleToFill(benchmark::State& state, const IntImage& source, int threads)
{
    IntImage thumbnail(700, 466, source.layout, source.depth);
    ParallelShare share(threads);
    for (auto _ : state) {
        share.run([&] { scaleToFill(source, 700, 466, &thumbnail); });
        benchmark::DoNotOptimize(thumbnail.data);
    }
}

// The range argument is the number of threads: 1, or every core.
void BM_ScaleToFillThumbnail8(benchmark::State& state)
{
    runScaleToFill(state, intPhoto(IntImage::RGB, IntImage::Depth8), static_cast<int>(state.range(0)));
}

void BM_ScaleToFillThumbnail16Alpha(benchmark::State& state)
{
    runScaleToFill(state, intPhoto(IntImage::RGBA, IntImage::Depth16), static_cast<int>(state.range(0)));
}

} // namespace

BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProxyDownscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StraightenedCrop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalysisCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IntMemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleToFillThumbnail8)->Arg(1)->Arg(hardwareThreads())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleToFillThumbnail16Alpha)
    ->Arg(1)
    ->Arg(hardwareThreads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
