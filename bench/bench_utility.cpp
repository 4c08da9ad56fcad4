// The utility filters that touch every pixel, or lay a layer over all of them, on the
// 24-megapixel picture and its 8-bit twin: a 33-point 3D LUT, the composite image over
// the whole frame and the text overlay (plain and with its shadow), beside plain memory copies of the same image
// (on one thread and on every core) measured in the same run, so the figures read as
// ratios. The picture of the composite is read and scaled before the timing starts, as
// it is once per change in the program.

#include "filters/utility/imagemodlut3d.h"
#include "filters/utility/imagemodoverlayimage.h"
#include "filters/utility/imagemodtextoverlay.h"
#include "media/intimagefile.h"
#include "utilities/intimage.h"
#include "utilities/startupglobals.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace {

// A warm grade baked into a 33-point lattice.
std::unique_ptr<ImageMod> gradeLut()
{
    const int g = kCubeLutExportSize;
    CubeLutImages slices;
    for (int b = 0; b < g; ++b) {
        auto slice = std::make_unique<FloatImage>(g, g, 3);
        for (int y = 0; y < g; ++y)
            for (int r = 0; r < g; ++r) {
                float* p = slice->row(y) + r * 3;
                p[0] = std::pow(r / 32.0f, 0.9f);
                p[1] = y / 32.0f;
                p[2] = (b / 32.0f) * 0.9f;
            }
        slices.push_back(std::move(slice));
    }
    auto lut = std::make_unique<ImageModLUT3D>(GrowString(""));
    lut->setLutImages(std::move(slices));
    return lut;
}

// A 3000 x 2000 picture of varied colours in a private folder, removed at exit.
const std::string& compositePicturePath()
{
    static const BenchFolder folder("bench-utility");
    static const std::string path = [] {
        const std::string file = folder.file("composite.tli");
        IntImage picture(3000, 2000, IntImage::RGBA, IntImage::Depth8);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                uint8_t* p = picture.data8() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
                p[0] = static_cast<uint8_t>(x * 3 + y);
                p[1] = static_cast<uint8_t>(y * 5);
                p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = 255;
            }
        saveIntImageFile(file, picture, 100.0f, nullptr);
        return file;
    }();
    return path;
}

std::unique_ptr<ImageMod> composite()
{
    auto overlay = std::make_unique<ImageModOverlayImage>();
    overlay->variableAt(0)->setFile(GrowString(compositePicturePath().c_str()));
    overlay->variableChanged(0);
    return overlay;
}

// The default text in the first installed face (the first overlay made scans the
// fonts), and the same with its soft shadow at half strength.
std::unique_ptr<ImageMod> textOverlay()
{
    return std::make_unique<ImageModTextOverlay>();
}

std::unique_ptr<ImageMod> textOverlayShadow()
{
    auto text = std::make_unique<ImageModTextOverlay>();
    text->shadowStrengthVariable->ensureFloat()->value = 50.0f;
    return text;
}

using Maker = std::unique_ptr<ImageMod> (*)();

void BM_Filter(benchmark::State& state, Maker make, bool bytes)
{
    std::unique_ptr<ImageMod> filter = make();
    if (auto* text = dynamic_cast<ImageModTextOverlay*>(filter.get()); text && text->fontVariable->choiceText().length() == 0) {
        state.SkipWithError("no font installed");
        return;
    }
    // A first render reads and scales what the filter keeps between renders.
    if (bytes) {
        ByteImage warm = benchBytePicture();
        filter->processByte(warm, nullptr);
        runKernelBesideCopies(state, benchBytePicture(), [&](ByteImage& image) { filter->processByte(image, nullptr); });
    } else {
        FloatImage warm = benchPicture();
        filter->processFloat(warm, nullptr);
        runKernelBesideCopies(state, benchPicture(), [&](FloatImage& image) { filter->processFloat(image, nullptr); });
    }
}

} // namespace

#define UTILITY_BENCHMARKS(Name, maker)                                                                                \
    BENCHMARK_CAPTURE(BM_Filter, Name##Float24MP, maker, false)->Unit(benchmark::kMillisecond)->UseManualTime();     \
    BENCHMARK_CAPTURE(BM_Filter, Name##Byte24MP, maker, true)->Unit(benchmark::kMillisecond)->UseManualTime()

TL_BENCH_BOTH(BM_Copy, UseRealTime);
TL_BENCH_BOTH(BM_CopyAllCores, UseRealTime);
UTILITY_BENCHMARKS(Lut33, gradeLut);
UTILITY_BENCHMARKS(CompositeImage, composite);
UTILITY_BENCHMARKS(TextOverlay, textOverlay);
UTILITY_BENCHMARKS(TextOverlayShadow, textOverlayShadow);

BENCHMARK_MAIN();
