#pragma once

// TSMediaWidget: the live view of one document. It holds the loaded photo (or a video
// loader and its frame buffer), its own clones of the tray's filters and the 8-bit
// display image that paint draws. Rendering never happens on the GUI thread: a render
// request records what changed and, when no worker runs, starts one detached worker.
// The worker lays the source through the geometry filters into a display-sized
// geometry image, then runs the other filters over the visible part of it only: at
// 1/1.4 of that size while the user drags a control, and sharp 300 ms after the last
// proxy frame. Zoom, pan and resize only lay the current image out again; the render
// follows when the user pauses.
//
// Threads: every public operation, the timers, the slots and paint run on the GUI
// thread. The worker reaches the GUI only through four signals (repaint, display
// updated, start hi-res timer, frame nudged) and works only on clones of the filters.
// Lock order: image before video before state; image before display before state.
// The nudge mutex is held alone. The render token is a semaphore: the GUI thread takes
// it, the worker gives it back as its last act.

#include "media/mediainfo.h"
#include "media/videoloadersavertime.h"
#include "utilities/floatimage.h"
#include "utilities/growarray.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

class ImageMod;
class ImageModCrop;
class ProcessedImageState;
class QTimer;
class TSColorManager;
class TSHistogramWindow;
class TSSubWindow;
class VideoLoader;
struct RenderRegion;

// One sampled pixel of what the display shows, on the 0..255 scale before the display
// colour transform; x and y are in output-image pixels.
struct PixelSample
{
    bool valid = false;
    int x = 0;
    int y = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 255.0f;
};

