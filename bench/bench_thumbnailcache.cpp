// One thumbnail of a 24-megapixel JPEG as the cache makes it (decode, scale into the
// hover box, save), beside the decode of the same file alone and a memory copy of its
// decoded pixels: the ratio to the decode is what the scaling and the save add.

#include "benchsupport.h"
#include "media/intimagefile.h"
#include "thumbnailcache.h"
#include "utilities/intimage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Files
{
    BenchFolder folder { "bench-thumbnails" };
    std::string jpeg = folder.file("photo.jpg");
    std::string thumbnail = folder.file("photo.jpg.jpg");

    Files()
    {
        if (!saveIntImageFile(jpeg, benchPhotoImage(), 90, nullptr))
            std::abort();
    }
};

Files& files()
{
    static Files f;
    return f;
}

void BM_MakeThumbnail(benchmark::State& state)
{
    ThumbnailCache cache { TSString() };
    cache.setMaxThumbnailSize(700, 600); // the hover box at twice the pixels
    const TSString path(files().jpeg);
    for (auto _ : state) {
        IntImage decoded;
        IntImage thumbnail;
        ThumbnailInfo info;
        const bool made = cache.makeThumbnail(path, decoded, thumbnail, &info)
            && saveIntImageFile(files().thumbnail, thumbnail, 90, nullptr);
        benchmark::DoNotOptimize(made);
    }
}

void BM_DecodeJpeg(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        IntImage image;
        benchmark::DoNotOptimize(loadIntImageFile(files().jpeg, image, true, nullptr));
    }
}

void BM_MemoryCopy(benchmark::State& state)
{
    IntImage image;
    loadIntImageFile(files().jpeg, image, false, nullptr);
    std::vector<std::uint8_t> copy(image.byteCount());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.data, copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_MakeThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
