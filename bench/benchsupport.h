#pragma once

// The picture and the baseline shared by the benchmarks: a 24-megapixel float RGB
// picture and its 8-bit twin, and a plain memory copy of an image measured in the same
// run so that every kernel's figure reads as a ratio.

#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

constexpr int kBenchWidth = 6000;
constexpr int kBenchHeight = 4000;

inline const FloatImage& benchPicture()
{
    static const FloatImage image = [] {
        FloatImage p(kBenchWidth, kBenchHeight, 3);
        for (int y = 0; y < kBenchHeight; ++y) {
            float* row = p.row(y);
            for (int x = 0; x < kBenchWidth * 3; ++x)
                row[x] = static_cast<float>((x * 7 + y * 13) % 256);
        }
        return p;
    }();
    return image;
}

// The 8-bit twin of benchPicture.
inline const ByteImage& benchBytePicture()
{
    static const ByteImage picture = [] {
        ByteImage image;
        image.assignFromFloat(benchPicture());
        return image;
    }();
    return picture;
}

// Runs kernel on a fresh copy of the source each iteration; the refresh is not timed.
template <typename Image, typename Kernel>
void runKernel(benchmark::State& state, const Image& source, Kernel kernel)
{
    Image image = source;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image.buffer, source.buffer, source.sampleCount() * sizeof(*source.buffer));
        state.ResumeTiming();
        kernel(image);
        benchmark::DoNotOptimize(image.buffer);
        benchmark::ClobberMemory();
    }
}

template <typename Image>
void runMemoryCopy(benchmark::State& state, const Image& source)
{
    Image copy = source;
    const std::size_t bytes = source.sampleCount() * sizeof(*source.buffer);
    for (auto _ : state) {
        std::memcpy(copy.buffer, source.buffer, bytes);
        benchmark::DoNotOptimize(copy.buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
