// The presets quicklook over the 24-megapixel picture: every filter of the side panel's
// six lists as a preset of its own section, at pixel ratio 1 and 2, from showPreviews
// until every preview has rendered (the recheck run whenever the render state is idle,
// the chooser tall enough that every preview is near). Beside it, in the same run: the
// plain render state's render of the same filters over the same base picture, the
// geometry fit of the picture into the chooser's cell, and a memory copy of the picture.
// Then the quicklook of the whole presets tab as the default archive fills it, whose
// figure per preview is the one to compare.

#include "screendevicepixelratio.h"
#include "tsimagewithprocessing.h"
#include "tspreviewchooser.h"

#include "presetlists.h"
#include "tstoolpanel.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/outputgeometry.h"
#include "utilities/files.h"
#include "utilities/filterarchive.h"

#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// The presets tab filled from the default archive, unpacked into a folder of its own.
struct DefaultPresetsTab
{
    DefaultPresetsTab()
    {
        char pattern[] = "/tmp/tl-bench-presets-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            folder = made;
        const GrowString presets = GrowString((folder + "/Presets/").c_str());
        installFilterBundle(kDefaultPresetsResource, presets);
        fillFilterRegistry(registry);
        panel = std::make_unique<TSToolPanel>(nullptr);
        panel->addTab(kPresetsTab, "Presets");
        fillPresetsTab(*panel, presets, {}, registry.prototypes());
        sections = panel->presetSections();
    }
    ~DefaultPresetsTab()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::string folder;
    FilterRegistry registry;
    std::unique_ptr<TSToolPanel> panel;
    GrowArray<PresetSection> sections;
};

DefaultPresetsTab& presetsTab()
{
    static DefaultPresetsTab tab;
    return tab;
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

void runQuicklook(benchmark::State& state, const GrowArray<PresetSection>& sections)
{
    screenDevicePixelRatio = static_cast<float>(state.range(0));
    TSPreviewChooser chooser(nullptr);
    // Tall enough that every preview is near the view; never shown, so nothing paints.
    chooser.resize(1200, 100000);
    std::size_t previews = 0;
    double timedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        chooser.showPreviews(const_cast<FloatImage*>(&benchPicture()), sections, GrowArray<ImageMod*>(), false);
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
        timedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        previews = chooser.items.size();
        state.PauseTiming();
        chooser.clearPreviews();
        state.ResumeTiming();
    }
    state.counters["previews"] = static_cast<double>(previews);
    // Google Benchmark shows an inverted rate in seconds; this is milliseconds.
    state.counters["ms per preview"] = previews > 0 ? timedMs / static_cast<double>(previews) : 0.0;
    screenDevicePixelRatio = 1.0f;
}

void BM_QuicklookUntilEveryPreviewRendered(benchmark::State& state) { runQuicklook(state, catalogue().sections); }

void BM_QuicklookOfTheDefaultPresets(benchmark::State& state) { runQuicklook(state, presetsTab().sections); }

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
BENCHMARK(BM_QuicklookOfTheDefaultPresets)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
