#pragma once

// The picture and the baseline shared by the benchmarks: a 24-megapixel float RGB
// picture, and a plain memory copy of an image measured in the same run so that every
// kernel's figure reads as a ratio.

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
