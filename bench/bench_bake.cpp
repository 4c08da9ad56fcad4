// "Bake Adjustments" of a 24-megapixel photo with an Exposure tile (bakeTrayIntoPhoto:
// the undo copy, the 8-bit render, the write back into the source). Beside it, in the
// same run: renderToOutputImage alone with the same list into the same 8-bit image,
// which is the floor of the bake, and a memory copy of the picture.

#include "documentrenders.h"
#include "traywidget.h"
#include "tsmediawidget.h"

#include "filters/engine/outputrender.h"
#include "filters/tone/imagemodexposure.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "../tests/desktop_only/mediawidgettesting.h"
#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// A tray with one Exposure tile beside a quiet display of a fresh copy of the picture.
struct BakeDocument
{
    BakeDocument()
    {
        tray = new TrayWidget(&window);
        const ImageModExposure exposure(1.3f);
        tray->addFilter(&tray->fRootCompound, &exposure, false, false);
        display = displayShowing(900, 600, new FloatImage(benchPicture()));
    }
    QWidget window;
    TrayWidget* tray;
    std::unique_ptr<TSMediaWidget> display;
};

void BM_CopyPicture(benchmark::State& state) { runMemoryCopy(state, benchPicture()); }

void BM_RenderToOutputImage24MP(benchmark::State& state)
{
    BakeDocument document;
    for (auto _ : state) {
        IntImage rendered(0, 0, IntImage::RGB, IntImage::Depth8);
        renderToOutputImage(benchPicture(), rendered, -1, -1, document.tray->filtersForRendering(false, true), false,
                            nullptr);
        benchmark::DoNotOptimize(rendered.data);
    }
}

void BM_BakeTrayIntoPhoto24MP(benchmark::State& state)
{
    for (auto _ : state) {
        BakeDocument document;
        const auto start = std::chrono::steady_clock::now();
        const bool baked = bakeTrayIntoPhoto(*document.display, *document.tray);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!baked) {
            state.SkipWithError("the bake failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RenderToOutputImage24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BakeTrayIntoPhoto24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
