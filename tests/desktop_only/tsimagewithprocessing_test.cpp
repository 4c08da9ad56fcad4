/*
 * Checks the preview widget that renders a photo through a list of filters in a background job and
 * paints the result centred. Most tests start from ownedPreview, call startRender, wait with
 * settlePreview and then read the render state, the display image and the painted pixels. Two
 * tests hold a job at a chosen point, inside a filter or at the widget's lock, while the widget is
 * destroyed. The last one calls render directly, with several previews sharing one photo and one
 * engine.
 */
#include "tsimagewithprocessing.h"

#include "filters/engine/processedimagestate.h"

#include "mediawidgettesting.h"
#include "previewtesting.h"
#include "widgettesting.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A preview of 150 x 100 that owns a 600 x 300 photo of (100, 150, 200) and its engine.
std::unique_ptr<TSImageWithProcessing> ownedPreview()
{
    auto preview = std::make_unique<TSImageWithProcessing>(nullptr);
    preview->sourceImage = flatPhoto(600, 300, 100, 150, 200);
    preview->ownsSource = true;
    preview->engine = new ProcessedImageState(true, 256);
    preview->ownsEngine = true;
    preview->resize(150, 100);
    return preview;
}

TEST(TSImageWithProcessingTest, RendersInDevicePixelsAndPaintsCentredAtLogicalSize)
{
    // The width limits the fit: 150 / 600 is a factor of 0.25 and gives 150 x 75. At ratio 2 the
    // box is 300 x 200, the factor 0.5 and the result 300 x 150.
    struct Case
    {
        float ratio;
        QSize devicePixels; // the 2:1 photo fitted into 150 x 100 times the ratio
    };
    for (const Case& c : {Case{1.0f, QSize(150, 75)}, Case{2.0f, QSize(300, 150)}}) {
        SCOPED_TRACE(c.ratio);
        // Set before the preview is built and undone after it is destroyed, so rendering and
        // painting see the same ratio.
        ScopedPixelRatio ratio(c.ratio);
        auto preview = ownedPreview();
        {
            // The caller keeps its list: the job works on clones.
            AddLevelFilter brighten(10);
            // The filter dies at the closing brace, when the job may still be running, so a job
            // that used the caller's pointer would read a dead object.
            preview->startRender(listOf({&brighten}));
        }
        settlePreview(*preview);
        EXPECT_EQ(preview->renderState(), TSImageWithProcessing::kRendered);
        ASSERT_NE(preview->displayImage, nullptr);
        EXPECT_EQ(preview->displayImage->size(), c.devicePixels);
        EXPECT_EQ(preview->workImage, nullptr);

        const QImage painted = paintedPixels(*preview);
        // The painted size is the logical one at both ratios. The free height of 100 - 75 = 25
        // puts the top at 12, with the half pixel dropped.
        EXPECT_EQ(paintedBounds(painted), QRect(0, 12, 150, 75));
        EXPECT_EQ(painted.pixel(75, 50), qRgb(110, 160, 210));
        if (c.ratio == 2.0f)
            grabImage(*preview).save("/tmp/tsimagewithprocessing.png");
    }
}

TEST(TSImageWithProcessingTest, ReleaseLeavesNothingToPaint)
{
    auto preview = ownedPreview();
    preview->cancelAndWait(); // never rendered
    EXPECT_EQ(preview->renderState(), TSImageWithProcessing::kNothingRendered);
    EXPECT_TRUE(paintedBounds(paintedPixels(*preview)).isEmpty());

    AddLevelFilter brighten(10);
    preview->startRender(listOf({&brighten}));
    settlePreview(*preview);
    ASSERT_EQ(preview->renderState(), TSImageWithProcessing::kRendered);
    // The state is read only after settling, so the checks hold whether the release finishes at
    // once or later.
    preview->releaseDetached();
    settlePreview(*preview);
    EXPECT_EQ(preview->renderState(), TSImageWithProcessing::kNothingRendered);
    EXPECT_EQ(preview->displayImage, nullptr);
    EXPECT_TRUE(paintedBounds(paintedPixels(*preview)).isEmpty());
}

TEST(TSImageWithProcessingTest, WithoutSourceOrEngineNothingRendersAndTheClonesGo)
{
    for (bool dropSource : {true, false}) {
        SCOPED_TRACE(dropSource ? "no source" : "no engine");
        auto preview = ownedPreview();
        AddLevelFilter brighten(10);
        // A first good render gives the widget a state to keep: the attempt without a source or
        // engine must leave it at kRendered.
        preview->startRender(listOf({&brighten}));
        settlePreview(*preview);
        ASSERT_EQ(preview->renderState(), TSImageWithProcessing::kRendered);

        // Counted once the first job has settled, so that only clones made for the next call could
        // change the number.
        const int living = AddLevelFilter::living();
        FloatImage* photo = preview->sourceImage;
        ProcessedImageState* engine = preview->engine;
        if (dropSource)
            preview->sourceImage = nullptr;
        else
            preview->engine = nullptr;
        preview->startRender(listOf({&brighten}));
        settlePreview(*preview);
        EXPECT_EQ(preview->renderState(), TSImageWithProcessing::kRendered);
        EXPECT_EQ(AddLevelFilter::living(), living);
        EXPECT_FALSE(preview->render(listOf({&brighten}), 150, 100, nullptr));
        // Both pointers are put back because the widget owns what they point to and could not free
        // an object it no longer points to.
        preview->sourceImage = photo;
        preview->engine = engine;
    }
}

