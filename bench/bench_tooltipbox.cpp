// The hover box at pixel ratio 2: one frame of an animated preview (a 700 x 600 picture
// through four Exposure tiles, the last one animated) from the timer's shot to the
// shown pixmap. Beside it, in the same run: the render state's start of that stack on
// the same picture (the last tile changing each time, as the animation does), and a
// memory copy of the picture.

#include "screendevicepixelratio.h"
#include "tstooltipbox.h"

#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"

#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRatio = 2;

// Exposure whose Amount swings over two seconds.
class AnimatedExposure : public ImageModExposure
{
public:
    AnimatedExposure() : ImageModExposure(1.0f) { addFloatAnimator(variableAt(0), GrowString("0.6 1.4 0.6"), 2.0f); }
    ImageMod* clone() const override { return new AnimatedExposure(); }
};

struct AnimatedStack
{
    std::unique_ptr<ImageMod> filters[4] = {std::make_unique<ImageModExposure>(0.9f),
                                            std::make_unique<ImageModExposure>(1.2f),
                                            std::make_unique<ImageModExposure>(0.8f),
                                            std::make_unique<AnimatedExposure>()};
    GrowArray<ImageMod*> list()
    {
        GrowArray<ImageMod*> list;
        for (auto& f : filters)
            list.append(f.get());
        return list;
    }
    ImageMod* animated() { return filters[3].get(); }
};

const FloatImage& previewPicture()
{
    static const FloatImage picture = [] {
        FloatImage p(350 * kRatio, 300 * kRatio, 3);
        for (int y = 0; y < p.height; ++y) {
            float* row = p.row(y);
            for (int x = 0; x < p.width * 3; ++x)
                row[x] = static_cast<float>((x * 7 + y * 13) % 256);
        }
        return p;
    }();
    return picture;
}

void BM_CopyPreviewPicture(benchmark::State& state) { runMemoryCopy(state, previewPicture()); }

void BM_RenderStateStartOfTheStack(benchmark::State& state)
{
    AnimatedStack stack;
    ProcessedImageState render(true, 128);
    FloatImage source = previewPicture();
    FloatImage target;
    int frame = 0;
    for (auto _ : state) {
        stack.animated()->animateToFrame(frame++);
        render.start(stack.list(), &source, &target, 0, nullptr);
        benchmark::DoNotOptimize(target.buffer);
    }
}

void BM_AnimatedBoxFrame(benchmark::State& state)
{
    AnimatedStack stack;
    FloatImage source = previewPicture();
    TSToolTipBox box(nullptr);
    box.sourceImage = &source;
    GrowArray<ImageMod*> list = stack.list();
    box.showInfo(GrowString("Exposure"), GrowString("Brightens or darkens the picture."), &list, stack.animated());
    for (auto _ : state) {
        box.animationTimerFired();
        benchmark::DoNotOptimize(box.displayImage->constBits());
    }
    state.counters["width"] = box.displayImage->width();
    state.counters["height"] = box.displayImage->height();
}

} // namespace

BENCHMARK(BM_CopyPreviewPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderStateStartOfTheStack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnimatedBoxFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv, [] { screenDevicePixelRatio = kRatio; });
}
