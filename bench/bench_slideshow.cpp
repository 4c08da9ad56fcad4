// A 1080p slideshow: four 1920 x 1080 JPEG photos held a second each (120 frames at 30
// per second) through writeSlideshow, which loads, fits, renders and places each photo
// before the saver encodes its frames. Beside it, in the same run: the saver alone
// writing the same photos' frames, already decoded, so the ratio is what the slideshow
// adds to the encoding. One iteration each.

#include "dialogwindow.h"
#include "slideshow.h"

#include "media/intimagefile.h"
#include "media/tsmediasaver.h"
#include "utilities/intimage.h"

#include "benchsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPhotos = 4;
constexpr float kSecondsPerPhoto = 1.0f;
constexpr int kFramesPerPhoto = 30;
constexpr float kQuality = 0.5f;

// The photos on disk, written once: gradients with some texture, a tint each.
struct Photos
{
    Photos() : folder("tl-bench-slideshow")
    {
        for (int k = 0; k < kPhotos; ++k) {
            IntImage image(kWidth, kHeight, IntImage::RGB, IntImage::Depth8);
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* row = image.data8() + std::size_t(y) * kWidth * 3;
                for (int x = 0; x < kWidth; ++x) {
                    row[3 * x] = static_cast<std::uint8_t>((x * 255 / kWidth + 40 * k) % 256);
                    row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                    row[3 * x + 2] = static_cast<std::uint8_t>(((x / 16 + y / 16) % 2) * 96 + 32 * k);
                }
            }
            paths.push_back(folder.file(("photo" + std::to_string(k) + ".jpg").c_str()));
            if (!saveIntImageFile(paths.back(), image, 90.0f, nullptr))
                std::abort();
        }
    }
    BenchFolder folder;
    std::vector<TSString> paths;
};

const Photos& photos()
{
    static const Photos written;
    return written;
}

void BM_SaverAloneWritingTheFrames(benchmark::State& state)
{
    std::vector<IntImage> frames(kPhotos);
    for (int k = 0; k < kPhotos; ++k)
        if (!loadIntImageFile(photos().paths[k], frames[k], false, nullptr))
            state.SkipWithError("photo not read");
    const std::string out = photos().folder.file("alone.mp4");
    for (auto _ : state) {
        std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
        if (!saver->open(out, kWidth, kHeight, VideoLoaderSaverTime(10000, 300000), 0, 44100, kQuality, 1)) {
            state.SkipWithError("open failed");
            break;
        }
        for (const IntImage& frame : frames)
            for (int f = 0; f < kFramesPerPhoto; ++f)
                saver->writeVideoFrame(frame);
        if (!saver->finish())
            state.SkipWithError("finish failed");
    }
    state.SetItemsProcessed(state.iterations() * kPhotos * kFramesPerPhoto);
}

void BM_SlideshowOfFourPhotos(benchmark::State& state)
{
    DialogWindow progress("Saving Video", "Processing", "Cancel", "", nullptr, "", nullptr);
    progress.show();
    SlideshowSettings settings;
    settings.secondsPerImage = kSecondsPerPhoto;
    settings.quality = kQuality;
    const std::string out = photos().folder.file("slideshow.mp4");
    for (auto _ : state) {
        std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
        if (writeSlideshow(*saver, out, photos().paths, slideshowOrder(kPhotos, false, 0), {}, settings, progress) !=
            kSlideshowFinished)
            state.SkipWithError("slideshow not written");
    }
    state.SetItemsProcessed(state.iterations() * kPhotos * kFramesPerPhoto);
}

} // namespace

BENCHMARK(BM_SaverAloneWritingTheFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SlideshowOfFourPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
