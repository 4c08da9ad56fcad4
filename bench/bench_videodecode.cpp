// Decoding a 1080p clip into float RGB frames through the FFmpeg loader, beside FFmpeg's
// own decode of the same clip to YUV: the ratio is what conversion and the loader cost.

#include "media/videoloaderwindows.h"
#include "utilities/floatimage.h"

#include "benchvideo.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kFrames = 12;
std::string clipPath;

void decodeToFloatFrames(benchmark::State& state)
{
    VideoLoaderWindows loader;
    FloatImage image(1920, 1080, 3);
    for (auto _ : state) {
        if (!loader.open(clipPath.c_str())) {
            state.SkipWithError("open failed");
            break;
        }
        int frames = 0;
        while (loader.readVideoFrame(image, nullptr) == kVideoReadVideo)
            ++frames;
        if (frames != kFrames)
            state.SkipWithError("frames lost");
        benchmark::DoNotOptimize(image.buffer);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Baseline: demux and decode the same clip, frames left in the decoder's YUV.
void decodeToYuvFrames(benchmark::State& state)
{
    for (auto _ : state) {
        const int frames = decodeClipThroughFfmpeg(clipPath, [](AVFrame*) { return true; });
        if (frames < 0) {
            state.SkipWithError("open failed");
            break;
        }
        if (frames != kFrames)
            state.SkipWithError("frames lost");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(decodeToYuvFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decodeToFloatFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWithBenchClip(argc, argv, kFrames, clipPath);
}
