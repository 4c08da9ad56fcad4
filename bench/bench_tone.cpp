// The tone and curve filters' kernels on the 24-megapixel picture and its 8-bit twin,
// each beside memory copies of the same image measured in the same run (x_copy: over
// the one-thread copy, x_all_core_copy: over the copy on every core).

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/tone/imagemodautoenhance.h"
#include "filters/tone/imagemodbrightness.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemoddynamics.h"
#include "filters/tone/imagemodexposurecurve.h"
#include "filters/tone/imagemodlabcurves.h"
#include "filters/tone/imagemodmultitool.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/imagemodshadows.h"
#include "filters/tone/imagemodtonecurve.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace {

// Weights that vary over the picture, so the masked path is measured with real work.
class RampSelector : public ImageModSelector
{
public:
    RampSelector() : ImageModSelector(GrowString("Ramp Selector"), GrowString("")) {}
    // The ramp has no settings to carry over, so a new selector equals a copy.
    ImageMod* clone() const override { return new RampSelector(); }
    // The weight rises from 0 in the first column to just under 1 in the last, the same in every
    // row: at width 400, column 100 gives 0.25 and column 399 gives 0.9975.
    float maskWeightFloat(const FloatImage& image, int x, int, const RenderRegion*) const override
    {
        return static_cast<float>(x) / static_cast<float>(image.width);
    }
    // The same ramp as in float, so the two masked benchmarks blend with equal weights.
    float maskWeightByte(const ByteImage& image, int x, int, const RenderRegion*) const override
    {
        return static_cast<float>(x) / static_cast<float>(image.width);
    }
};

// Writes the value straight into the variable and tells the filter nothing; a builder whose filter
// has to react calls variableChanged itself. The index must be that of a float variable.
void setFloat(ImageMod& filter, int index, float value)
{
    filter.variableAt(index)->floatData()->value = value;
}
// The same direct write for a choice variable, again without a notification.
void setChoice(ImageMod& filter, int index, int choice)
{
    filter.variableAt(index)->choiceData()->selectedIndex = choice;
}

// Points as x y pairs: .25 goes down to .18 and .75 up to .85 while both ends stay, which makes
// the curve an S.
const char* const kSCurve = "0 0 .25 .18 .75 .85 1 1";

// Every kernel of the tone filters with settings that make it work.
struct ToneCase
{
    // The middle of the benchmark's name: "MultiTool" is registered as BM_MultiToolFloat24MP and
    // BM_MultiToolByte24MP.
    const char* name;
    // Returns a filter made with new, which the caller owns; runCase puts it in a unique_ptr. Each
    // run builds its own, so no state passes from one run to the next.
    std::function<ImageMod*()> make;
};

// One amount for all methods, so the AdvancedContrast entries differ only in the path that
// variable 2 selects.
ImageMod* advancedContrast(int method)
{
    auto* f = new ImageModAdvancedContrast();
    setFloat(*f, 0, 1.4f);
    setChoice(*f, 2, method);
    return f;
}

// All methods get the same S curve, which keeps their figures comparable. The masked benchmark
// uses the RGB one too.
ImageMod* toneCurve(int method)
{
    auto* f = new ImageModToneCurve(Curve(GrowString(kSCurve)));
    setChoice(*f, 2, method);
    return f;
}

ImageMod* dynamics(int method)
{
    auto* f = new ImageModDynamics();
    setFloat(*f, 0, 60.0f);
    setChoice(*f, 2, method);
    // Called after both writes, so the filter reacts to its final amount and method.
    f->variableChanged(0);
    return f;
}

