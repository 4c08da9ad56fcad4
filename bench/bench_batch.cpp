// A batch of four 24-megapixel JPEG photos with an Exposure tile, written as JPEGs:
// queueBatchJobs on a render queue, from start until the queue is idle (each job loads,
// renders and saves on the queue's worker). Beside it, in the same run: a plain loop over
// the same four files doing what each job does (load, render list, renderAndSaveImage)
// on the calling thread, which is the floor the queue adds its worker and bookkeeping to.

#include "batchprocessing.h"

#include "filters/engine/processingqueue.h"
#include "filters/tone/imagemodexposure.h"
#include "media/floatimagefile.h"
#include "media/mediainfo.h"
#include "utilities/floatimage.h"

#include "../tests/tessavoy_std_core/platform/stillfixtures.h"
#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotos = 4;
constexpr int kQuality = 92;

struct Photos
{
    Photos()
    {
        std::filesystem::create_directory(output);
        const IntImage picture = benchPhotoImage();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kBenchWidth) * kBenchHeight * 3);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(picture.data16()[i] >> 8);
        for (int k = 0; k < kPhotos; ++k) {
            const std::string path = folder.file(("photo" + std::to_string(k) + ".jpg").c_str());
            stills::writeJpeg(path, kBenchWidth, kBenchHeight, 3, bytes);
            plan.images.append(GrowString(path.c_str()));
        }
        plan.imageOptions.extension = "jpg";
        plan.imageOptions.postfix = "_batch";
        plan.imageOptions.quality = kQuality;
        plan.outputFolder = GrowString(output.c_str());
        filters.append(&exposure);
    }
    // Each run writes the same names, never " (2)" beside an earlier run's file.
    void clearOutput()
    {
        for (const auto& entry : std::filesystem::directory_iterator(output))
            std::filesystem::remove(entry.path());
    }

    BenchFolder folder{"tl-bench-batch"};
    std::string output = folder.file("out");
    BatchPlan plan;
    ImageModExposure exposure{1.3f};
    GrowArray<ImageMod*> filters;
};

Photos& photos()
{
    static Photos made;
    return made;
}

void BM_RenderAndSaveLoopFourPhotos24MP(benchmark::State& state)
{
    Photos& p = photos();
    const GrowArray<GrowString> destinations = batchDestinationPaths(p.plan);
    ProcessingQueue queue;
    for (auto _ : state) {
        state.PauseTiming();
        p.clearOutput();
        state.ResumeTiming();
        for (int k = 0; k < kPhotos; ++k) {
            FloatImage image;
            MediaInfo info;
            if (!loadFloatImageFromFile(p.plan.images[k].c_str(), image, &info)) {
                state.SkipWithError("a photo did not load");
                return;
            }
            ImageMod* profile = nullptr;
            GrowArray<ImageMod*> list = stillRenderList(p.filters, info, &profile);
            const bool saved = queue.renderAndSaveImage(image, info, destinations[k], -1, -1, list, kQuality, false);
            delete profile;
            info.freeProperties();
            if (!saved) {
                state.SkipWithError("a photo was not saved");
                return;
            }
        }
    }
}

void BM_BatchFourPhotos24MP(benchmark::State& state)
{
    Photos& p = photos();
    ProcessingQueue queue;
    for (auto _ : state) {
        state.PauseTiming();
        p.clearOutput();
        state.ResumeTiming();
        queueBatchJobs(queue, p.plan, p.filters, 1);
        queue.start();
        while (queue.isBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int failed = 0;
        {
            const std::lock_guard<std::mutex> hold(queue.statusMutex);
            failed = queue.errorFlag;
        }
        if (failed) {
            state.SkipWithError("a job failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_RenderAndSaveLoopFourPhotos24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BatchFourPhotos24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
