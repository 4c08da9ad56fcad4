#pragma once

// The pictures and the baselines shared by the benchmarks: a 24-megapixel float RGB
// picture and its 8-bit twin, and plain memory copies of an image measured in the same
// run, on one thread and on every core (the memory's bandwidth limit), so that every
// kernel's figure reads as a ratio.

#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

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

// The picture by sample type, for benchmarks written once for both.
template <typename Image>
const Image& benchPictureOf()
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        return benchPicture();
    else
        return benchBytePicture();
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

// A copy of the whole image in bands of rows on every core.
template <typename Image>
void copyOnAllCores(Image& to, const Image& from)
{
    const std::size_t rowBytes = from.rowLength() * sizeof(*from.buffer);
    parallelForBlocks(0, from.height, [&](int first, int end) {
        std::memcpy(to.row(first), from.row(first), rowBytes * static_cast<std::size_t>(end - first));
    });
}

template <typename Image>
void runMemoryCopyOnAllCores(benchmark::State& state, const Image& source)
{
    Image copy = source;
    for (auto _ : state) {
        copyOnAllCores(copy, source);
        benchmark::DoNotOptimize(copy.buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.sampleCount() * sizeof(*source.buffer)));
}

// The baselines of the benchmarks written for both sample types.
template <typename Image>
void BM_Copy(benchmark::State& state)
{
    runMemoryCopy(state, benchPictureOf<Image>());
}

template <typename Image>
void BM_CopyAllCores(benchmark::State& state)
{
    runMemoryCopyOnAllCores(state, benchPictureOf<Image>());
}

// A benchmark template registered for float and for 8-bit images.
#define TL_BENCH_BOTH(name, timing)                                                                                    \
    BENCHMARK_TEMPLATE(name, FloatImage)->Unit(benchmark::kMillisecond)->timing();                                   \
    BENCHMARK_TEMPLATE(name, ByteImage)->Unit(benchmark::kMillisecond)->timing()

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Median milliseconds of seven copies of the image, on this thread or on every core.
template <typename Image>
double copyMilliseconds(const Image& source, bool allCores)
{
    Image copy = source;
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (allCores)
            copyOnAllCores(copy, source);
        else
            std::memcpy(copy.buffer, source.buffer, source.sampleCount() * sizeof(*source.buffer));
        benchmark::DoNotOptimize(copy.buffer);
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return medianOf(times);
}

// Runs kernel on a fresh copy of the source each iteration (the refresh is not timed)
// and reports the median kernel time over the one-thread copy (x_copy) and over the
// all-core copy (x_all_core_copy), both measured just before in the same run.
template <typename Image, typename Kernel>
void runKernelBesideCopies(benchmark::State& state, const Image& source, Kernel kernel)
{
    const double copy = copyMilliseconds(source, false);
    const double allCores = copyMilliseconds(source, true);
    Image image = source;
    std::vector<double> times;
    for (auto _ : state) {
        std::memcpy(image.buffer, source.buffer, source.sampleCount() * sizeof(*source.buffer));
        const auto start = std::chrono::steady_clock::now();
        kernel(image);
        benchmark::DoNotOptimize(image.buffer);
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000.0);
    }
    const double median = medianOf(times);
    state.counters["copy_ms"] = copy;
    state.counters["all_core_copy_ms"] = allCores;
    state.counters["x_copy"] = median / copy;
    state.counters["x_all_core_copy"] = median / allCores;
}

// A private folder under TMPDIR for the files a benchmark writes, removed with them.
class BenchFolder
{
public:
    explicit BenchFolder(const char* prefix)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string file(const char* name) const { return folder + "/" + name; }

    std::string folder;
};

// A smooth 24-megapixel picture with some texture, as a photo has, in 16-bit RGB, for
// the files the still benchmarks read.
inline IntImage benchPhotoImage()
{
    IntImage image(kBenchWidth, kBenchHeight, IntImage::RGB, IntImage::Depth16);
    std::uint16_t* p = image.data16();
    for (int y = 0; y < kBenchHeight; ++y)
        for (int x = 0; x < kBenchWidth; ++x, p += 3) {
            p[0] = static_cast<std::uint16_t>(x * 65535 / kBenchWidth);
            p[1] = static_cast<std::uint16_t>(y * 65535 / kBenchHeight);
            p[2] = static_cast<std::uint16_t>(((x * 7 + y * 13) % 256) * 257);
        }
    return image;
}

// The main of the benchmarks that run widgets: an application of the given kind on the
// offscreen platform (unless the environment names another), then every benchmark.
// setUp runs once the application exists, tearDown before it goes.
template <typename Application>
int runOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {},
                           const std::function<void()>& tearDown = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    return 0;
}