// The table has static storage, and the registered benchmarks keep references to its entries until
// they run. To add a kernel, add an entry: the loop in kRegistered gives it a float and an 8-bit
// benchmark.
const ToneCase kCases[] = {
    {"MultiTool", [] {
         auto* f = new ImageModMultiTool();
         setFloat(*f, 0, 60.0f);
         setFloat(*f, 1, 65.0f);
         setFloat(*f, 2, 70.0f);
         return f;
     }},
    {"HighlightsV2", [] {
         auto* f = new ImageModHighlights();
         setFloat(*f, 0, 1.4f);
         return f;
     }},
    {"ShadowsV1", [] {
         auto* f = new ImageModShadows(1.4f);
         // The version is set after construction and selects what the entry's name calls V1.
         f->setVersion(1);
         return f;
     }},
    {"DynamicsOverlay", [] { return dynamics(kDynamicsOverlay); }},
    {"DynamicsLuminance", [] { return dynamics(kDynamicsLuminance); }},
    {"LabCurves", [] {
         // The second and third curves are straight but flatter than the identity: they run from
         // .05 to .95 and from .1 to .9, so none of the three leaves its input as it is.
         return new ImageModLabCurves(Curve(GrowString(kSCurve)), Curve(GrowString("0 .05 1 .95")),
                                      Curve(GrowString("0 .1 1 .9")));
     }},
    {"Contrast", [] { return new ImageModContrast(1.4f, 90.0f, 2); }},
    {"AdvancedContrastRGB", [] { return advancedContrast(kContrastRGB); }},
    {"AdvancedContrastLuminance", [] { return advancedContrast(kContrastLuminance); }},
    {"AdvancedContrastValue", [] { return advancedContrast(kContrastValue); }},
    {"AdvancedContrastLightness", [] { return advancedContrast(kContrastLightness); }},
    {"LuminanceContrast", [] { return new ImageModLuminanceContrast(1.4f, 90.0f); }},
    {"ContrastSaturation", [] {
         auto* f = new ImageModContrastAndSaturation();
         setFloat(*f, 0, 1.4f);
         return f;
     }},
    {"SaturationV2", [] { return new ImageModSaturation(1.4f, 2); }},
    {"SaturationV1", [] { return new ImageModSaturation(1.4f, 1); }},
    {"ToneCurveRGB", [] { return toneCurve(kToneRGB); }},
    {"ToneCurveLuminance", [] { return toneCurve(kToneLuminance); }},
    {"ToneCurveValue", [] { return toneCurve(kToneValue); }},
    {"ToneCurveLightness", [] { return toneCurve(kToneLightness); }},
    {"ShadowsHighlights", [] {
         // Variables 0 and 2 get opposite signs and the one between keeps its default. The
         // notification follows both writes, as in dynamics().
         auto* f = new ImageModShadowsMidsHighs();
         setFloat(*f, 0, 0.4f);
         setFloat(*f, 2, -0.3f);
         f->variableChanged(0);
         return f;
     }},
    {"RGBCurves", [] {
         // Four different curves, none of them the identity: the first lifts .5 to .6, the second
         // lowers it to .45, the third narrows the range and the last is the S.
         return new ImageModRGBCurves(Curve(GrowString("0 0 .5 .6 1 1")), Curve(GrowString("0 0 .5 .45 1 1")),
                                      Curve(GrowString("0 .05 1 .95")), Curve(GrowString(kSCurve)), 1.0f);
     }},
    {"RGBCurve", [] { return new ImageModRGBCombinedCurve(1.0f, Curve(GrowString(kSCurve))); }},
    {"ComponentCurve", [] {
         auto* f = new ImageModComponentCurve(Curve(GrowString(kSCurve)));
         setChoice(*f, 2, 4);
         return f;
     }},
    {"LuminanceCurve", [] { return new ImageModLuminanceCurve(1.0f, Curve(GrowString(kSCurve))); }},
    {"ExposureCurveGamma", [] { return new ImageModExposureCurve(Curve(GrowString("0 .3 .5 .55 1 .7"))); }},
    {"ExposureCurveShift", [] {
         // The curve of the entry above, with version 1 set, so the pair differs only in the
         // version.
         auto* f = new ImageModExposureCurve(Curve(GrowString("0 .3 .5 .55 1 .7")));
         f->setVersion(1);
         return f;
     }},
    {"Brightness", [] { return new ImageModBrightness(1.3f); }},
    {"Matte", [] {
         auto* f = new ImageModMatte();
         setFloat(*f, 0, 0.6f);
         return f;
     }},
};

