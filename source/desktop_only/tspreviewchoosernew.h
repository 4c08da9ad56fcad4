#pragma once

// TSPreviewChooserNew: the files quicklook, a black scrollable grid of the thumbnails of
// the browsing folder, each with its file name, optionally shown through the current
// tiles. A click opens the file and closes the strip.
//
// While the strip is shown one worker fills the thumbnails in view, then those within
// one view above and below, and gives back the pictures of those further away. The
// worker never touches a widget: it reads a snapshot of the layout under the view lock
// and hands every picture (a QImage) and release to the GUI thread as a queued call,
// tagged with the folder it was made for, so hand-overs of an earlier folder are
// dropped. Workers are counted from their start; stopWorker waits until none is left,
// and a worker that finds the stop request set when it gets going does nothing.

#include "utilities/growarray.h"
#include "utilities/tsstring.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class ImageMod;
class ProcessedImageState;
class ThumbnailCache;
class TSPushButton;
class TSScroller;

class TSPreviewChooserNew : public QWidget
{
    Q_OBJECT

public:
    class ChooserThumb : public QLabel
    {
    public:
        ChooserThumb(QWidget* parent, const QString& name, int boxWidth, int boxHeight, float ratio);
        void layoutCaption();
        // GUI thread: the picture made by the worker, or a release (a null picture).
        void setPicture(const QImage& picture, int imageWidth, int imageHeight, int xOffset, int yOffset);

        float ratio;
        int boxWidth;
        int boxHeight;
        QLabel* caption;
        QString name;
        QPixmap picture; // null when not rendered
        int imageWidth;
        int imageHeight;
        int xOffset = 0;
        int yOffset = 0;
        bool rendered = false;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    explicit TSPreviewChooserNew(QWidget* parent);
    // Stops the worker before the engine, the filters and the lists go.
    ~TSPreviewChooserNew() override;

    // Replaces the thumbnails by those of the cache's entries and the filters by copies
    // of the list (the caller keeps it).
    void setFolder(ThumbnailCache* cache, const GrowArray<ImageMod*>& filters);
    // Returns when no worker runs.
    void stopWorker();
    void layoutThumbs();
    // The worker's body.
    void renderLoop(float ratio);
    int workerCount();

    int boxWidth = 300;
    int boxHeight = 300;
    QLabel* background;
    QWidget* content;
    TSScroller* scroller;
    TSPushButton* closeButton;
    std::vector<ChooserThumb*> thumbnails;
    ThumbnailCache* cache = nullptr;
    std::vector<TSString> paths;
    GrowArray<ImageMod*> filters; // owned copies
    ProcessedImageState* engine;  // owned
    std::function<void(const TSString&)> choiceAction;
    QTimer restartTimer; // single shot; sets the restart request
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> restartRequest{false};
    std::mutex workerLock; // held by the worker for its whole run, and by setFolder

public slots:
    void scrollerScrolled(float position);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct ThumbSlot
    {
        int top = 0; // in the content
        int height = 0;
    };
    // What the worker reads of the layout; copied under the view lock only.
    struct ViewSnapshot
    {
        std::vector<ThumbSlot> thumbs;
        int contentY = 0;
        int viewHeight = 0;
    };

    void startWorker();
    void updateSnapshot();
    void closeStrip();
    // On the worker: the picture of thumbnail i handed to the GUI thread; false when the
    // cache could not give its thumbnail.
    bool renderThumb(std::size_t index, float ratio, int generation);
    void handOver(std::size_t index, int generation, const QImage& picture, int w, int h, int x, int y);

    std::mutex fViewLock;
    ViewSnapshot fView;             // under fViewLock
    std::vector<bool> fWorkerMarks; // rendered, as the worker knows it; under workerLock
    int fGeneration = 0;            // per setFolder; read by the worker under workerLock
    std::mutex fCountLock;
    std::condition_variable fWorkersDone;
    int fWorkerCount = 0; // started and not yet ended; under fCountLock
};
