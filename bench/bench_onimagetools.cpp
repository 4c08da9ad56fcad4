// The graphs of the histogram window on the 24-megapixel float RGB picture (a graph
// 300 x 200 at pixel ratio 1), the chrominance chart also on a picture of many hues,
// and one mask-brush stroke on the 2000 x 2000 painted mask: the press (the whole-mask
// snapshot), 100 dabs and the release (the changed rectangle kept for undo). Beside
// them, in the same run: a memory copy of the picture and of the mask.

#include "tshistogramwidget.h"
#include "tsmediawidget.h"
#include "tspaintcontrol.h"
#include "traywidget.h"
#include "undostack.h"

#include "filters/engine/imagemodimageselector.h"

#include "benchsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Every hue at full and partial strength, so the chart's blends land all over it.
const FloatImage& colouredPicture()
{
    static const FloatImage picture = [] {
        FloatImage p(kBenchWidth, kBenchHeight, 3);
        for (int y = 0; y < kBenchHeight; ++y) {
            float* row = p.row(y);
            const float strength = static_cast<float>(y) / static_cast<float>(kBenchHeight - 1);
            for (int x = 0; x < kBenchWidth; ++x) {
                const float hue = 6.0f * static_cast<float>(x) / static_cast<float>(kBenchWidth);
                for (int c = 0; c < 3; ++c) {
                    const float d = std::fabs(std::fmod(hue + 2.0f * static_cast<float>(c), 6.0f) - 3.0f);
                    const float full = std::clamp(d - 1.0f, 0.0f, 1.0f);
                    row[x * 3 + c] = 255.0f * (1.0f - strength + strength * full);
                }
            }
        }
        return p;
    }();
    return picture;
}

void BM_CopyPicture(benchmark::State& state) { runMemoryCopy(state, benchPicture()); }

void runGraph(benchmark::State& state, int type, const FloatImage& picture)
{
    TSHistogramWidget widget(nullptr);
    widget.resize(300, 200);
    widget.setGraphType(type);
    widget.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        widget.computeGraph(&picture);
        QCoreApplication::processEvents(); // the queued repaint
    }
}

void BM_LuminanceHistogram(benchmark::State& state)
{
    runGraph(state, TSHistogramWidget::kLuminanceHistogram, benchPicture());
}
void BM_RgbHistogram(benchmark::State& state) { runGraph(state, TSHistogramWidget::kRgbHistogram, benchPicture()); }
void BM_LuminanceWaveform(benchmark::State& state)
{
    runGraph(state, TSHistogramWidget::kLuminanceWaveform, benchPicture());
}
void BM_RgbWaveform(benchmark::State& state) { runGraph(state, TSHistogramWidget::kRgbWaveform, benchPicture()); }
void BM_ChrominanceChart(benchmark::State& state)
{
    runGraph(state, TSHistogramWidget::kChrominanceChart, benchPicture());
}
void BM_ChrominanceChartOfManyHues(benchmark::State& state)
{
    runGraph(state, TSHistogramWidget::kChrominanceChart, colouredPicture());
}

// The brush over a 1000 x 800 display of a 2000 x 1500 picture, fitted.
struct Brush
{
    Brush()
    {
        display.fUpdateInterval = 600000;
        display.fHiResInterval = 600000;
        display.resize(1000, 800);
        display.show();
        auto* photo = new FloatImage(2000, 1500, 3);
        std::memset(photo->buffer, 0, photo->sampleCount() * sizeof(float));
        display.setImage(photo, nullptr);
        // Until the picture is laid out and its first pass is done.
        while (display.isRendering() || display.imageRect().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        control = std::make_unique<TSPaintControl>(&selector, selector.variableAt(0), &display, &tray);
        control->resize(display.size());
        selector.variableNamed("Brush Flow")->floatData()->value = 0.5f;
        selector.variableNamed("Brush Sharpness")->floatData()->value = 0.3f;
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, control->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(control.get(), &event);
    }

    TSMediaWidget display{nullptr};
    ImageModImageSelector selector;
    TrayWidget tray{nullptr};
    std::unique_ptr<TSPaintControl> control;
};

void BM_CopyMask(benchmark::State& state)
{
    ImageModImageSelector selector;
    const std::shared_ptr<IntImage> mask = selector.maskImage();
    IntImage copy(*mask);
    const std::size_t bytes = mask->sampleCount() * sizeof(std::uint16_t);
    for (auto _ : state) {
        std::memcpy(copy.data16(), mask->data16(), bytes);
        benchmark::DoNotOptimize(copy.data16());
        benchmark::ClobberMemory();
    }
    state.counters["width"] = mask->width;
}

void BM_BrushStroke(benchmark::State& state)
{
    paintBrushRadius = 40;
    Brush brush;
    for (auto _ : state) {
        brush.send(QEvent::MouseButtonPress, QPoint(200, 400), Qt::LeftButton);
        for (int i = 0; i < 100; ++i)
            brush.send(QEvent::MouseMove, QPoint(200 + i * 6, 400 + (i % 10) * 3), Qt::LeftButton);
        brush.send(QEvent::MouseButtonRelease, QPoint(800, 400), Qt::NoButton);
    }
    state.counters["mask"] = brush.selector.maskImage()->width;
    state.counters["undo"] = brush.tray.fUndoStack->fUndo.count;
    state.counters["stampWidth"] = brush.control->fStamp.width;
}

} // namespace

BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuminanceHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RgbHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuminanceWaveform)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RgbWaveform)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChrominanceChart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChrominanceChartOfManyHues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
