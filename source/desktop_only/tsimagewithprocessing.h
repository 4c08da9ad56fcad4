#pragma once

// TSImageWithProcessing: a small widget showing one picture rendered through a filter
// list. Each render runs on a detached thread of its own through a render state that
// several such widgets usually share; the result goes through the display colour
// transform and is painted centred at its logical size.
//
// Jobs (renders and releases) are counted from the moment they are started, not from
// when their thread gets going: the destructor marks the widget closing, waits until
// the count is zero, and only then frees what the jobs use. A render that finds the
// widget closing when it takes the lock does nothing. A job never touches the widget's
// QWidget side and never waits for the GUI thread; what it needs of the widget (its
// device-pixel box, the profile filter) is handed to it at the start.

#include "utilities/growarray.h"

#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>

class FloatImage;
class ImageMod;
class ImageModColorProfile;
class ProcessedImageState;
class QImage;

class TSImageWithProcessing : public QWidget
{
    Q_OBJECT

public:
    enum RenderState : int
    {
        kNothingRendered = 0,
        kRendering = 1,
        kReleasing = 2,
        kRendered = 3,
    };

    explicit TSImageWithProcessing(QWidget* parent);
    // Waits for every job started for the widget, releases, then frees what it owns.
    ~TSImageWithProcessing() override;
    TSImageWithProcessing(const TSImageWithProcessing&) = delete;
    TSImageWithProcessing& operator=(const TSImageWithProcessing&) = delete;

    // Clones the list (the caller keeps its filters) and renders the clones on a
    // detached thread, into the widget's size in device pixels. Returns at once.
    void startRender(const GrowArray<ImageMod*>& filters);
    // The job body, on any thread: the geometry stage of the list from the source into a
    // box of boxWidth x boxHeight device pixels, then the list over it through the
    // engine, then the display conversion. False without a source or an engine, or when
    // the widget is closing.
    bool render(const GrowArray<ImageMod*>& filters, int boxWidth, int boxHeight,
                const ImageModColorProfile* profile);
    // Drops the rendered pictures and the engine's cache; waits for a render of this
    // widget to end first.
    void cancelAndWait();
    // cancelAndWait on a detached thread; returns at once.
    void releaseDetached();

    int renderState() const { return state.load(); }
    // A render or release was started and has not ended yet.
    bool hasJobsInFlight();
    // Blocks until no job started for the widget runs.
    void waitForJobs();
    // The destructor has begun: renders not yet under way do nothing.
    bool isClosing();

    FloatImage* sourceImage = nullptr; // usually shared with other previews
    bool ownsSource = false;
    ProcessedImageState* engine = nullptr; // usually shared
    bool ownsEngine = false;
    ImageModColorProfile* colorProfileFilter = nullptr; // borrowed; may be null
    FloatImage* workImage = nullptr;                    // owned; only while a render runs
    QImage* displayImage = nullptr;                     // owned; the last result, ARGB32
    std::atomic<int> state{kNothingRendered};           // written under lock
    std::mutex lock; // guards state, the work image and the display image

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void beginJob();
    void endJob();

    std::mutex fJobLock;
    std::condition_variable fJobsDone;
    int fJobCount = 0;    // under fJobLock
    bool fClosing = false; // under fJobLock
};
