// One thumbnail of a 24-megapixel JPEG as the cache makes it (decode, scale into the
// hover box, save), beside the decode of the same file alone and a memory copy of its
// decoded pixels: the ratio to the decode is what the scaling and the save add.

#include "media/intimagefile.h"
#include "thumbnailcache.h"
#include "utilities/intimage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Files
{
    std::string folder;
    std::string jpeg;
    std::string thumbnail;

    Files()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench-thumbnails-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        jpeg = folder + "/photo.jpg";
        thumbnail = folder + "/photo.jpg.jpg";
        // A smooth picture with some texture, as a photo has.
        IntImage image(kWidth, kHeight, IntImage::RGB, IntImage::Depth8);
        std::uint8_t* p = image.data8();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x, p += 3) {
                p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
                p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
            }
        if (!saveIntImageFile(jpeg, image, 90, nullptr))
            std::abort();
    }
    ~Files()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& files()
{
    static Files f;
    return f;
}

void BM_MakeThumbnail(benchmark::State& state)
{
    ThumbnailCache cache{TSString()};
    cache.setMaxThumbnailSize(700, 600); // the hover box at twice the pixels
    const TSString path(files().jpeg);
    for (auto _ : state) {
        IntImage decoded;
        IntImage thumbnail;
        ThumbnailInfo info;
        const bool made = cache.makeThumbnail(path, decoded, thumbnail, &info) &&
                          saveIntImageFile(files().thumbnail, thumbnail, 90, nullptr);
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
