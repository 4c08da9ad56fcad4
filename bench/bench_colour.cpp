// The colour filters on the 24-megapixel picture and its 8-bit twin, each at a setting
// that changes pixels, beside plain memory copies of the same image (on one thread and
// on every core) measured in the same run, so the figures read as ratios.

#include "filters/colour/imagemodchannelmixer.h"
#include "filters/colour/imagemodchannelmixergreyscale.h"
#include "filters/colour/imagemodcolorbalance.h"
#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorize.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/colour/imagemodcolorizenocurve.h"
#include "filters/colour/imagemodcolortemperature.h"
#include "filters/colour/imagemodcolorwheels.h"
#include "filters/colour/imagemoddye.h"
#include "filters/colour/imagemodfilteredbw.h"
#include "filters/colour/imagemodhuebrightness.h"
#include "filters/colour/imagemodhueshift.h"
#include "filters/colour/imagemodrgbswap.h"
#include "filters/colour/imagemodsaturationcurve.h"
#include "filters/colour/imagemodselectivecolor.h"
#include "filters/colour/imagemodsplittone.h"
#include "filters/colour/imagemodtint.h"
#include "filters/colour/imagemodwhitebalance.h"
#include "filters/colour/imagemodwhitepoint.h"
#include "utilities/curve.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Maker = std::unique_ptr<ImageMod> (*)();

// Kernel shared by every colour filter here. The maker runs once per call of the benchmark
// function, before any copy is timed, so building and setting up the filter stays out of the
// figures and one filter object serves all iterations. The bool picks both the picture and the
// entry point: true gives the 8-bit twin and processByte, false the float picture and
// processFloat. Either way the render context passed is null, so a filter that needs one can't be
// measured through this function.
void BM_Filter(benchmark::State& state, Maker make, bool bytes)
{
    std::unique_ptr<ImageMod> filter = make();
    if (bytes)
        runKernelBesideCopies(state, benchBytePicture(), [&](ByteImage& image) { filter->processByte(image, nullptr); });
    else
        runKernelBesideCopies(state, benchPicture(), [&](FloatImage& image) { filter->processFloat(image, nullptr); });
}

// A float or colour setting changed from its default.
template <typename Filter>
std::unique_ptr<ImageMod> withFloat(std::unique_ptr<Filter> filter, int index, float value)
{
    // Writes the value straight into the variable and calls no variableChanged, unlike
    // colorWheels. The index is a position in the filter's variable list, so reordering a filter's
    // variables silently changes what its maker sets. Returning the pointer converts it to the
    // base type, which is what lets calls be nested.
    filter->variableAt(index)->ensureFloat()->value = value;
    return filter;
}

std::unique_ptr<ImageMod> coloring()
{
    return std::make_unique<ImageModColorizeNoCurve>(ColorRGBA(127, 63, 0, 255));
}

std::unique_ptr<ImageMod> coloringCurve()
{
    // The curve text is read as x y pairs: (0, .5), (.5, .6), (1, .5), a bump of .1 in the middle
    // with both ends level. A flat curve would not exercise the curve part of the filter.
    return std::make_unique<ImageModColorizeCurve>(1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")),
                                                   ColorRGBA(127, 63, 0, 255), kColorMethodColorize);
}

std::unique_ptr<ImageMod> colorWheels()
{
    auto wheels = std::make_unique<ImageModColorWheels>(ColorRGBA(0, 60, 255, 180), ColorRGBA(255, 40, 90, 140),
                                                        ColorRGBA(255, 220, 0, 200), ColorRGBA(255, 128, 0, 60));
    // Reports each variable as changed once, after construction. Whatever work hangs on that
    // notice is therefore done in the maker and not inside the measured call.
    for (int i = 0; i < wheels->variables.count; ++i)
        wheels->variableChanged(i);
    return wheels;
}

std::unique_ptr<ImageMod> temperature()
{
    return withFloat(std::make_unique<ImageModColorTemperature>(), 0, 0.5f);
}

