// The presets quicklook over the 24-megapixel picture: every filter of the side panel's
// six lists as a preset of its own section, at pixel ratio 1 and 2, from showPreviews
// until every preview has rendered (the recheck run whenever the render state is idle,
// the chooser tall enough that every preview is near). Beside it, in the same run: the
// plain render state's render of the same filters over the same base picture, the
// geometry fit of the picture into the chooser's cell, and a memory copy of the picture.

#include "screendevicepixelratio.h"
#include "tsimagewithprocessing.h"
#include "tspreviewchooser.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/outputgeometry.h"
#include "utilities/files.h"

#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr FilterList kShownLists[] = {kListBasics, kListLight, kListColor, kListPhotographic, kListSelectors,
                                      kListUtility};
const char* const kSectionNames[] = {"Basics", "Advanced Light", "Advanced Color", "Photographic", "Masks", "Utility"};

struct ShownCatalogue
{
    ShownCatalogue()
    {
        for (int i = 0; i < 6; ++i) {
            PresetSection section;
            section.name = GrowString(kSectionNames[i]);
            for (ImageMod* filter : buildFilterList(kShownLists[i])) {
                owned.emplace_back(filter);
                section.filters.append(filter);
            }
            sections.append(section);
        }
    }
    std::vector<std::unique_ptr<ImageMod>> owned;
    GrowArray<PresetSection> sections;
};

ShownCatalogue& catalogue()
{
    static ShownCatalogue shown;
    return shown;
}

FloatImage fittedPicture(float ratio)
{
    FloatImage fitted(10, 10, 3);
    const int box = static_cast<int>(300.0f * ratio);
    applyGeometryFilters(benchPicture(), fitted, GrowArray<ImageMod*>(), box, box, false, nullptr);
    return fitted;
}

void BM_CopyPicture(benchmark::State& state) { runMemoryCopy(state, benchPicture()); }

void BM_GeometryFit(benchmark::State& state)
{
    const float ratio = static_cast<float>(state.range(0));
    for (auto _ : state) {
        FloatImage fitted = fittedPicture(ratio);
        benchmark::DoNotOptimize(fitted.buffer);
    }
}

void BM_PlainRenderOfEveryFilter(benchmark::State& state)
{
    const FloatImage base = fittedPicture(static_cast<float>(state.range(0)));
    ProcessedImageState engine(true, 256);
    int rendered = 0;
    for (auto _ : state) {
        rendered = 0;
        for (const PresetSection& section : catalogue().sections)
            for (ImageMod* filter : section.filters) {
                FloatImage work = base;
                engine.start(GrowArray<ImageMod*>{filter}, &work, nullptr, 0, nullptr);
                benchmark::DoNotOptimize(work.buffer);
                ++rendered;
            }
    }
    state.counters["previews"] = rendered;
}

void BM_QuicklookUntilEveryPreviewRendered(benchmark::State& state)
{
    screenDevicePixelRatio = static_cast<float>(state.range(0));
    TSPreviewChooser chooser(nullptr);
    // Tall enough that every preview is near the view; never shown, so nothing paints.
    chooser.resize(1200, 100000);
    std::size_t previews = 0;
    for (auto _ : state) {
        chooser.showPreviews(const_cast<FloatImage*>(&benchPicture()), catalogue().sections, GrowArray<ImageMod*>(),
                             false);
        auto allRendered = [&] {
            for (const PreviewChooserItem& item : chooser.items)
                if (item.preview->renderState() != TSImageWithProcessing::kRendered || item.preview->hasJobsInFlight())
                    return false;
            return true;
        };
        while (!allRendered()) {
            chooser.recheckTimerFired();
            QCoreApplication::processEvents();
            sleepFiveMs();
        }
        previews = chooser.items.size();
        state.PauseTiming();
        chooser.clearPreviews();
        state.ResumeTiming();
    }
    state.counters["previews"] = static_cast<double>(previews);
    screenDevicePixelRatio = 1.0f;
}

} // namespace

BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GeometryFit)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainRenderOfEveryFilter)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QuicklookUntilEveryPreviewRendered)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
