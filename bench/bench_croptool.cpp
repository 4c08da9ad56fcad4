// The crop tool's overlay painted once over a 3840 x 2160 display, as while a drag lasts
// (shading, thirds grid, kept-area outline, edges, dots and the size label), into an
// image that size. Beside it, in the same run: a memory copy of that image.

#include "tstoolwidgetcrop.h"

#include "benchsupport.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

void BM_CopyOverlayImage(benchmark::State& state)
{
    QImage source(kWidth, kHeight, QImage::Format_ARGB32);
    source.fill(Qt::white);
    QImage copy(kWidth, kHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        std::memcpy(copy.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
        benchmark::DoNotOptimize(copy.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.sizeInBytes());
}

void BM_CropOverlayPaint(benchmark::State& state)
{
    TSToolWidgetCrop tool;
    tool.resize(kWidth, kHeight);
    tool.setImageRect(QRectF(200.0, 100.0, 3440.0, 1960.0));
    ImageModVariableDataChoice* aspect = tool.aspectVariable->choiceData();
    for (int i = 0; i < aspect->entryCount(); ++i)
        if (aspect->shownName(i) == GrowString("Square"))
            aspect->selectedIndex = aspect->secondIndex = i;
    tool.marginLeft = tool.marginRight = 0.1f;
    tool.marginTop = tool.marginBottom = 0.05f;
    tool.grabLeft = true;
    tool.leftButtonHeld = true; // grid and label shown
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        tool.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_CopyOverlayImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CropOverlayPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