std::unique_ptr<ImageMod> splitTone()
{
    return std::make_unique<ImageModSplitTone>(1.0f, ColorRGBA(0, 24.415525f, 101.20623f, 255),
                                               ColorRGBA(255, 220.66708f, 107.36842f, 255));
}

std::unique_ptr<ImageMod> colorBalance()
{
    // The inner call sets variable 1 to 30 and already returns the base type, so the outer call is
    // withFloat on a plain ImageMod and sets variable 3 to -30. One setting goes up and the other
    // down.
    return withFloat(withFloat(std::make_unique<ImageModColorBalance>(), 1, 30.0f), 3, -30.0f);
}

std::unique_ptr<ImageMod> colorCorrector()
{
    return std::make_unique<ImageModColorCorrector>(1.0f, ColorRGBA(0, 40, 200, 255), ColorRGBA(200, 90, 40, 255),
                                                    ColorRGBA(255, 230, 0, 255));
}

std::unique_ptr<ImageMod> tint()
{
    return withFloat(std::make_unique<ImageModTint>(ColorRGBA(255, 0, 0, 255)), 0, 0.5f);
}

std::unique_ptr<ImageMod> colorize()
{
    return withFloat(std::make_unique<ImageModColorize>(ColorRGBA(255, 0, 0, 255)), 0, 0.5f);
}

std::unique_ptr<ImageMod> colorFilter()
{
    return std::make_unique<ImageModColorFilter>(0.5f, ColorRGBA(255, 127, 127, 255));
}

std::unique_ptr<ImageMod> dye()
{
    return std::make_unique<ImageModDye>(2, 0.5f, ColorRGBA(255, 0, 0, 255));
}

std::unique_ptr<ImageMod> rgbSwap()
{
    // Passes pure blue, pure green and pure red, in that order: compared with red, green, blue the
    // first and last are exchanged and the middle one stays.
    return std::make_unique<ImageModRGBSwap>(ColorRGBA(0, 0, 255, 255), ColorRGBA(0, 255, 0, 255),
                                             ColorRGBA(255, 0, 0, 255));
}

// A hue curve that bends both ways around the circle.
const char* const kHueCurve = "0 .3 .25 .8 .5 .5 .75 .1 1 .3";

// Builds any filter that takes a single Curve and has setVersion, all on the same hue curve, so
// the hue benchmarks differ only in class and version. The curve starts and ends at .3, which
// makes its ends meet where the hue circle closes.
template <typename Filter>
std::unique_ptr<ImageMod> hueCurveFilter(int version)
{
    auto filter = std::make_unique<Filter>(Curve(GrowString(kHueCurve)));
    filter->setVersion(version);
    return filter;
}

std::unique_ptr<ImageMod> hueShift()
{
    return hueCurveFilter<ImageModHueShift>(2);
}

std::unique_ptr<ImageMod> hueSaturation()
{
    return hueCurveFilter<ImageModSaturationCurve>(3);
}

std::unique_ptr<ImageMod> hueExposure()
{
    // Versions 3, 2 and 1 of ImageModHueBrightness are measured by this maker and the next two.
    // Class and curve are the same in all three, so any difference in their times comes from the
    // version.
    return hueCurveFilter<ImageModHueBrightness>(3);
}

std::unique_ptr<ImageMod> hueLightness()
{
    return hueCurveFilter<ImageModHueBrightness>(2);
}

std::unique_ptr<ImageMod> hueBrightnessAdditive()
{
    return hueCurveFilter<ImageModHueBrightness>(1);
}

std::unique_ptr<ImageMod> whitePoint()
{
    return std::make_unique<ImageModWhitePoint>(ColorRGBA(200, 150, 100, 255));
}

std::unique_ptr<ImageMod> whiteBalance()
{
    return std::make_unique<ImageModWhiteBalance>(ColorRGBA(255, 0, 0, 255));
}