TEST(TSImageWithProcessingTest, DestroyingWaitsForTheRunningRender)
{
    auto gate = std::make_shared<PassGate>();
    gate->close();
    auto preview = ownedPreview();
    GateFilter held(gate);
    preview->startRender(listOf({&held}));
    // Waits until the job is inside the filter. Otherwise the widget might go before the render
    // has begun, which is the case of the next test.
    ASSERT_TRUE(gate->waitEntered(1));
    // The gate has to be opened from another thread, as this one is about to block in the
    // destructor, which waits for the render held at the gate.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
    preview.reset();
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_EQ(gate->running, 0); // the render had left the filter before the widget went
    }
    opener.join();
}

TEST(TSImageWithProcessingTest, ARenderNotYetUnderWayWhenDestroyedNeverRuns)
{
    auto gate = std::make_shared<PassGate>();
    // A plain pointer, because the holder thread goes on using it while delete runs; unique_ptr's
    // reset would clear the pointer before destroying the widget.
    auto* preview = ownedPreview().release();
    std::atomic<bool> holding{false};
    // Holds the widget's lock until the destructor has begun, so the job waits at the lock.
    std::thread holder([&] {
        std::lock_guard<std::mutex> lock(preview->lock);
        holding = true;
        while (!preview->isClosing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // The render may start only once the holder has the lock, or the job could take it first and
    // run.
    while (!holding)
        std::this_thread::yield();
    GateFilter counted(gate);
    preview->startRender(listOf({&counted}));
    // Shows that the job was queued, so the zero count at the end means it was dropped and not
    // that it never existed.
    EXPECT_TRUE(preview->hasJobsInFlight());
    delete preview;
    holder.join();
    EXPECT_EQ(gate->enteredCount(), 0);
}

TEST(TSImageWithProcessingTest, ASharedEngineKeepsNoPrefixAcrossOtherGeometry)
{
    // Every preview renders the same base filter, then its preset: the engine's cached
    // image after the base must not pass to a preset whose crop (inside its compound)
    // cuts another part of the photo into a picture of the same size.
    std::unique_ptr<FloatImage> photo(positionPhoto(200, 100));
    // The engine and the photo are declared before the vector of previews and so destroyed after
    // it, as the previews only borrow them.
    ProcessedImageState engine(true, 256);
    AddLevelFilter base(10, "Base");
    struct Case
    {
        const char* name;
        float cutLeft, cutRight;
        int firstColumn; // of the source, where the picture starts
        int width;
    };
    // Left and Right have the same size but show different halves. Each red value is the source
    // column plus 10 from the base and 1 from the preset, so the first pixel is 11 for Left and
    // 111 for Right; a cached image passed on wrongly would be off by 100.
    const Case cases[] = {{"Whole", 0, 0, 0, 200},
                          {"Left", 0, 0.5f, 0, 100},
                          {"Right", 0.5f, 0, 100, 100},
                          {"Left again", 0, 0.5f, 0, 100},
                          {"Left once more", 0, 0.5f, 0, 100}};
    // The previews live on together: a release would empty the engine's cache.
    std::vector<std::unique_ptr<TSImageWithProcessing>> previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ImageMod> preset(c.width == 200 ? presetOf(c.name, {new AddLevelFilter(1)})
                                                        : presetOf(c.name, {cropBy(c.cutLeft, c.cutRight, 0, 0),
                                                                            new AddLevelFilter(1)}));
        previews.push_back(std::make_unique<TSImageWithProcessing>(nullptr));
        TSImageWithProcessing& preview = *previews.back();
        preview.sourceImage = photo.get();
        preview.engine = &engine;
        // The box has the photo's own size, so nothing is scaled and picture columns match source
        // columns one to one.
        ASSERT_TRUE(preview.render(listOf({&base, preset.get()}), 200, 100, nullptr));
        ASSERT_NE(preview.displayImage, nullptr);
        EXPECT_EQ(preview.displayImage->size(), QSize(c.width, 100));
        for (int x : {0, 40, c.width - 1})
            EXPECT_EQ(qRed(preview.displayImage->pixel(x, 0)), c.firstColumn + x + 11) << x;
    }
}

} // namespace
