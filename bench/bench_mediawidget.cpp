// The media display on a 24-megapixel photo with a four-filter stack, in a 1600 x 1000
// widget: from setFilters to the proxy frame (in the middle of a drag, and right after a
// sharp pass, when the geometry is made again), and from the hi-res timeout to the sharp
// frame. Beside them, in the same run: the plain render of the same stack over the
// whole photo, and a memory copy of it. Then the display conversions on the whole
// photo and a 2000 x 2000 pixel undo.

#include "tsmediawidget.h"
#include "undocommandchangeimage.h"

#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "utilities/qtimageconverters.h"

#include "benchsupport.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <memory>
#include <semaphore>
#include <thread>

namespace {

// The stack of bench_render: four Exposure tiles.
struct FourFilters
{
    std::unique_ptr<ImageMod> filters[4] = {std::make_unique<ImageModExposure>(0.9f),
                                            std::make_unique<ImageModExposure>(1.2f),
                                            std::make_unique<ImageModExposure>(0.8f),
                                            std::make_unique<ImageModExposure>(1.1f)};
    int step = 0;

    GrowArray<ImageMod*> list()
    {
        GrowArray<ImageMod*> list;
        for (auto& f : filters)
            list.append(f.get());
        return list;
    }
    // The drag moves the first tile, so that no cached prefix helps.
    void drag() { filters[0]->variableAt(0)->ensureFloat()->value = (step++ % 2) ? 0.7f : 0.75f; }
};

// A display holding the photo, and a way to wait for its frames.
struct BenchDisplay
{
    BenchDisplay() : widget(nullptr)
    {
        widget.fUpdateInterval = 600000;
        widget.fHiResInterval = 600000;
        widget.resize(1600, 1000);
        QObject::connect(&widget, &TSMediaWidget::displayUpdatedSignal, &widget, [this] { frame.release(); },
                         Qt::DirectConnection);
        widget.setFilters(stack.list(), false);
        widget.setImage(new FloatImage(benchPicture()), nullptr);
        waitForFrame();
    }
    void waitForFrame()
    {
        frame.acquire();
        while (widget.isRendering())
            std::this_thread::yield();
        QCoreApplication::processEvents();
    }

    TSMediaWidget widget;
    FourFilters stack;
    std::binary_semaphore frame{0};
};

// Made on first use, deleted before the application object.
BenchDisplay* sharedDisplay = nullptr;

BenchDisplay& display()
{
    if (!sharedDisplay)
        sharedDisplay = new BenchDisplay();
    return *sharedDisplay;
}

void BM_CopyFloat24MP(benchmark::State& state) { runMemoryCopy(state, benchPicture()); }

void BM_PlainStackRender24MP(benchmark::State& state)
{
    FourFilters stack;
    ProcessedImageState render(true, 256);
    FloatImage source = benchPicture();
    FloatImage target;
    for (auto _ : state) {
        stack.drag();
        render.start(stack.list(), &source, &target, 0, nullptr);
        benchmark::DoNotOptimize(target.buffer);
    }
}

void BM_DisplayProxyFrameMidDrag(benchmark::State& state)
{
    BenchDisplay& d = display();
    d.widget.setFilters(d.stack.list(), true);
    d.waitForFrame();
    for (auto _ : state) {
        d.stack.drag();
        d.widget.setFilters(d.stack.list(), true);
        d.waitForFrame();
    }
    state.counters["divisor"] = d.widget.shownDivisor();
}

void BM_DisplayProxyFrameAfterSharpPass(benchmark::State& state)
{
    BenchDisplay& d = display();
    for (auto _ : state) {
        state.PauseTiming();
        d.widget.hiResRefreshTimerFired();
        d.waitForFrame();
        d.stack.drag();
        state.ResumeTiming();
        d.widget.setFilters(d.stack.list(), true);
        d.waitForFrame();
    }
}

void BM_DisplayHiResTimeoutToSharpFrame(benchmark::State& state)
{
    BenchDisplay& d = display();
    for (auto _ : state) {
        state.PauseTiming();
        d.stack.drag();
        d.widget.setFilters(d.stack.list(), true);
        d.waitForFrame();
        state.ResumeTiming();
        d.widget.hiResRefreshTimerFired();
        d.waitForFrame();
    }
    state.counters["width"] = d.widget.displayImage().width();
}

void BM_TransformForDisplay24MP(benchmark::State& state)
{
    ImageModColorProfile adobe(kColorSpaceAdobeRgb);
    runKernel(state, benchPicture(), [&](FloatImage& image) { adobe.transformForDisplay(image); });
}

void BM_FloatImageToQImage24MP(benchmark::State& state)
{
    QImage target(kBenchWidth, kBenchHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        floatImageToQImage(benchPicture(), target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_DisplayCopyAdobeRgb24MP(benchmark::State& state)
{
    ImageModColorProfile adobe(kColorSpaceAdobeRgb);
    QImage target(kBenchWidth, kBenchHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        copyFloatImageToQImage(benchPicture(), &target, 0, 0, adobe.manager.get());
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_CopyFloat2000Square(benchmark::State& state)
{
    FloatImage square(2000, 2000, 3);
    square.clear();
    runMemoryCopy(state, square);
}

void BM_UndoRectangleSwap2000(benchmark::State& state)
{
    BenchDisplay& d = display();
    FloatImage* source = d.widget.lockImage();
    d.widget.unlockImage();
    auto* stored = new FloatImage(2000, 2000, 3);
    stored->clear();
    UndoCommandChangeImage command(source, stored, &d.widget, 1000, 1000);
    for (auto _ : state) {
        command.undo();
        state.PauseTiming();
        d.waitForFrame();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CopyFloat24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainStackRender24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayProxyFrameMidDrag)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayProxyFrameAfterSharpPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayHiResTimeoutToSharpFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformForDisplay24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloatImageToQImage24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayCopyAdobeRgb24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFloat2000Square)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoRectangleSwap2000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv, {}, [] { delete sharedDisplay; });
}