std::unique_ptr<ImageMod> selectiveSaturation()
{
    return std::make_unique<ImageModSelectiveColor>(ColorRGBA(229, 182, 171, 255));
}

std::unique_ptr<ImageMod> colorMixer()
{
    auto mixer = std::make_unique<ImageModChannelMixer>();
    // weightPositions maps a pair of indices to a place in the variable list, so this maker does
    // not depend on the order of the variables. Two weights are changed, one to a positive and one
    // to a negative value; the others keep their defaults.
    mixer->variableAt(mixer->weightPositions[0][1])->ensureFloat()->value = 30.0f;
    mixer->variableAt(mixer->weightPositions[2][0])->ensureFloat()->value = -20.0f;
    return mixer;
}

std::unique_ptr<ImageMod> greyscaleMixer()
{
    // The weights add up to 100 (30 + 59 + 11), the familiar luma shares of red, green and blue in
    // percent.
    return std::make_unique<ImageModChannelMixerGreyscale>(30.0f, 59.0f, 11.0f);
}

std::unique_ptr<ImageMod> filteredBW()
{
    return withFloat(std::make_unique<ImageModFilteredBW>(), 0, 60.0f);
}

} // namespace

// Registers a float and a byte run of one maker: COLOUR_BENCHMARKS(Tint, tint) gives
// BM_Filter/TintFloat24MP and BM_Filter/TintByte24MP, names a benchmark filter can select. The
// maker is captured as a function pointer, so no filter is built until its benchmark runs. The
// second line has no semicolon because each use supplies it.
#define COLOUR_BENCHMARKS(Name, maker)                                                                                 \
    BENCHMARK_CAPTURE(BM_Filter, Name##Float24MP, maker, false)->Unit(benchmark::kMillisecond)->UseManualTime();     \
    BENCHMARK_CAPTURE(BM_Filter, Name##Byte24MP, maker, true)->Unit(benchmark::kMillisecond)->UseManualTime()

TL_BENCH_BOTH(BM_Copy, UseRealTime);
// Real time matters here: by default the library counts the processor time of the calling thread,
// which would miss the copying done on the other cores.
TL_BENCH_BOTH(BM_CopyAllCores, UseRealTime);
COLOUR_BENCHMARKS(Coloring, coloring);
COLOUR_BENCHMARKS(ColoringCurve, coloringCurve);
COLOUR_BENCHMARKS(ColorWheels, colorWheels);
COLOUR_BENCHMARKS(Temperature, temperature);
COLOUR_BENCHMARKS(SplitTone, splitTone);
COLOUR_BENCHMARKS(ColorBalance, colorBalance);
COLOUR_BENCHMARKS(ColorCorrection, colorCorrector);
COLOUR_BENCHMARKS(Tint, tint);
COLOUR_BENCHMARKS(Colorize, colorize);
COLOUR_BENCHMARKS(ColorFilter, colorFilter);
COLOUR_BENCHMARKS(Dye, dye);
COLOUR_BENCHMARKS(RGBSwap, rgbSwap);
COLOUR_BENCHMARKS(HueShift, hueShift);
COLOUR_BENCHMARKS(HueSaturation, hueSaturation);
COLOUR_BENCHMARKS(HueExposure, hueExposure);
COLOUR_BENCHMARKS(HueBrightnessLightness, hueLightness);
COLOUR_BENCHMARKS(HueBrightnessAdditive, hueBrightnessAdditive);
COLOUR_BENCHMARKS(WhitePoint, whitePoint);
COLOUR_BENCHMARKS(WhiteBalance, whiteBalance);
COLOUR_BENCHMARKS(SelectiveSaturation, selectiveSaturation);
COLOUR_BENCHMARKS(ColorMixer, colorMixer);
COLOUR_BENCHMARKS(GreyscaleMixer, greyscaleMixer);
COLOUR_BENCHMARKS(FilteredBW, filteredBW);

BENCHMARK_MAIN();