// A std::mutex that knows whether the calling thread holds it, for the operations that
// take a lock unless their caller already has it.
class TrackedMutex
{
public:
    void lock()
    {
        fMutex.lock();
        fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock()
    {
        fOwner.store(std::thread::id(), std::memory_order_relaxed);
        fMutex.unlock();
    }
    bool heldHere() const { return fOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::mutex fMutex;
    std::atomic<std::thread::id> fOwner{};
};

class TSMediaWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TSMediaWidget(QWidget* parent);
    // Waits for a running worker, which stops at its next filter.
    ~TSMediaWidget() override;

    // The medium. setImage takes the image over (null only closes) and copies info;
    // setVideo takes an opened loader over. Both close the previous medium first.
    void setImage(FloatImage* image, const MediaInfo* info);
    void setVideo(VideoLoader* loader);
    void closeMedia();
    // Empties what is shown; the medium stays.
    void clearDisplay();
    // The caller changed the source's pixels between lockImage and unlockImage.
    void imageContentChanged();
    // Turns the medium a quarter turn; the caller then hands the filters again.
    void rotateImage90(bool clockwise);

    // Replaces the widget's clones by clones of the filters (the list is consumed, the
    // filters stay the caller's) and asks for a render.
    void setFilters(GrowArray<ImageMod*> filters, bool proxy);
    void requestRender(bool proxy, bool geometryDirty);

    // The source under the image mutex (marks the geometry dirty), or null without one
    // (the mutex released). unlockImage releases it when this thread holds it.
    FloatImage* lockImage();
    void unlockImage();
    // The loader under the video mutex (null for stills); the caller always unlocks.
    VideoLoader* lockVideoLoader();
    void unlockVideoLoader();

    // The size after the chosen geometry filters; (-1, -1) without a medium.
    QSize outputSize(bool includeCrop, bool includeBorder, bool includeOutputSize);
    // The size of the shown output, whose pixels the samples number.
    QSize outputPixelSize();
    int bitDepth();
    int videoLoaderMode();
    // The source (or the default picture) through the crop and size filters into dest,
    // fitted into the maxima. False, dest untouched, when nothing changed since the last
    // call and dest already has that size.
    bool renderGeometryPreview(FloatImage* dest, int maxWidth, int maxHeight);
    void setShowGeometryFilters(bool show);
    // Video only: steps by whole frames, or jumps to a fraction of the clip. Only the
    // last request of either kind before the worker looks counts; one drops the other.
    void nudgeFrames(int frames);
    void seekToFraction(float position);
    void setFiltersSuspended(bool suspended);
    // The angle paint turns the picture by (the crop tool's straightening preview).
    void setDisplayRotation(float degrees);
    float displayRotation() const { return fDisplayRotation; }
    void invalidateGeometryPreview();
    // The next pass drops the cached intermediate images and renders every filter again.
    void markCacheDirty();

    bool hasMedia();
    bool hasVideo();
    QSize mediaSize();
    // x, y, width, height of the output image in widget coordinates.
    QRectF imageRect() const { return QRectF(fImageRectX, fImageRectY, fImageRectW, fImageRectH); }
    MediaInfo mediaInfo();
    // Advanced whenever the source is replaced, closed or turned, so that holders of
    // the source pointer can tell that it is no longer the image they knew.
    std::uint64_t mediaGeneration() const { return fMediaGeneration; }

    // View geometry. zoom 0 or less fits; x or y below 0 take the cursor's position.
    void setZoom(float zoom, float x, float y);
    void updateLayout();
    float zoom() const { return fZoom; }
    bool fitMode() const { return fFitMode; }
    // The pixels (x0, y0)..(x1, y1) of the geometry image that the widget shows;
    // x1, y1 are -1 without a geometry image.
    void visibleRect(int& x0, int& y0, int& x1, int& y1);
    // Source pixel to widget position and back; true when inside the widget / image.
    bool imageToWidget(float ix, float iy, float& wx, float& wy);
    bool widgetToImage(float wx, float wy, float& ix, float& iy);
    void cropMarginsInPixels(int& left, int& right, int& top, int& bottom);
    PixelSample pixelAtWidgetPos(int x, int y);
    // The caller holds the image mutex (lockImage).
    PixelSample pixelAtImagePos(float u, float v);
    // The colour under a widget position after only the given filters (which stay the
    // caller's; the list is consumed).
    PixelSample sampleBeforeFilter(int x, int y, GrowArray<ImageMod*> filters);

    // What is shown, for the pixel tests and the main window's screenshot: a copy of
    // the display image and the divisor it was rendered at.
    QImage displayImage();
    float shownDivisor();
    float previewDivisor();
    VideoLoaderSaverTime currentFrameTime();
    // The loaded clip's duration; 0 without one.
    VideoLoaderSaverTime videoDuration();
    // True while a worker holds the render token.
    bool isRendering();

    QTimer* fUpdateDisplayTimer;
    QTimer* fHiResRefreshTimer;
    int fUpdateInterval = 300;
    int fHiResInterval = 300;
    float fProxyFactor = 1.4f;
    TSHistogramWindow* fHistogramWindow;

signals:
    void emptyClickSignal();
    void repaintDisplaySignal();
    void displayUpdatedSignal();
    void imageRepositionedSignal();
    void startHiResTimerSignal();
    void frameNudgedSignal(VideoLoaderSaverTime time);

public slots:
    void updateDisplayTimerFired();
    void hiResRefreshTimerFired();
    void repaintDisplaySlot();
    void histogramWindowResized(TSSubWindow* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct PassSnapshot;
    struct ViewPlacement
    {
        double x = 0.0, y = 0.0, w = 0.0, h = 0.0; // the image rectangle
        int widgetWidth = 0;
        int widgetHeight = 0;
    };

    void renderLoop();
    bool takeSnapshot(PassSnapshot& pass);
    void videoStep(const PassSnapshot& pass, bool refetch, int nudge, float fraction);
    bool rebuildGeometry(const PassSnapshot& pass);
    void showResult(const PassSnapshot& pass, const RenderRegion& region, bool rebuilt);
    bool endPassOrContinue(float divisor);

    // Cuts the visible part of the geometry image into visible and fills the region;
    // false without a geometry image. The caller holds the image mutex.
    bool cutVisibleRegion(const ViewPlacement& view, const ImageModCrop* crop, FloatImage& visible,
                          RenderRegion& region) const;
    ViewPlacement currentPlacement() const;
    QSize computeOutputSize(bool includeCrop, bool includeBorder, bool includeOutputSize);
    void refreshOutputSize(bool include);
    void startUpdateTimer();
    void markNewPixels();
    void queueFrameRequest(int frames, float position);

    std::binary_semaphore fRenderToken{1};
    std::atomic<bool> fQuit{false};

    TrackedMutex fStateMutex; // the flags, divisor, filters, sizes, frame time, colour manager
    bool fIncludeGeometry = true;
    bool fMediaLoaded = false;
    bool fHasVideo = false;
    bool fGeometryDirty = false;
    bool fFrameWanted = false;
    bool fCacheDirty = false;
    bool fGeometryPreviewDirty = true;
    bool fRenderPending = false;
    bool fFiltersSuspended = false;
    float fPreviewDivisor = 1.4f;
    QSize fMediaSize{-1, -1};
    QSize fOutputSize{-1, -1};
    QSize fDecodedFrameSize{-1, -1};
    GrowArray<ImageMod*> fFilters; // owned clones
    VideoLoaderSaverTime fCurrentFrameTime;
    VideoLoaderSaverTime fDuration;
    VideoLoaderSaverTime fLastFrameTime;
    std::shared_ptr<TSColorManager> fDisplayColorManager;

    // GUI thread only.
    float fDisplayRotation = 0.0f;
    float fZoom = 1.0f;
    bool fFitMode = true;
    double fImageAnchorX = 0.5, fImageAnchorY = 0.5;
    double fFocusX = 0.5, fFocusY = 0.5;

    std::mutex fNudgeMutex; // the pending lists
    GrowArray<float> fPendingSeekFractions;
    GrowArray<int> fPendingNudges;

    std::mutex fVideoMutex; // the loader and every call into it
    VideoLoader* fVideoLoader = nullptr;

    TrackedMutex fImageMutex; // the source, visible and geometry images, the media information
    MediaInfo fMediaInfo;
    FloatImage* fSourceImage = nullptr;
    FloatImage fVisibleImage;
    FloatImage fGeometryImage;
    FloatImage fDefaultImage;
    std::uint64_t fMediaGeneration = 0;

    TrackedMutex fDisplayMutex; // the image rectangle, the widget size and the display image
    QImage* fDisplayImage;
    float fShownDivisor = 1.0f;
    double fImageRectX = 0.0, fImageRectY = 0.0, fImageRectW = 0.0, fImageRectH = 0.0;
    QSize fWidgetSize{-1, -1};

    ProcessedImageState* fRenderState;
};
