// The whole still road of an export, as a save runs it, on a 24-megapixel photo: the
// loader with its metadata, the float conversion, the output render (crop with 3
// degrees of straightening, Exposure 1.3, at most 2048 pixels) and the JPEG saver at
// quality 92 with the metadata. Each iteration also runs the floor of the same work
// through the libraries alone: libjpeg-turbo (or libtiff) decoding the file into a
// fresh image and libjpeg-turbo encoding the output's pixels. The counters give each
// stage in milliseconds, the road over the floor as `ratio`, and the page faults of
// both. One photo is a JPEG, the other a 16-bit TIFF as the program saves them.

#include "../tests/tessavoy_std_core/filters/engine/exporttray.h"
#include "filters/engine/processingqueue.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "../tests/tessavoy_std_core/platform/stillfixtures.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 6000; // 24 megapixels
constexpr int kHeight = 4000;
constexpr int kQuality = 92;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Photos
{
    stills::TempFolder folder;
    std::string jpeg = folder.path("photo.jpg");
    std::string tiff = folder.path("photo.tif");
    std::string output = folder.path("export.jpg");
    std::string plain = folder.path("plain.jpg");

    Photos()
    {
        // Smooth light with texture and grain, as a photo has: the grain keeps the
        // entropy coder as busy as a camera's file does.
        IntImage image(kWidth, kHeight, IntImage::RGB, IntImage::Depth16);
        std::uint16_t* p = image.data16();
        std::uint32_t state = 2463534242u;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x, p += 3) {
                const int light = 9000 + (x * 40000) / kWidth + (y * 12000) / kHeight;
                const int texture = ((x / 7 + y / 5) % 9) * 700 + ((x * y) % 311) * 9;
                for (int k = 0; k < 3; ++k) {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    const int grain = static_cast<int>(state % 2049) - 1024;
                    const int v = light + texture * (k + 1) / 2 + grain - k * 3000;
                    p[k] = static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
                }
            }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 3);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(image.data16()[i] >> 8);
        stills::writeJpeg(jpeg, kWidth, kHeight, 3, bytes);
        MediaInfo deep;
        deep.fBitDepth = 16;
        if (!saveIntImageFile(tiff, image, 90, &deep))
            std::abort();
        stills::addExif(jpeg, stills::kCameraTags);
        stills::addExif(tiff, stills::kCameraTags);
    }
};

Photos& photos()
{
    static Photos p;
    return p;
}

// libjpeg-turbo alone: the file into a fresh 8-bit RGB image.
void plainJpegDecode(const std::string& path)
{
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[static_cast<std::size_t>(kWidth) * kHeight * 3]);
    stills::decodeJpegRgb(path, pixels.get());
    benchmark::DoNotOptimize(pixels.get());
}

// libtiff alone: the file into a fresh 16-bit RGB image, row by row.
void plainTiffDecode(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const std::size_t rowSamples = static_cast<std::size_t>(w) * 3;
    std::unique_ptr<std::uint16_t[]> pixels(new std::uint16_t[rowSamples * h]);
    for (std::uint32_t y = 0; y < h; ++y)
        TIFFReadScanline(tif, pixels.get() + rowSamples * y, y, 0);
    TIFFClose(tif);
    benchmark::DoNotOptimize(pixels.get());
}

// The saver of the road, timed: the queue hands it the rendered image.
double saveMilliseconds = 0;
IntImage savedImage;

bool timedSaver(const std::string& path, const IntImage& image, float quality, const MediaInfo* info)
{
    const Clock::time_point start = Clock::now();
    const bool ok = saveIntImageFile(path, image, quality, info);
    saveMilliseconds = millisecondsSince(start);
    savedImage = image;
    return ok;
}

void exportRoad(benchmark::State& state, const std::string& (*source)(), bool tiff)
{
    const std::string& path = source();
    const ExportTray tray(2048.0f);
    ProcessingQueue queue;
    queue.saver = timedSaver;

    // The road once before the clock: the file is read from the page cache, and the
    // output the floor encodes is the road's own.
    const auto runRoad = [&](double* load, double* convert, double* render, double* save) {
        Clock::time_point t = Clock::now();
        MediaInfo info;
        auto floats = std::make_unique<FloatImage>();
        {
            IntImage image;
            if (!loadIntImageFile(path, image, false, &info))
                return false;
            *load += millisecondsSince(t);
            t = Clock::now();
            floats->fromIntImage(image);
            *convert += millisecondsSince(t);
        }
        t = Clock::now();
        const bool ok = queue.renderAndSaveImage(*floats, info, GrowString(photos().output.c_str()), 0, 0, tray.list,
                                                 kQuality, false);
        *render += millisecondsSince(t) - saveMilliseconds;
        *save += saveMilliseconds;
        info.freeProperties();
        return ok;
    };
    double load = 0, convert = 0, render = 0, save = 0, decode = 0, encode = 0;
    double roadFaults = 0, floorFaults = 0;
    if (!runRoad(&load, &convert, &render, &save)) {
        state.SkipWithError("the road failed");
        return;
    }
    load = convert = render = save = 0;
    const std::size_t outputSamples = static_cast<std::size_t>(savedImage.width) * savedImage.height * 3;
    std::vector<std::uint8_t> rgb(outputSamples);
    for (std::size_t i = 0; i < outputSamples; ++i)
        rgb[i] = savedImage.depth == IntImage::Depth16 ? static_cast<std::uint8_t>(savedImage.data16()[i] >> 8)
                                                       : savedImage.data8()[i];

    for (auto _ : state) {
        // The floor: the same file decoded and the same output encoded by the libraries.
        const long floorStart = minorFaults();
        Clock::time_point t = Clock::now();
        tiff ? plainTiffDecode(path) : plainJpegDecode(path);
        decode += millisecondsSince(t);
        t = Clock::now();
        stills::writeJpeg(photos().plain, savedImage.width, savedImage.height, 3, rgb, {}, false, kQuality);
        encode += millisecondsSince(t);
        floorFaults += static_cast<double>(minorFaults() - floorStart);

        const long roadStart = minorFaults();
        const double before = load + convert + render + save;
        if (!runRoad(&load, &convert, &render, &save)) {
            state.SkipWithError("the road failed");
            return;
        }
        state.SetIterationTime((load + convert + render + save - before) / 1000.0);
        roadFaults += static_cast<double>(minorFaults() - roadStart);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n;
    state.counters["convert_ms"] = convert / n;
    state.counters["render_ms"] = render / n;
    state.counters["save_ms"] = save / n;
    state.counters["floor_decode_ms"] = decode / n;
    state.counters["floor_encode_ms"] = encode / n;
    const double road = (load + convert + render + save) / n;
    const double floor = (decode + encode) / n;
    state.counters["road_ms"] = road;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = road / floor;
    state.counters["road_faults"] = roadFaults / n;
    state.counters["floor_faults"] = floorFaults / n;
}

const std::string& jpegPhoto()
{
    return photos().jpeg;
}
const std::string& tiffPhoto()
{
    return photos().tiff;
}

void BM_ExportJpeg24MP(benchmark::State& state)
{
    exportRoad(state, jpegPhoto, false);
}
void BM_ExportTiff16Bit24MP(benchmark::State& state)
{
    exportRoad(state, tiffPhoto, true);
}

} // namespace

BENCHMARK(BM_ExportJpeg24MP)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTiff16Bit24MP)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