// The filter is built once, before the measurement, and the same object serves all passes. The
// image type picks the kernel at compile time: a FloatImage goes to processFloat, any other to
// processByte. A null context means the filter runs without a mask.
template <typename Image>
void runCase(benchmark::State& state, const ToneCase& c, const Image& source, const FilterRenderContext* ctx)
{
    const std::unique_ptr<ImageMod> filter(c.make());
    runKernelBesideCopies(state, source, [&](Image& image) {
        if constexpr (std::is_same_v<Image, FloatImage>)
            filter->processFloat(image, ctx);
        else
            filter->processByte(image, ctx);
    });
}

// The tone curve's RGB method behind a mask of varying weights.
template <typename Image>
void runMaskedToneCurve(benchmark::State& state, const Image& source)
{
    // The context holds only a pointer to the mask, so both live here until runCase returns.
    RampSelector mask;
    FilterRenderContext ctx;
    ctx.mask = &mask;
    // runCase uses only the builder of this temporary case, which lasts until the call ends.
    runCase(state, ToneCase{"", [] { return toneCurve(kToneRGB); }}, source, &ctx);
}

void BM_ToneCurveMaskedFloat24MP(benchmark::State& state)
{
    runMaskedToneCurve(state, benchPicture());
}

void BM_ToneCurveMaskedByte24MP(benchmark::State& state)
{
    runMaskedToneCurve(state, benchBytePicture());
}

// Auto enhance as a render runs it: the analysis copy measured and corrected, then the
// full picture corrected with its numbers.
template <typename Image>
void runAutoEnhance(benchmark::State& state, const Image& source)
{
    // Sampled from the float picture for the 8-bit run as well, so both start from the same
    // measurements. This happens once, outside the passes.
    FloatImage analysis(200, 133, 3);
    analysis.sampleNearest(benchPicture());
    ImageModAutoEnhance filter;
    runKernelBesideCopies(state, source, [&](Image& image) {
        // The analysis corrects its picture in place, so each pass takes a new copy; otherwise the
        // second would measure an already corrected one. The copy has 200 x 133 x 3 = 79,800
        // samples, little beside the 72 million of the full picture.
        FloatImage copy(analysis);
        // Has to come first: the filter keeps the numbers found here, and the full-size kernel
        // below corrects with them.
        filter.processAnalysisFloat(copy, nullptr);
        if constexpr (std::is_same_v<Image, FloatImage>)
            filter.processFloat(image, nullptr);
        else
            filter.processByte(image, nullptr);
    });
}

void BM_AutoEnhanceFloat24MP(benchmark::State& state)
{
    runAutoEnhance(state, benchPicture());
}

void BM_AutoEnhanceByte24MP(benchmark::State& state)
{
    runAutoEnhance(state, benchBytePicture());
}

// Every kernel in float and in 8 bits, then the masked tone curve.
const bool kRegistered = [] {
    for (const ToneCase& c : kCases) {
        // The captured reference is to an element of the static table, not to something local to
        // the loop, so it still holds when the benchmark runs. The library copies the name, which
        // may therefore be a temporary. The picture is fetched inside the lambda, when the
        // benchmark runs and not at registration. Manual time makes the library use the times
        // reported by runKernelBesideCopies instead of its own clock.
        benchmark::RegisterBenchmark((std::string("BM_") + c.name + "Float24MP").c_str(),
                                     [&c](benchmark::State& state) { runCase(state, c, benchPicture(), nullptr); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("BM_") + c.name + "Byte24MP").c_str(),
                                     [&c](benchmark::State& state) { runCase(state, c, benchBytePicture(), nullptr); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    // These have their own functions because auto enhance needs its analysis pass and the masked
    // curve needs a context, neither of which a table entry can express.
    benchmark::RegisterBenchmark("BM_AutoEnhanceFloat24MP", BM_AutoEnhanceFloat24MP)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_AutoEnhanceByte24MP", BM_AutoEnhanceByte24MP)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_ToneCurveMaskedFloat24MP", BM_ToneCurveMaskedFloat24MP)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_ToneCurveMaskedByte24MP", BM_ToneCurveMaskedByte24MP)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    // Only gives the constant a value; the registrations above are what the initializer is run
    // for.
    return true;
}();

} // namespace

BENCHMARK_MAIN();
