// One thumbnail of a 24-megapixel camera-like JPEG as the cache makes it (the reduced
// decode, the scaling into the hover box at twice its pixels, the save of the cache
// file), beside libjpeg-turbo alone decoding the same file at DCT scale 1/8 and at full
// size, in the same iterations. `ratio` is the thumbnail over the 1/8 decode; every
// figure is the median of the iterations.

#include "benchsupport.h"
#include "media/intimagefile.h"
#include "thumbnailcache.h"
#include "utilities/intimage.h"

#include "../tests/tessavoy_std_core/platform/stillfixtures.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Files
{
    BenchFolder folder { "bench-thumbnails" };
    std::string jpeg = folder.file("photo.jpg");
    std::string thumbnail = folder.file("photo.jpg.jpg");

    Files()
    {
        stills::writeJpeg(jpeg, kBenchWidth, kBenchHeight, 3, stills::cameraLikeSamples(kBenchWidth, kBenchHeight),
                          {}, false, 92);
        stills::addExif(jpeg, stills::kCameraTags);
    }
};

Files& files()
{
    static Files f;
    return f;
}

// libjpeg-turbo alone: the file into a fresh RGB image at 1/denominator of its size.
void plainDecode(const std::string& path, unsigned denominator)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 3;
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[rowBytes * info.output_height]);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.get() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.get());
}

void BM_ThumbnailOverEighthDecode24MP(benchmark::State& state)
{
    ThumbnailCache cache { TSString() };
    cache.setMaxThumbnailSize(700, 600); // the hover box at twice the pixels
    const TSString path(files().jpeg);
    std::vector<double> thumbnails, eighths, wholes;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        plainDecode(files().jpeg, 8);
        eighths.push_back(millisecondsSince(t));
        t = Clock::now();
        plainDecode(files().jpeg, 1);
        wholes.push_back(millisecondsSince(t));

        t = Clock::now();
        IntImage decoded;
        IntImage thumbnail;
        ThumbnailInfo info;
        const bool made = cache.makeThumbnail(path, decoded, thumbnail, &info)
            && saveIntImageFile(files().thumbnail, thumbnail, 90, nullptr);
        thumbnails.push_back(millisecondsSince(t));
        if (!made) {
            state.SkipWithError("no thumbnail");
            return;
        }
        state.SetIterationTime(thumbnails.back() / 1000.0);
    }
    state.counters["thumbnail_ms"] = median(thumbnails);
    state.counters["plain_eighth_ms"] = median(eighths);
    state.counters["plain_full_ms"] = median(wholes);
    state.counters["ratio"] = median(thumbnails) / median(eighths);
}

} // namespace

BENCHMARK(BM_ThumbnailOverEighthDecode24MP)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
