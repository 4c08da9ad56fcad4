// A batch of eight 24-megapixel camera-like JPEGs (with Exif) through the export tray
// (crop with 3 degrees of straightening, Exposure 1.3, at most 2048 pixels), written as
// JPEG 92: queueBatchJobs on a render queue, from start until the queue is idle. Beside
// it, in the same iterations, the eight single exports of the export road: each photo
// loaded with its metadata, rendered (while it decodes) and saved on the calling thread
// with the list a still job renders (ProcessingQueue::renderStillFile). `ratio` is the batch over the eight single
// exports (medians of the iterations); `identical` is 1 when every file of the batch
// equals its single export byte for byte.

#include "batchprocessing.h"

#include "filters/engine/processingqueue.h"

#include "../tests/tessavoy_std_core/filters/engine/exporttray.h"
#include "../tests/tessavoy_std_core/platform/stillfixtures.h"
#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotos = 8;
constexpr int kQuality = 92;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Photos
{
    Photos()
    {
        std::filesystem::create_directory(output);
        std::filesystem::create_directory(singles);
        const std::string first = folder.file("photo0.jpg");
        stills::writeJpeg(first, kBenchWidth, kBenchHeight, 3, stills::cameraLikeSamples(kBenchWidth, kBenchHeight),
                          {}, false, 92);
        stills::addExif(first, stills::kCameraTags);
        for (int k = 0; k < kPhotos; ++k) {
            const std::string path = folder.file(("photo" + std::to_string(k) + ".jpg").c_str());
            if (k > 0)
                std::filesystem::copy_file(first, path);
            plan.images.append(GrowString(path.c_str()));
        }
        plan.imageOptions.extension = "jpg";
        plan.imageOptions.postfix = "_batch";
        plan.imageOptions.quality = kQuality;
        plan.outputFolder = GrowString(output.c_str());
        batchFiles = batchDestinationPaths(plan);
    }
    // Each run writes the same names, never " (2)" beside an earlier run's file.
    void clearOutput()
    {
        for (const auto& entry : std::filesystem::directory_iterator(output))
            std::filesystem::remove(entry.path());
    }
    std::string singleFile(int k) const
    {
        return singles + "/" + std::filesystem::path(batchFiles[k].c_str()).filename().string();
    }

    BenchFolder folder{"tl-bench-batch"};
    std::string output = folder.file("out");
    std::string singles = folder.file("singles");
    BatchPlan plan;
    GrowArray<GrowString> batchFiles;
};

Photos& photos()
{
    static Photos made;
    return made;
}

// One export of the export road (bench_export), as a still job runs it.
bool singleExport(ProcessingQueue& queue, const std::string& source, const std::string& destination,
                  const GrowArray<ImageMod*>& filters)
{
    return queue.renderStillFile(GrowString(source.c_str()), GrowString(destination.c_str()), filters, kQuality, 8);
}

void BM_BatchOverSingleExportsEightPhotos24MP(benchmark::State& state)
{
    Photos& p = photos();
    const ExportTray tray(2048.0f);
    ProcessingQueue singleQueue;
    ProcessingQueue batchQueue;
    std::vector<double> singles, batches;
    bool identical = true;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        for (int k = 0; k < kPhotos; ++k)
            if (!singleExport(singleQueue, p.plan.images[k].c_str(), p.singleFile(k), tray.list)) {
                state.SkipWithError("a single export failed");
                return;
            }
        singles.push_back(millisecondsSince(t));

        p.clearOutput();
        t = Clock::now();
        queueBatchJobs(batchQueue, p.plan, tray.list, 1);
        batchQueue.start();
        while (batchQueue.isBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        batches.push_back(millisecondsSince(t));
        state.SetIterationTime(batches.back() / 1000.0);
        int failed = 0;
        {
            const std::lock_guard<std::mutex> hold(batchQueue.statusMutex);
            failed = batchQueue.errorFlag;
        }
        if (failed) {
            state.SkipWithError("a job failed");
            return;
        }
        for (int k = 0; k < kPhotos; ++k)
            identical = identical && fileBytes(p.batchFiles[k].c_str()) == fileBytes(p.singleFile(k));
    }
    state.counters["batch_ms"] = median(batches);
    state.counters["singles_ms"] = median(singles);
    state.counters["ratio"] = median(batches) / median(singles);
    state.counters["identical"] = identical ? 1 : 0;
}

} // namespace

BENCHMARK(BM_BatchOverSingleExportsEightPhotos24MP)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
