// A 24-megapixel 16-bit TIFF with an embedded Adobe RGB profile loaded into the filters'
// float image with the working profile sRGB (decoded, converted through the display's
// profile to sRGB, scaled to floats), beside the plain decode of the same file and a
// memory copy of the float image: the ratio to the decode is what the colour
// conversion and the float scaling add.

#include "benchsupport.h"
#include "filters/utility/tscolormanager.h"
#include "media/floatimagefile.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/xmlpreferences.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Files
{
    BenchFolder folder{"bench-floatimagefile"};
    std::string tiff = folder.file("photo.tif");

    Files()
    {
        // The preferences the load reads live in the private folder, not in the user's.
        setenv("HOME", folder.folder.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        appPreferences().setInt("WorkingColorProfile", 3, false);
        appPreferences().setBool("ColorProfileBakeImport", true, false);
        MediaInfo info;
        info.fIccProfile = getAdobeRgbIccProfile();
        info.fProfileKind = kColorSpaceCustom;
        info.fBitDepth = 16;
        if (!saveIntImageFile(tiff, benchPhotoImage(), 100, &info))
            std::abort();
    }
};

Files& files()
{
    static Files f;
    return f;
}

void BM_LoadFloatImageFromFile(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        FloatImage image;
        benchmark::DoNotOptimize(loadFloatImageFromFile(files().tiff.c_str(), image, nullptr));
    }
}

void BM_LoadIntImageFile(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        IntImage image;
        benchmark::DoNotOptimize(loadIntImageFile(files().tiff, image, false, nullptr));
    }
}

void BM_MemoryCopyOfTheFloatImage(benchmark::State& state)
{
    FloatImage image;
    if (!loadFloatImageFromFile(files().tiff.c_str(), image, nullptr))
        std::abort();
    FloatImage copy(image.width, image.height, image.channels);
    for (auto _ : state) {
        std::memcpy(copy.buffer, image.buffer, image.sampleCount() * sizeof(float));
        benchmark::DoNotOptimize(copy.buffer);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_LoadFloatImageFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadIntImageFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryCopyOfTheFloatImage)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
