// The whole still road of an export, as a still job runs it (ProcessingQueue::
// renderStillFile), on a 24-megapixel photo: the loader with its metadata, the float
// conversion, the output render (crop with 3 degrees of straightening, Exposure 1.3, at
// most 2048 or 4800 pixels) and the JPEG saver at quality 92 with the metadata; a JPEG
// is rendered while it decodes. Each iteration also runs the floor of the same work
// through the libraries alone: libjpeg-turbo (or libtiff) decoding the file into a
// fresh image and libjpeg-turbo encoding the output's pixels, and the road as it was
// before the render took the rows during the decode (load, conversion, render and save
// one after the other: `staged_ms`). The counters give milliseconds, the road over the
// floor as `ratio` (medians of the iterations), the same over the floor with its file
// synced to the disk as the saver syncs its own (`ratio_floor_synced`), and the page
// faults of both. One photo
// is a JPEG, the other a 16-bit TIFF as the program saves them.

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
#include <time.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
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

// Every thread's processor time, to tell work from waiting.
double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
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

void syncFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// The saver of the road, timed: the queue hands it the rendered image.
double saveMilliseconds = 0;
IntImage savedImage;

bool timedSaver(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
                const RowsReady* ready)
{
    const Clock::time_point start = Clock::now();
    const bool ok = saveIntImageFile(path, image, quality, info, nullptr, ready);
    saveMilliseconds = millisecondsSince(start);
    savedImage = image;
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void exportRoad(benchmark::State& state, const std::string& (*source)(), bool tiff)
{
    const std::string& path = source();
    const ExportTray tray(static_cast<float>(state.range(0)));
    ProcessingQueue queue;
    queue.saver = timedSaver;
    const int depth = tiff ? 16 : 8;
    const GrowString from(path.c_str());
    const GrowString to(photos().output.c_str());

    // The road as it ran before: each stage after the last.
    const auto stagedRoad = [&] {
        MediaInfo info;
        auto floats = std::make_unique<FloatImage>();
        {
            IntImage image;
            if (!loadIntImageFile(path, image, false, &info))
                return false;
            floats->fromIntImage(image);
        }
        info.fBitDepth = depth;
        ImageMod* profile = nullptr;
        GrowArray<ImageMod*> list = stillRenderList(tray.list, info, &profile);
        const bool ok = queue.renderAndSaveImage(*floats, info, to, -1, -1, list, kQuality, false);
        delete profile;
        info.freeProperties();
        return ok;
    };

    // The road once before the clock: the file is read from the page cache, and the
    // output the floor encodes is the road's own.
    if (!queue.renderStillFile(from, to, tray.list, kQuality, depth)) {
        state.SkipWithError("the road failed");
        return;
    }
    const IntImage roadOutput = savedImage;
    const std::size_t outputSamples = static_cast<std::size_t>(savedImage.width) * savedImage.height * 3;
    std::vector<std::uint8_t> rgb(outputSamples);
    for (std::size_t i = 0; i < outputSamples; ++i)
        rgb[i] = savedImage.depth == IntImage::Depth16 ? static_cast<std::uint8_t>(savedImage.data16()[i] >> 8)
                                                       : savedImage.data8()[i];
    if (!stagedRoad()) {
        state.SkipWithError("the staged road failed");
        return;
    }
    bool same = savedImage.byteCount() == roadOutput.byteCount() &&
                std::memcmp(savedImage.data, roadOutput.data, roadOutput.byteCount()) == 0;

    std::vector<double> roads, roadCpus, saves, stageds, decodes, encodes, syncs;
    double roadFaults = 0, floorFaults = 0;
    for (auto _ : state) {
        // The floor: the same file decoded and the same output encoded by the libraries.
        const long floorStart = minorFaults();
        Clock::time_point t = Clock::now();
        tiff ? plainTiffDecode(path) : plainJpegDecode(path);
        decodes.push_back(millisecondsSince(t));
        t = Clock::now();
        stills::writeJpeg(photos().plain, savedImage.width, savedImage.height, 3, rgb, {}, false, kQuality);
        encodes.push_back(millisecondsSince(t));
        // The saver puts its file on the disk before it replaces the target; the floor's
        // file, synced the same way, is timed apart (not in the floor).
        t = Clock::now();
        syncFile(photos().plain);
        syncs.push_back(millisecondsSince(t));
        floorFaults += static_cast<double>(minorFaults() - floorStart);

        const long roadStart = minorFaults();
        const double roadCpu = processCpuMilliseconds();
        t = Clock::now();
        if (!queue.renderStillFile(from, to, tray.list, kQuality, depth)) {
            state.SkipWithError("the road failed");
            return;
        }
        roads.push_back(millisecondsSince(t));
        roadCpus.push_back(processCpuMilliseconds() - roadCpu);
        saves.push_back(saveMilliseconds);
        roadFaults += static_cast<double>(minorFaults() - roadStart);
        same = same && savedImage.byteCount() == roadOutput.byteCount() &&
               std::memcmp(savedImage.data, roadOutput.data, roadOutput.byteCount()) == 0;
        state.SetIterationTime(roads.back() / 1000.0);

        t = Clock::now();
        if (!stagedRoad()) {
            state.SkipWithError("the staged road failed");
            return;
        }
        stageds.push_back(millisecondsSince(t));
    }
    const double n = static_cast<double>(state.iterations());
    std::vector<double> floors(decodes.size());
    for (std::size_t i = 0; i < floors.size(); ++i)
        floors[i] = decodes[i] + encodes[i];
    state.counters["road_ms"] = median(roads);
    state.counters["road_cpu_ms"] = median(roadCpus);
    state.counters["save_ms"] = median(saves);
    state.counters["staged_ms"] = median(stageds);
    state.counters["floor_decode_ms"] = median(decodes);
    state.counters["floor_encode_ms"] = median(encodes);
    state.counters["floor_ms"] = median(floors);
    state.counters["floor_sync_ms"] = median(syncs);
    state.counters["ratio_floor_synced"] = median(roads) / (median(floors) + median(syncs));
    state.counters["ratio"] = median(roads) / median(floors);
    state.counters["staged_ratio"] = median(stageds) / median(floors);
    state.counters["same_pixels"] = same ? 1 : 0;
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

BENCHMARK(BM_ExportJpeg24MP)->Arg(2048)->Arg(4800)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTiff16Bit24MP)->Arg(2048)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
