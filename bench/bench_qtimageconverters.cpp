// The pixel copies between integer images and QImage, on 24-megapixel 8- and 16-bit
// RGBA images, each beside a memory copy of the same image.

#include "utilities/intimage.h"
#include "utilities/qtimageconverters.h"

#include "benchsupport.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Both pictures are built on the first call, whichever depth is asked for, and kept until the
// program exits. The benchmarks make that call ahead of their timed loops, so the fill is not
// measured.
const IntImage& benchIntImage(int depth)
{
    static const auto make = [](int d) {
        IntImage image(kBenchWidth, kBenchHeight, IntImage::RGBA, d);
        const std::size_t n = image.sampleCount();
        for (std::size_t i = 0; i < n; ++i) {
            // The shift applies to the product and the cast keeps its low bits. For i = 1 the
            // product is 0x9E3779B1, giving 0x9E37 here and 0x9E in the 8-bit picture, so each
            // 8-bit sample is the high byte of its 16-bit counterpart.
            if (d == IntImage::Depth16)
                image.data16()[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
            else
                image.data8()[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        }
        return image;
    };
    static const IntImage eight = make(IntImage::Depth8);
    static const IntImage sixteen = make(IntImage::Depth16);
    return depth == IntImage::Depth16 ? sixteen : eight;
}

// Call after the timed loop, when the iteration count is final; bytes is the amount for one pass.
void reportBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_MemoryCopy(benchmark::State& state)
{
    const IntImage& source = benchIntImage(int(state.range(0)));
    IntImage copy = source;
    for (auto _ : state) {
        std::memcpy(copy.data, source.data, source.byteCount());
        benchmark::DoNotOptimize(copy.data);
        // Makes the copied bytes count as observed, so the compiler cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    reportBytes(state, source.byteCount());
}

void BM_CopyIntImageToQImage(benchmark::State& state)
{
    const IntImage& source = benchIntImage(int(state.range(0)));
    QImage target(source.width, source.height, QImage::Format_ARGB32);
    for (auto _ : state) {
        copyIntImageToQImage(target, source);
        // constBits() does not detach the QImage, whereas bits() could add a deep copy to the
        // timing.
        benchmark::DoNotOptimize(target.constBits());
    }
    // Counts source bytes, as the memory copy does, so the rates compare directly. At 16 bits that
    // is 8 bytes a pixel, though the QImage holds 4.
    reportBytes(state, source.byteCount());
}

void BM_SetFromQImage(benchmark::State& state)
{
    const IntImage& source = benchIntImage(int(state.range(0)));
    QImage picture(source.width, source.height, QImage::Format_ARGB32);
    // Filled once before timing, so the loop measures only the way back from the QImage.
    copyIntImageToQImage(picture, source);
    IntImage target(source.width, source.height, IntImage::RGBA, int(state.range(0)));
    for (auto _ : state) {
        setFromQImage(target, picture);
        benchmark::DoNotOptimize(target.data);
    }
    reportBytes(state, source.byteCount());
}

} // namespace

// The argument is the depth: 0 for 8-bit samples, 1 for 16-bit ones.
BENCHMARK(BM_MemoryCopy)->Arg(IntImage::Depth8)->Arg(IntImage::Depth16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIntImageToQImage)->Arg(IntImage::Depth8)->Arg(IntImage::Depth16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFromQImage)->Arg(IntImage::Depth8)->Arg(IntImage::Depth16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
