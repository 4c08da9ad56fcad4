#pragma once

// Helpers of the media display tests: a filter that can hold a render pass and records
// what the worker hands it, flat photos, and waiting for the worker.

#include "tsmediawidget.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "utilities/floatimage.h"

#include <QCoreApplication>
#include <QtTest/QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// Shared by a test filter and all its clones: a gate that holds the render pass inside
// the filter while closed, and what the filter saw.
struct PassGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;           // processFloat calls
    int running = 0;           // calls inside at once
    int mostRunning = 0;
    std::set<std::thread::id> threads;
    int analysisWidth = -1;    // of the last analysis image
    int analysisHeight = -1;
    int lastWidth = -1;        // of the last image filtered
    int lastHeight = -1;

    void close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    // Waits (events still handled) until the filter was entered n times in all.
    bool waitEntered(int n)
    {
        return QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return entered >= n;
            },
            20000);
    }
    int enteredCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }
};

class GateFilter : public ImageMod
{
public:
    explicit GateFilter(std::shared_ptr<PassGate> gate, bool fullResolution = false, bool analysis = false)
        : ImageMod(GrowString("Gate Test"), GrowString("Gate Test")), fGate(std::move(gate)),
          fFullResolution(fullResolution), fAnalysis(analysis)
    { }
    ImageMod* clone() const override { return new GateFilter(fGate, fFullResolution, fAnalysis); }
    bool needsFullResolution() const override { return fFullResolution; }
    bool needsAnalysisImage() const override { return fAnalysis; }
    void processAnalysisFloat(FloatImage& image, const FilterRenderContext*) override
    {
        std::lock_guard<std::mutex> lock(fGate->mutex);
        fGate->analysisWidth = image.width;
        fGate->analysisHeight = image.height;
    }
    void processFloat(FloatImage& image, const FilterRenderContext*) override
    {
        std::unique_lock<std::mutex> lock(fGate->mutex);
        ++fGate->entered;
        fGate->mostRunning = std::max(fGate->mostRunning, ++fGate->running);
        fGate->threads.insert(std::this_thread::get_id());
        fGate->lastWidth = image.width;
        fGate->lastHeight = image.height;
        fGate->changed.wait(lock, [&] { return fGate->open; });
        --fGate->running;
    }

    std::shared_ptr<PassGate> fGate;
    bool fFullResolution;
    bool fAnalysis;
};

// Counts what the worker signals, as it signals it (on its own thread).
struct WorkerSignals
{
    explicit WorkerSignals(TSMediaWidget& widget)
    {
        QObject::connect(&widget, &TSMediaWidget::displayUpdatedSignal, &widget, [this] { ++passes; },
                         Qt::DirectConnection);
        QObject::connect(&widget, &TSMediaWidget::startHiResTimerSignal, &widget, [this] { ++hiRes; },
                         Qt::DirectConnection);
        QObject::connect(&widget, &TSMediaWidget::frameNudgedSignal, &widget,
                         [this](VideoLoaderSaverTime time) {
                             ++nudged;
                             std::lock_guard<std::mutex> lock(mutex);
                             lastNudge = time;
                         },
                         Qt::DirectConnection);
    }
    void reset()
    {
        passes = 0;
        hiRes = 0;
        nudged = 0;
    }

    std::atomic<int> passes{0};
    std::atomic<int> hiRes{0};
    std::atomic<int> nudged{0};
    std::mutex mutex;
    VideoLoaderSaverTime lastNudge;
};

// Waits until no worker runs, then lets the queued signals arrive.
inline bool settle(TSMediaWidget& widget)
{
    const bool idle = QTest::qWaitFor([&] { return !widget.isRendering(); }, 30000);
    QCoreApplication::processEvents();
    return idle;
}

inline FloatImage* flatPhoto(int width, int height, float red, float green, float blue)
{
    auto* image = new FloatImage(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image->row(y) + x * 3;
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
    return image;
}

// A photo whose pixels tell where they are: red = x, green = y (mod 256), blue 50.
inline FloatImage* positionPhoto(int width, int height)
{
    auto* image = new FloatImage(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image->row(y) + x * 3;
            p[0] = static_cast<float>(x % 256);
            p[1] = static_cast<float>(y % 256);
            p[2] = 50.0f;
        }
    return image;
}

// A widget that never renders from its own timers while a test counts passes; the test
// fires them itself.
inline std::unique_ptr<TSMediaWidget> quietDisplay(int width, int height)
{
    auto widget = std::make_unique<TSMediaWidget>(nullptr);
    widget->fUpdateInterval = 600000;
    widget->fHiResInterval = 600000;
    widget->resize(width, height);
    return widget;
}

// A quiet display that has shown the photo once.
inline std::unique_ptr<TSMediaWidget> displayShowing(int width, int height, FloatImage* photo)
{
    auto widget = quietDisplay(width, height);
    widget->setImage(photo, nullptr);
    settle(*widget);
    return widget;
}

inline GrowArray<ImageMod*> listOf(std::initializer_list<ImageMod*> filters)
{
    GrowArray<ImageMod*> list;
    for (ImageMod* f : filters)
        list.append(f);
    return list;
}
