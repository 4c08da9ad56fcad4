/*
 * Shows a photo or a video frame through a list of filters, with zoom, pan and pixel readout,
 * while a detached worker thread does the rendering. Setters and input events change the medium,
 * the filters or the layout, raise dirty flags and call requestRender, directly or through a
 * timer. A pass of the worker snapshots the state, decodes a frame if one is wanted, rebuilds the
 * geometry image, cuts out the visible part, filters it and swaps the result into the display
 * image that paintEvent draws. The image mutex covers the source, geometry and visible images, the
 * display mutex the shown picture, and the state mutex the flags, sizes and filter copies. Where
 * these locks nest, the image mutex comes first, then video or display, and state last.
 */
#include "tsmediawidget.h"

#include "screendevicepixelratio.h"
#include "tshistogramwidget.h"
#include "tshistogramwindow.h"

#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/processedimagestate.h"
#include "filters/engine/renderregion.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/outputgeometry.h"
#include "media/multiimageloadersaver.h"
#include "media/videoloader.h"
#include "platform/parallel.h"
#include "utilities/fleximagemetadata.h"
#include "utilities/imagetransforms.h"
#include "utilities/qtimageconverters.h"
#include "utilities/sampleconvert.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Layout margin: a fitted image leaves at least this much of the widget around it.
constexpr int kFitMargin = 20;
// The longest side the shown image may reach, in logical pixels: far beyond any use,
// small enough for every position to stay exact.
constexpr float kLargestShownSide = 16777216.0f;

bool hasTag(const ImageMod* filter, int tag)
{
    return filter->tags.indexOf(tag) >= 0;
}

// Filters with these tags take part in the output size. takeSnapshot leaves them out of the pass
// while fIncludeGeometry is off, so the picture is then shown without them.
bool isGeometryFilter(const ImageMod* filter)
{
    return hasTag(filter, kTagCrop) || hasTag(filter, kTagOutputSize) || hasTag(filter, kTagBorder);
}

// The caller owns the copy. The widget and each pass work on copies of their own, so replacing the
// list in setFilters does not pull a filter out from under a running pass.
ImageMod* copyOf(const ImageMod& filter)
{
    ImageMod* copy = filter.clone();
    copy->copySettingsFrom(filter);
    return copy;
}

// An enabled filter that wants full resolution, itself or inside an enabled compound.
bool needsFullResolution(const GrowArray<ImageMod*>& list)
{
    for (const ImageMod* filter : list) {
        // A disabled compound is skipped together with everything inside it, even if one of its
        // sub-filters is enabled and wants full resolution.
        if (!filter->enabled)
            continue;
        if (filter->needsFullResolution())
            return true;
        if (const auto* compound = dynamic_cast<const ImageModCompound*>(filter))
            if (needsFullResolution(compound->subFilters))
                return true;
    }
    return false;
}

// The same relative closeness that Qt's fuzzy compare uses for doubles, with an
// absolute one when either side is zero.
bool nearlyEqual(double a, double b)
{
    // With a zero on one side the relative test below would accept nothing but exact equality,
    // since its right side becomes 0. Otherwise 0.5 and 0.5 + 1e-13 are equal (0.1 <= 0.5), while
    // 0.5 and 0.5 + 1e-11 are not (10 > 0.5).
    if (a == 0.0 || b == 0.0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// The quotients of the view geometry can grow far beyond int, and a plain cast of such a double is
// undefined in C++, so those conversions go through here.
int truncatedInt(double v)
{
    return saturateToInt(v);
}

// The pixels of a W x H geometry image that a widget of the given size shows with the
// image rectangle (x, y, w, h).
void visibleRectFor(double x, double y, double w, double h, int ww, int wh, int W, int H, int& x0, int& y0, int& x1,
                    int& y1)
{
    // The corners are inclusive. An empty placement counts the whole image as visible and returns
    // before the divisions by w and h.
    x0 = 0;
    y0 = 0;
    x1 = W - 1;
    y1 = H - 1;
    if (w <= 0.0 || h <= 0.0)
        return;
    // The one-pixel term on the left and top keeps the pixel under the first column and row.
    x0 = std::clamp(truncatedInt((-(x / w) - 1.0 / w) * W), 0, std::max(W - 1, 0));
    // With W = 1024, w = 512, x = -128 and ww = 256, x0 is (0.25 - 1/512) * 1024 = 254 and x1 is
    // 384 / 512 * 1024 = 768, a cut of 515 columns. The upper bound is max(W - 1, 0) because
    // std::clamp requires that the low bound not exceed the high one.
    x1 = std::clamp(truncatedInt((ww - x) / w * W), 0, std::max(W - 1, 0));
    y0 = std::clamp(truncatedInt((-(y / h) - 1.0 / h) * H), 0, std::max(H - 1, 0));
    y1 = std::clamp(truncatedInt((wh - y) / h * H), 0, std::max(H - 1, 0));
    // An image without columns or rows has no valid index. Both ends become -1, which callers can
    // tell from a real pixel 0.
    if (W < 1)
        x0 = x1 = -1;
    if (H < 1)
        y0 = y1 = -1;
}

// Crop fractions {left, right, top, bottom} of a width x height picture in whole pixels,
// rounded up.
void marginsInPixels(const float m[4], double width, double height, int& left, int& right, int& top, int& bottom)
{
    // Each side is rounded up by itself: 1001 pixels with 0.25 on the left and right give 251 and
    // 251, which leaves 499 between them.
    left = truncatedInt(std::ceil(width * m[0]));
    right = truncatedInt(std::ceil(width * m[1]));
    top = truncatedInt(std::ceil(height * m[2]));
    bottom = truncatedInt(std::ceil(height * m[3]));
}

// The crop filter of a list, enabled or not.
ImageModCrop* cropFilterOf(const GrowArray<ImageMod*>& list)
{
    // Null when no filter has the crop tag, or when the one that has it is not an ImageModCrop.
    return dynamic_cast<ImageModCrop*>(findFilterByTag(list, kTagCrop));
}

// A guard for the operations that take a lock unless their caller already holds it.
class LockUnlessHeld
{
public:
    // Lets a query run on its own or inside code that already holds the mutex, as when
    // imageToWidget calls cropMarginsInPixels under both of its locks. The question is asked once,
    // before locking, and fTook keeps the answer.
    explicit LockUnlessHeld(TrackedMutex& mutex) : fMutex(mutex), fTook(!mutex.heldHere())
    {
        if (fTook)
            fMutex.lock();
    }
    // Releases what this guard itself locked and nothing else, so an outer holder still has its
    // lock afterwards.
    ~LockUnlessHeld()
    {
        if (fTook)
            fMutex.unlock();
    }
    // A copy would carry fTook along and unlock the same mutex a second time.
    LockUnlessHeld(const LockUnlessHeld&) = delete;
    LockUnlessHeld& operator=(const LockUnlessHeld&) = delete;

private:
    TrackedMutex& fMutex;
    bool fTook;
};

} // namespace

// What one pass of the worker works from, taken at its start.
struct TSMediaWidget::PassSnapshot
{
    // The three flags are read and cleared in one locked step. A change made during the pass
    // raises them again for the next one.
    bool geometryDirty = false;
    bool frameWanted = false;
    bool cacheDirty = false;
    bool isVideo = false;
    bool filtersSuspended = false;
    // 1 renders at the shown size. A larger value divides the size of the geometry image, which
    // gives a quicker, coarser proxy picture.
    float divisor = 1.0f;
    QSize outputSize;
    QSize mediaSize;
    // (-1, -1) after a medium was closed. That is below any needed size, so the first pass of a
    // new clip counts as a refetch.
    QSize decodedFrameSize;
    VideoLoaderSaverTime currentTime;
    ViewPlacement view;
    GrowArray<ImageMod*> clones;     // owned
    // Null when the list has no crop filter. It is kept apart from the clones, which may leave the
    // geometry filters out.
    std::unique_ptr<ImageMod> crop;  // a copy of the crop filter, enabled or not
    // Shared ownership keeps the manager alive to the end of the pass, even if setFilters puts
    // another in its place meanwhile.
    std::shared_ptr<TSColorManager> colour;

    PassSnapshot() = default;
    // Runs at the end of each round of renderLoop, including the rounds that return early, so no
    // path there has to free the clones.
    ~PassSnapshot()
    {
        for (ImageMod* clone : clones)
            delete clone;
    }
    // A copied snapshot would delete the same clones twice.
    PassSnapshot(const PassSnapshot&) = delete;
    PassSnapshot& operator=(const PassSnapshot&) = delete;

    const ImageModCrop* cropFilter() const { return dynamic_cast<const ImageModCrop*>(crop.get()); }
};

// The timers are children of the widget and go with it. The display image and the render state
// have no parent, and the destructor deletes them.
TSMediaWidget::TSMediaWidget(QWidget* parent)
    : QWidget(parent)
    , fUpdateDisplayTimer(new QTimer(this))
    , fHiResRefreshTimer(new QTimer(this))
    , fHistogramWindow(new TSHistogramWindow(this))
    , fDisplayImage(new QImage(0, 0, QImage::Format_RGB32))
    , fRenderState(new ProcessedImageState(true, 256))
{
    registerVideoLoaderSaverTimeMetaType();
    MultiImageLoaderSaver loader;
    // Serves as the source in renderGeometryPreview while no medium is open.
    loader.loadFloatImage(GrowString(":/img/default_image_thumb.png"), fDefaultImage, false);

    // Starting a running QTimer restarts it. A drag that calls startUpdateTimer on every move is
    // therefore rendered when the moves pause for fUpdateInterval, not once per move.
    fUpdateDisplayTimer->setSingleShot(true);
    fHiResRefreshTimer->setSingleShot(true);
    connect(fUpdateDisplayTimer, &QTimer::timeout, this, &TSMediaWidget::updateDisplayTimerFired);
    connect(fHiResRefreshTimer, &QTimer::timeout, this, &TSMediaWidget::hiResRefreshTimerFired);
    // The worker emits these; the widget's own thread receives them.
    connect(this, &TSMediaWidget::startHiResTimerSignal, this, [this] { fHiResRefreshTimer->start(fHiResInterval); });
    connect(this, &TSMediaWidget::repaintDisplaySignal, this, &TSMediaWidget::repaintDisplaySlot);

    connect(fHistogramWindow, &TSHistogramWindow::windowResized, this, &TSMediaWidget::histogramWindowResized);
    fHistogramWindow->move(0, 0);
    fHistogramWindow->resize(300, 200);
    fHistogramWindow->hide();
}

TSMediaWidget::~TSMediaWidget()
{
    // A closed tab may delete the display mid-pass: the worker stops at its next filter
    // or pass, and gives the token back as its last act, inside the state mutex.
    fQuit = true;
    {
        std::lock_guard<std::mutex> lock(fRenderState->stateLock);
        // Set under the render state's own lock, apart from fQuit, because fQuit is read between
        // the steps of a pass and this flag is meant for the filter run itself.
        fRenderState->cancelRequested = true;
    }
    // Blocks until the worker has ended, or passes at once when none runs. The token is not given
    // back, so no further worker can start.
    fRenderToken.acquire();
    // The worker releases the token while it still holds this mutex. Locking it once here waits
    // until the worker has let go of it, since a mutex must not be destroyed while a thread holds
    // it.
    fStateMutex.lock();
    fStateMutex.unlock();

    delete fRenderState;
    delete fSourceImage;
    delete fVideoLoader;
    for (ImageMod* filter : fFilters)
        delete filter;
    fMediaInfo.freeProperties();
    delete fDisplayImage;
}

// ---- Media ----------------------------------------------------------------------------

void TSMediaWidget::setImage(FloatImage* image, const MediaInfo* info)
{
    // The widget takes ownership of the image, which is freed by closeMedia, by a rotation or by
    // the destructor. A null image just leaves the widget empty.
    closeMedia();
    if (image) {
        {
            std::lock_guard<TrackedMutex> imageLock(fImageMutex);
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            fSourceImage = image;
            // Counts every time the source image is replaced or dropped. closeMedia counts too, so
            // opening one photo adds two.
            ++fMediaGeneration;
            fFitMode = true;
            markNewPixels();
            if (info)
                fMediaInfo = *info;
        }
        // Has to follow the locked block, because refreshOutputSize takes the state mutex
        // unconditionally. It also has to come before updateLayout, which places the image by the
        // output size found here.
        refreshOutputSize(fIncludeGeometry);
        updateLayout();
    }
    // Without an image fMediaLoaded stays false, and a worker started here ends in takeSnapshot.
    requestRender(false, false);
}

// Takes ownership of the loader, which closeMedia or the destructor deletes. The loader is used
// here under the video mutex, as everywhere else that it is read from or moved.
void TSMediaWidget::setVideo(VideoLoader* loader)
{
    closeMedia();
    if (loader) {
        {
            std::lock_guard<TrackedMutex> imageLock(fImageMutex);
            std::lock_guard<std::mutex> videoLock(fVideoMutex);
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            fCacheDirty = true;
            fGeometryPreviewDirty = true;
            fMediaLoaded = true;
            fVideoLoader = loader;
            fHasVideo = true;
            loader->seekToFraction(0.0f, false, true);
            fMediaSize = QSize(loader->width(true), loader->height(true));
            fDuration = loader->duration();
            fLastFrameTime = loader->lastFrameTime();
            // The buffer exists before the first decode, because passes do nothing useful without
            // a source image. videoStep reads the frames into it and then takes the decoded size
            // from it.
            fSourceImage = new FloatImage(fMediaSize.width(), fMediaSize.height(), 3);
            ++fMediaGeneration;
            // Stands for the geometry flag as well: a wanted frame makes renderLoop rebuild the
            // geometry image once the frame is read.
            fFrameWanted = true;
            fFitMode = true;
        }
        refreshOutputSize(fIncludeGeometry);
        updateLayout();
    }
    requestRender(false, false);
}

void TSMediaWidget::closeMedia()
{
    {
        // Nothing queued for the old clip may reach the next one.
        std::lock_guard<std::mutex> lock(fNudgeMutex);
        fPendingNudges.clear();
        fPendingSeekFractions.clear();
    }
    {
        // Before waiting for a running pass: the worker then ends with it, instead of
        // starting another pass on the medium being closed.
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fMediaLoaded = false;
    }
    {
        // A pass holds this mutex from the decode to the end of its display work, so from here on
        // no pass is using the source image or the loader.
        std::lock_guard<TrackedMutex> imageLock(fImageMutex);
        delete fSourceImage;
        fSourceImage = nullptr;
        ++fMediaGeneration;
        {
            // A caller between lockVideoLoader and unlockVideoLoader holds this mutex, which puts
            // off the deletion until it has finished with the pointer.
            std::lock_guard<std::mutex> videoLock(fVideoMutex);
            delete fVideoLoader;
            fVideoLoader = nullptr;
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            fDuration.value = 0;
            fLastFrameTime.value = 0;
            // Smaller than any size a view can need, so the next clip's first pass decodes at the
            // size its own view asks for.
            fDecodedFrameSize = QSize(-1, -1);
            fHasVideo = false;
            fGeometryPreviewDirty = true;
        }
        {
            std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
            *fDisplayImage = QImage(0, 0, QImage::Format_RGB32);
        }
        fVisibleImage.resize(0, 0);
        // With an empty geometry image cutVisibleRegion returns false, so a later pass cannot
        // filter or show pixels of the closed medium.
        fGeometryImage.resize(0, 0);
        fHistogramWindow->fHistogram->computeGraph(nullptr);
        fMediaInfo.freeProperties();
        fMediaInfo = MediaInfo();
    }
    update();
}

// Empties what is shown but keeps the medium, the filters and the layout. It asks for no render:
// the picture returns with the next request.
void TSMediaWidget::clearDisplay()
{
    {
        std::lock_guard<TrackedMutex> imageLock(fImageMutex);
        {
            std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
            *fDisplayImage = QImage(0, 0, QImage::Format_RGB32);
        }
        fVisibleImage.resize(0, 0);
        fGeometryImage.resize(0, 0);
        fHistogramWindow->fHistogram->computeGraph(nullptr);
        // The geometry image is gone: the next pass must make it again.
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fGeometryPreviewDirty = true;
        fGeometryDirty = true;
    }
    update();
}

void TSMediaWidget::markNewPixels()
{
    // Under the image and state mutexes.
    fMediaLoaded = true;
    // New pixels outdate three things at once: the geometry image, the filter cache and the
    // picture made by renderGeometryPreview. Each has its own flag because other changes outdate
    // just one or two of them.
    fGeometryDirty = true;
    fCacheDirty = true;
    fGeometryPreviewDirty = true;
    if (fSourceImage)
        fMediaSize = QSize(fSourceImage->width, fSourceImage->height);
}

// For pixels that were changed in place. It locks the image mutex itself, so a caller that used
// lockImage has to call unlockImage first.
void TSMediaWidget::imageContentChanged()
{
    {
        std::lock_guard<TrackedMutex> imageLock(fImageMutex);
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        markNewPixels();
    }
    refreshOutputSize(fIncludeGeometry);
    updateLayout();
    requestRender(false, false);
}

// Turns the pixels of the source and tells the loader as well, because later frames come from
// there. The flags are raised, but the render itself has to be requested by the caller.
void TSMediaWidget::rotateImage90(bool clockwise)
{
    bool rotated = false;
    {
        std::lock_guard<TrackedMutex> imageLock(fImageMutex);
        std::lock_guard<std::mutex> videoLock(fVideoMutex);
        {
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            fGeometryPreviewDirty = true;
        }
        if (fSourceImage && fSourceImage->buffer) {
            const FloatImage& source = *fSourceImage;
            const int W = source.width;
            const int H = source.height;
            const std::size_t c = static_cast<std::size_t>(source.channels);
            // Width and height change places. The turn cannot be done in the old buffer, whose
            // rows have another length.
            auto* turned = new FloatImage(H, W, source.channels);
            if (turned->buffer) {
                // Source pixel (x, y) goes to (H - 1 - y, x) clockwise, (y, W - 1 - x) otherwise.
                parallelFor(0, H, [&](int y) {
                    // Each source row fills one column of the target, so the parallel rows write
                    // to separate pixels and need no lock.
                    const float* in = source.row(y);
                    for (int x = 0; x < W; ++x) {
                        // In a picture 3 wide and 2 high, pixel (0, 0) goes to (1, 0) clockwise,
                        // the top right of the 2 x 3 result, and to (0, 2) the other way, its
                        // bottom left.
                        const int tx = clockwise ? H - 1 - y : y;
                        const int ty = clockwise ? x : W - 1 - x;
                        float* out = turned->row(ty) + static_cast<std::size_t>(tx) * c;
                        for (std::size_t k = 0; k < c; ++k)
                            out[k] = in[static_cast<std::size_t>(x) * c + k];
                    }
                });
                turned->scale = source.scale;
                turned->label = source.label;
                // The new image gets a clone because the old image is deleted right after.
                if (source.metadata)
                    turned->attachMetadata(source.metadata->clone());
                delete fSourceImage;
                fSourceImage = turned;
                ++fMediaGeneration;
                rotated = true;
            } else {
                delete turned; // short of memory: the photo stays as it was
            }
        }
        if (fVideoLoader)
            fVideoLoader->rotate(clockwise);
    }
    if (rotated) {
        {
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            // Transposed rather than read from the buffer, since the buffer of a clip may hold a
            // frame decoded smaller than the clip's own size.
            fMediaSize.transpose();
        }
        refreshOutputSize(fIncludeGeometry);
        updateLayout();
        // Raised after the new output size is stored. Raised earlier, the flag could be used up by
        // a pass that still snapshots the old size.
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fGeometryDirty = true;
    }
}

// ---- Filters and render requests ------------------------------------------------------

void TSMediaWidget::setFilters(GrowArray<ImageMod*> filters, bool proxy)
{
    // The widget stores copies, and the caller still owns the filters it passed in.
    QSize before;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        before = fOutputSize;
        // A crop moved at the same size, or a new straightening angle, leaves the output
        // size alone but not the geometry image, nor the geometry preview.
        for (const int tag : {kTagCrop, kTagOutputSize, kTagBorder}) {
            const ImageMod* old = findFilterByTag(fFilters, tag);
            const ImageMod* next = findFilterByTag(filters, tag);
            // A filter that was added or removed shows in the null test. equals is reached only
            // when both lists have one, so next is not null there.
            if ((old == nullptr) != (next == nullptr) || (old && !old->equals(*next))) {
                fGeometryDirty = true;
                fGeometryPreviewDirty = true;
            }
        }
        for (ImageMod* filter : fFilters)
            delete filter;
        fFilters.clear();
        for (const ImageMod* filter : filters)
            fFilters.append(copyOf(*filter));
        // The display converts with the colour-profile filter's own manager; it is never
        // changed once made, so sharing it with the tray is safe.
        const auto* profile = dynamic_cast<const ImageModColorProfile*>(findFilterByTag(filters, kTagColorProfile));
        const std::shared_ptr<TSColorManager> manager = profile ? profile->manager : nullptr;
        if (manager && manager->profileKind != kColorSpaceNone && manager->profileKind != kColorSpaceDisplay)
            fDisplayColorManager = manager;
        else
            fDisplayColorManager.reset();
    }
    if (fSourceImage) {
        // Computed from the list stored above, so the comparison with the size saved before tells
        // whether the layout has to move. A colour change leaves the size alone and skips the
        // layout.
        const QSize after = computeOutputSize(fIncludeGeometry, fIncludeGeometry, fIncludeGeometry);
        if (after != before) {
            {
                std::lock_guard<TrackedMutex> stateLock(fStateMutex);
                fOutputSize = after;
                fGeometryDirty = true;
            }
            updateLayout();
        }
    }
    requestRender(proxy, false);
}

// Callable at any time from the setters. The request is a flag, not a queue, so ten requests
// during one pass lead to a single further pass that works from the latest state.
void TSMediaWidget::requestRender(bool proxy, bool geometryDirty)
{
    bool startWorker;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fRenderPending = true;
        if (geometryDirty)
            fGeometryDirty = true;
        // One filter that wants full resolution overrules the proxy request for the whole list,
        // since all filters of a pass share one geometry image.
        const float divisor = needsFullResolution(fFilters) ? 1.0f : proxy ? fProxyFactor : 1.0f;
        // Another divisor means a geometry image of another size, and cached results that no
        // longer fit it. With the same divisor both are kept and a filter change costs just the
        // filter run.
        if (divisor != fPreviewDivisor) {
            fGeometryDirty = true;
            fCacheDirty = true;
        }
        fPreviewDivisor = divisor;
        // Tried inside the state mutex, where the worker decides to end: a request made
        // while it decides is either seen by it or finds the token free.
        startWorker = fRenderToken.try_acquire();
    }
    // The running worker finds fRenderPending in endPassOrContinue and goes round once more.
    if (!startWorker)
        return;
    // Drops a full-resolution refresh still waiting from an earlier proxy pass. If the pass
    // started here is a proxy too, it starts the timer again at its end.
    fHiResRefreshTimer->stop();
    // Nothing joins this thread. The render token stands for its life: it was taken above, the
    // worker gives it back, and the destructor waits for it.
    std::thread([this] { renderLoop(); }).detach();
}

// ---- The render worker ----------------------------------------------------------------

bool TSMediaWidget::takeSnapshot(PassSnapshot& pass)
{
    {
        // The worker takes the widget's size from what updateLayout stored and does not ask the
        // widget, whose methods belong to the GUI thread.
        std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
        pass.view.x = fImageRectX;
        pass.view.y = fImageRectY;
        pass.view.w = fImageRectW;
        pass.view.h = fImageRectH;
        pass.view.widgetWidth = fWidgetSize.width();
        pass.view.widgetHeight = fWidgetSize.height();
    }
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    // The token is released inside the state mutex, as in endPassOrContinue. The widget may be
    // destroyed soon after, so the caller returns without touching a member.
    if (!fMediaLoaded || fQuit) {
        fRenderToken.release();
        return false;
    }
    pass.geometryDirty = fGeometryDirty;
    pass.frameWanted = fFrameWanted;
    pass.cacheDirty = fCacheDirty;
    pass.divisor = fPreviewDivisor;
    // Cleared in the same locked step that read the flags. A request that arrives after this point
    // sets them again and gets a pass of its own, so none is lost.
    fRenderPending = false;
    fGeometryDirty = false;
    fFrameWanted = false;
    fCacheDirty = false;
    pass.isVideo = fHasVideo;
    pass.filtersSuspended = fFiltersSuspended;
    pass.outputSize = fOutputSize;
    pass.mediaSize = fMediaSize;
    pass.decodedFrameSize = fDecodedFrameSize;
    pass.currentTime = fCurrentFrameTime;
    pass.colour = fDisplayColorManager;
    // Copied under the state mutex, so the list cannot be replaced halfway. From here on the pass
    // does not look at fFilters.
    for (const ImageMod* filter : fFilters)
        if (fIncludeGeometry || !isGeometryFilter(filter))
            pass.clones.append(copyOf(*filter));
    if (const ImageModCrop* crop = cropFilterOf(fFilters))
        pass.crop.reset(copyOf(*crop));
    return true;
}

void TSMediaWidget::renderLoop()
{
    // The worker's body: it owns the render token until endPassOrContinue (or
    // takeSnapshot) gives it back.
    for (;;) {
        PassSnapshot pass;
        if (!takeSnapshot(pass))
            return;
        // The placement is in logical pixels, while decoding and rendering count device pixels.
        // This factor converts one to the other.
        const float s = screenDevicePixelRatio;

        // A frame too small for the shown size is decoded again, larger, but never
        // beyond the clip's own frame size (which a decoder never exceeds).
        bool refetch = false;
        if (pass.isVideo) {
            // A view 800 logical pixels wide at ratio 2 would need 1600, but a clip 1280 wide is
            // content with 1280. Without the minimum, a frame already at its full size would be
            // decoded again in every pass.
            const double neededWidth = std::min(pass.view.w * s, double(pass.mediaSize.width()));
            const double neededHeight = std::min(pass.view.h * s, double(pass.mediaSize.height()));
            refetch = pass.decodedFrameSize.width() < neededWidth || pass.decodedFrameSize.height() < neededHeight;
        }
        const bool decode = pass.isVideo && (pass.frameWanted || refetch);
        int nudge = 0;
        float fraction = -1.0f;
        if (decode) {
            std::lock_guard<std::mutex> nudgeLock(fNudgeMutex);
            // The newest request wins and the older ones are dropped by the clear below. At most
            // one of the two lists has entries, because queueFrameRequest empties the other.
            nudge = fPendingNudges.count > 0 ? fPendingNudges.last() : 0;
            fraction = fPendingSeekFractions.count > 0 ? fPendingSeekFractions.last() : -1.0f;
            fPendingNudges.clear();
            fPendingSeekFractions.clear();
        }

        // Held to the end of the pass: the source, the geometry and the visible image
        // change only under it, and closing the medium waits for it.
        fImageMutex.lock();
        if (decode)
            videoStep(pass, refetch, nudge, fraction);
        bool rebuilt = false;
        // A decoded frame replaces the pixels the geometry image was made from, so a decode calls
        // for a rebuild even when the geometry flag is down.
        const bool geometryWanted = pass.geometryDirty || pass.frameWanted || refetch;
        if (geometryWanted && pass.outputSize.width() > 0 && pass.outputSize.height() > 0 && fSourceImage &&
            fSourceImage->buffer)
            rebuilt = rebuildGeometry(pass);
        if (geometryWanted && !rebuilt) {
            // A pass that snapshotted a new medium before its output size was known cannot
            // make the geometry: the request stands for the pass that follows.
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            fGeometryDirty = true;
        }

        RenderRegion region;
        // Cut afresh in every pass, also when the geometry is unchanged: the view may have moved,
        // and the filter run below overwrites fVisibleImage with its result, which must not be
        // filtered a second time.
        const bool visible = cutVisibleRegion(pass.view, pass.cropFilter(), fVisibleImage, region);
        // A new geometry image means new pixels under the same filters: what the cache
        // holds was made from the old ones.
        if (pass.cacheDirty || rebuilt)
            fRenderState->clearCache();
        if (visible) {
            // Made from the whole source rather than the visible cut, and lent to the region for
            // this one run. The pointer is reset after the delete so that showResult gets no
            // dangling one.
            FloatImage* analysis = nullptr;
            if (fSourceImage && anyNeedsAnalysisImage(pass.clones)) {
                analysis = makeAnalysisCopy(*fSourceImage);
                region.analysisImage = analysis;
            }
            // With the filters suspended the unfiltered cut goes on to the display.
            if (!pass.filtersSuspended && !fQuit)
                fRenderState->start(pass.clones, &fVisibleImage, nullptr, 0, &region);
            delete analysis;
            region.analysisImage = nullptr;
            if (fHistogramWindow->fShown)
                fHistogramWindow->fHistogram->computeGraph(&fVisibleImage);
            showResult(pass, region, rebuilt);
        }
        fImageMutex.unlock();

        // Emitted after the image mutex is released, so that receivers can lock the image. Both
        // signals are sent even when nothing was visible.
        emit repaintDisplaySignal();
        emit displayUpdatedSignal();
        if (!endPassOrContinue(pass.divisor))
            return;
    }
}

void TSMediaWidget::videoStep(const PassSnapshot& pass, bool refetch, int nudge, float fraction)
{
    // Called with the image mutex held, so the frame buffer cannot be freed under the decode.
    VideoLoaderSaverTime time = pass.currentTime;
    QSize decoded;
    {
        std::lock_guard<std::mutex> videoLock(fVideoMutex);
        // The medium may have been closed after the snapshot was taken. The frame time and decoded
        // size then stay as they are.
        if (!fVideoLoader || !fSourceImage)
            return;
        VideoLoader& loader = *fVideoLoader;
        // A refetch alone wants the current frame again, larger, so the loader goes back to the
        // current time. When a new frame is wanted as well, that frame is simply read at the
        // larger size.
        if (refetch && !pass.frameWanted) {
            loader.seek(time.value, time.timescale, false, true);
        } else if (fraction >= 0.0f) {
            loader.seekToFraction(fraction, false, true);
        } else if (nudge != 0 && nudge != 1) {
            // The step in the loader's own timescale, whatever the current time's is.
            const int timescale = loader.timescale();
            // With a timescale of 30000 and a frame duration of 1001, a nudge of -2 from tick
            // 10010 seeks to 8008. A nudge of 1 needs no seek, since the read below goes on from
            // where the loader stands. The cast widens the product before it can overflow int.
            const std::int64_t now = rescaleMediaTicks(time.value, time.timescale, timescale);
            loader.seek(now + std::int64_t(nudge) * loader.frameDurationValue(), timescale, true, true);
        }
        if (pass.outputSize.width() > 0) {
            // Device pixels shown per output pixel. An output 4000 wide shown at 1000 logical
            // pixels and ratio 2 gives 0.5, so a frame 3840 wide is asked for at 1920. The factor
            // applies to the whole frame, because the output may be a crop of it.
            const double k = double(screenDevicePixelRatio) * pass.view.w / pass.outputSize.width();
            loader.setMaxFrameSizeNeeded(truncatedInt(loader.width(true) * k + 0.5),
                                         truncatedInt(loader.height(true) * k + 0.5));
        }
        // A failed read leaves the last frame in the buffer, and that is shown.
        loader.readVideoFrame(*fSourceImage, &time);
        // Read back from the buffer, since the frame may have come smaller than the clip's full
        // size. The next pass compares this with what its view needs.
        decoded = QSize(fSourceImage->width, fSourceImage->height);
    }
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fDecodedFrameSize = decoded;
        fCurrentFrameTime = time;
    }
    // Seeks and refetches come with a nudge of 0 and are not reported.
    if (nudge != 0)
        emit frameNudgedSignal(time);
}

bool TSMediaWidget::rebuildGeometry(const PassSnapshot& pass)
{
    const double s = screenDevicePixelRatio;
    // 800 logical pixels at ratio 2 and divisor 4 make a geometry image 400 wide.
    int width = truncatedInt(pass.view.w * s / pass.divisor);
    int height = truncatedInt(pass.view.h * s / pass.divisor);
    // Zoomed in past the output size, more pixels would add no detail, so the image stays at
    // output size and paintEvent enlarges it. Both sides are replaced together, which keeps the
    // proportions.
    if (width > pass.outputSize.width() || height > pass.outputSize.height()) {
        width = pass.outputSize.width();
        height = pass.outputSize.height();
    }
    // A target that is not positive takes the list's own output size.
    applyGeometryFilters(*fSourceImage, fGeometryImage, pass.clones, width, height, true, nullptr);
    // On false renderLoop raises the geometry flag again, so the next pass tries once more.
    return fGeometryImage.buffer != nullptr;
}

// Reads the geometry and source images, so the image mutex must be held. The target is a parameter
// because sampleBeforeFilter cuts into an image of its own and leaves the shown one alone.
bool TSMediaWidget::cutVisibleRegion(const ViewPlacement& view, const ImageModCrop* crop, FloatImage& visible,
                                     RenderRegion& region) const
{
    const FloatImage& geometry = fGeometryImage;
    if (!geometry.buffer || geometry.width < 1 || geometry.height < 1)
        return false;
    int x0, y0, x1, y1;
    visibleRectFor(view.x, view.y, view.w, view.h, view.widgetWidth, view.widgetHeight, geometry.width,
                   geometry.height, x0, y0, x1, y1);
    if (x1 < 0 || y1 < 0 || !visible.resize(x1 - x0 + 1, y1 - y0 + 1, geometry.channels))
        return false;
    geometry.copyRegion(visible, x0, y0);

    region = RenderRegion();
    // Tells the filters where the cut lies in the whole geometry image, so that an effect that
    // depends on position comes out the same however the view is moved.
    region.offsetX = x0;
    region.offsetY = y0;
    region.fullWidth = geometry.width;
    region.fullHeight = geometry.height;
    if (crop && fSourceImage) {
        float m[4];
        crop->cropMarginsForSize(fSourceImage->width, fSourceImage->height, m);
        // The geometry image is the cropped picture: its uncropped size gives the margins.
        const double uncroppedWidth = std::trunc(geometry.width / (1.0 - (double(m[0]) + m[1])));
        // A cropped height of 600 with 0.125 off the top and the bottom gives 600 / 0.75 = 800
        // uncropped, and margins of 100 pixels each. The margins thus count pixels of the geometry
        // image, not of the source.
        const double uncroppedHeight = std::trunc(geometry.height / (1.0 - (double(m[2]) + m[3])));
        marginsInPixels(m, uncroppedWidth, uncroppedHeight, region.cropLeft, region.cropRight, region.cropTop,
                        region.cropBottom);
    }
    region.frameLeft = geometry.marginLeft;
    region.frameRight = geometry.marginRight;
    region.frameTop = geometry.marginTop;
    region.frameBottom = geometry.marginBottom;
    region.scale = geometry.scale;
    return true;
}

void TSMediaWidget::showResult(const PassSnapshot& pass, const RenderRegion& region, bool rebuilt)
{
    // The new picture is made outside the display mutex, so paint never waits for the
    // conversion; only the exchange happens under it.
    QImage next;
    // A rebuilt geometry may have another size and needs a new picture. Otherwise the new cut is
    // drawn over a copy of the shown picture, and what lies outside the view keeps its last
    // pixels.
    if (rebuilt) {
        next = QImage(fGeometryImage.width, fGeometryImage.height, QImage::Format_ARGB32);
        const bool wholeVisible = fVisibleImage.width == fGeometryImage.width &&
                                  fVisibleImage.height == fGeometryImage.height;
        // Fills the surroundings of the cut with unfiltered pixels, so that a pan has something to
        // show until its own render arrives. It is skipped when the cut covers everything and
        // would overwrite it all.
        if (!wholeVisible)
            copyFloatImageToQImage(fGeometryImage, &next, 0, 0, nullptr);
    } else {
        std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
        // QImage shares its pixels until one side writes, so this assignment is quick under the
        // lock and the shown picture is not altered by the conversion that follows.
        next = *fDisplayImage;
    }
    // Null when the display is empty and nothing was rebuilt, or when memory for the new picture
    // was short.
    if (next.isNull())
        return;
    copyFloatImageToQImage(fVisibleImage, &next, region.offsetX, region.offsetY, pass.colour.get());
    std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
    *fDisplayImage = std::move(next);
    // Stored under the same lock as the picture, so paintEvent never pairs a proxy frame with the
    // divisor of a full one.
    fShownDivisor = pass.divisor;
}

// Returns true to keep the worker and its token for another pass. After false the token is gone
// and the widget may be destroyed, so nothing of it may be used.
bool TSMediaWidget::endPassOrContinue(float divisor)
{
    // A proxy picture is to be followed by a full one: the timer requests a render without proxy,
    // which sets the divisor back to 1. The signal is sent while the token is still held, when the
    // widget is sure to exist.
    if (divisor != 1.0f)
        emit startHiResTimerSignal();
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    if (fRenderPending && fMediaLoaded && !fQuit)
        return true;
    fRenderToken.release();
    return false;
}

// ---- Queries ---------------------------------------------------------------------------

FloatImage* TSMediaWidget::lockImage()
{
    // On success the image mutex stays locked, passes wait, and the same thread must call
    // unlockImage. On null nothing stays locked.
    fImageMutex.lock();
    if (!fSourceImage) {
        fImageMutex.unlock();
        return nullptr;
    }
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    // The caller gets a writable image, so the geometry made from it counts as outdated from now
    // on.
    fGeometryDirty = true;
    return fSourceImage;
}

void TSMediaWidget::unlockImage()
{
    // The test makes the call do nothing after a lockImage that returned null.
    if (fImageMutex.heldHere())
        fImageMutex.unlock();
}

// Unlike lockImage, this keeps the lock even when it returns null, so each call needs its
// unlockVideoLoader.
VideoLoader* TSMediaWidget::lockVideoLoader()
{
    fVideoMutex.lock();
    return fVideoLoader;
}

void TSMediaWidget::unlockVideoLoader()
{
    fVideoMutex.unlock();
}

QSize TSMediaWidget::computeOutputSize(bool includeCrop, bool includeBorder, bool includeOutputSize)
{
    // refreshOutputSize and setShowGeometryFilters call this with the state mutex held, setFilters
    // and outputSize without it.
    LockUnlessHeld stateLock(fStateMutex);
    if (fMediaSize.width() < 1 || fMediaSize.height() < 1)
        return QSize(-1, -1);
    // Holds borrowed pointers into fFilters, which stay valid because the state mutex is held to
    // the end of the method.
    GrowArray<ImageMod*> candidates;
    for (ImageMod* filter : fFilters) {
        if ((!includeCrop && hasTag(filter, kTagCrop)) || (!includeBorder && hasTag(filter, kTagBorder)) ||
            (!includeOutputSize && hasTag(filter, kTagOutputSize)))
            continue;
        candidates.append(filter);
    }
    int width = 0;
    int height = 0;
    computeOutputGeometry(&width, &height, nullptr, nullptr, fMediaSize.width(), fMediaSize.height(), candidates, 0,
                          0);
    return QSize(width, height);
}

// The stored size, which follows the fIncludeGeometry setting. outputSize computes one afresh for
// any choice of the three kinds of filter.
QSize TSMediaWidget::outputPixelSize()
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    return fOutputSize;
}

QSize TSMediaWidget::outputSize(bool includeCrop, bool includeBorder, bool includeOutputSize)
{
    return computeOutputSize(includeCrop, includeBorder, includeOutputSize);
}

void TSMediaWidget::refreshOutputSize(bool include)
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    fOutputSize = computeOutputSize(include, include, include);
}

int TSMediaWidget::bitDepth()
{
    if (!hasMedia())
        return 0;
    {
        std::lock_guard<std::mutex> videoLock(fVideoMutex);
        if (fVideoLoader)
            return fVideoLoader->bitDepth();
    }
    // The video mutex was released first. Elsewhere it is taken after the image mutex, and the
    // opposite order here could deadlock with the worker.
    std::lock_guard<TrackedMutex> imageLock(fImageMutex);
    return fMediaInfo.fBitDepth;
}

// Gives the loader's orientation, or 1 when no clip is open.
int TSMediaWidget::videoLoaderMode()
{
    std::lock_guard<std::mutex> videoLock(fVideoMutex);
    return fVideoLoader ? fVideoLoader->orientation() : 1;
}

// Applies just the crop and output-size filters, without a border, fitted to the given maximum
// size. It returns true when dest was drawn anew, and false when dest was null or still up to
// date.
bool TSMediaWidget::renderGeometryPreview(FloatImage* dest, int maxWidth, int maxHeight)
{
    if (!dest)
        return false;
    std::lock_guard<TrackedMutex> imageLock(fImageMutex);
    const FloatImage& source = fSourceImage ? *fSourceImage : fDefaultImage;
    GrowArray<ImageMod*> list;
    bool dirty;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        dirty = fGeometryPreviewDirty;
        for (const ImageMod* filter : fFilters)
            if (hasTag(filter, kTagCrop) || hasTag(filter, kTagOutputSize))
                list.append(copyOf(*filter));
    }
    int width = 0;
    int height = 0;
    computeOutputGeometry(&width, &height, nullptr, nullptr, source.width, source.height, list, maxWidth, maxHeight);
    bool rendered = false;
    // dest keeps its pixels between calls. It is redrawn when the flag is up, or when its size
    // differs from the one the filters now give, as on the first call with an empty image.
    if (dirty || dest->width != width || dest->height != height) {
        applyGeometryFilters(source, *dest, list, maxWidth, maxHeight, false, nullptr);
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fGeometryPreviewDirty = false;
        rendered = true;
    }
    for (ImageMod* filter : list)
        delete filter;
    return rendered;
}

void TSMediaWidget::setShowGeometryFilters(bool show)
{
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        if (show == fIncludeGeometry)
            return;
        fIncludeGeometry = show;
        fGeometryDirty = true;
        if (fSourceImage)
            fOutputSize = computeOutputSize(show, show, show);
    }
    updateLayout();
    requestRender(false, false);
}

// The negative position marks the request as a step rather than a seek.
void TSMediaWidget::nudgeFrames(int frames)
{
    queueFrameRequest(frames, -1.0f);
}

void TSMediaWidget::seekToFraction(float position)
{
    queueFrameRequest(0, position);
}

void TSMediaWidget::queueFrameRequest(int frames, float position)
{
    // Without a clip there is no frame to fetch, and a photo needs no render for it.
    if (!fVideoLoader)
        return;
    {
        // A nudge drops the queued seeks and a seek the queued nudges.
        std::lock_guard<std::mutex> nudgeLock(fNudgeMutex);
        if (position >= 0.0f) {
            fPendingNudges.clear();
            fPendingSeekFractions.append(position);
        } else {
            fPendingSeekFractions.clear();
            fPendingNudges.append(frames);
        }
    }
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fGeometryPreviewDirty = true;
        fFrameWanted = true;
        // The cached filter results belong to the frame being left.
        fCacheDirty = true;
    }
    requestRender(false, false);
}

// The value is taken into the snapshot, so it works from the next pass on. No render is requested
// here.
void TSMediaWidget::setFiltersSuspended(bool suspended)
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    fFiltersSuspended = suspended;
}

// Turns the painting alone. paintEvent applies the angle to the finished picture, so no render is
// needed.
void TSMediaWidget::setDisplayRotation(float degrees)
{
    fDisplayRotation = degrees;
    update();
}

void TSMediaWidget::invalidateGeometryPreview()
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    fGeometryPreviewDirty = true;
}

// Makes the next pass clear the filter cache, without asking for that pass.
void TSMediaWidget::markCacheDirty()
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    fCacheDirty = true;
}

bool TSMediaWidget::hasMedia()
{
    LockUnlessHeld stateLock(fStateMutex);
    return fMediaLoaded;
}

bool TSMediaWidget::hasVideo()
{
    LockUnlessHeld stateLock(fStateMutex);
    return fHasVideo;
}

QSize TSMediaWidget::mediaSize()
{
    LockUnlessHeld stateLock(fStateMutex);
    return fMediaSize;
}

MediaInfo TSMediaWidget::mediaInfo()
{
    LockUnlessHeld imageLock(fImageMutex);
    return fMediaInfo;
}

QImage TSMediaWidget::displayImage()
{
    std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
    // A deep copy, so the caller can keep or change the picture while the worker goes on.
    return fDisplayImage->copy();
}

float TSMediaWidget::shownDivisor()
{
    std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
    return fShownDivisor;
}

// The divisor of the latest request. It can be ahead of shownDivisor, which belongs to the picture
// now on display.
float TSMediaWidget::previewDivisor()
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    return fPreviewDivisor;
}

VideoLoaderSaverTime TSMediaWidget::currentFrameTime()
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    return fCurrentFrameTime;
}

VideoLoaderSaverTime TSMediaWidget::videoDuration()
{
    std::lock_guard<TrackedMutex> stateLock(fStateMutex);
    return fDuration;
}

bool TSMediaWidget::isRendering()
{
    if (!fRenderToken.try_acquire())
        return true;
    fRenderToken.release();
    return false;
}

// ---- Slots -----------------------------------------------------------------------------

void TSMediaWidget::updateDisplayTimerFired()
{
    requestRender(false, false);
}

void TSMediaWidget::hiResRefreshTimerFired()
{
    requestRender(false, false);
}

void TSMediaWidget::repaintDisplaySlot()
{
    update();
}

void TSMediaWidget::histogramWindowResized(TSSubWindow*)
{
    fUpdateDisplayTimer->start(fUpdateInterval);
}

void TSMediaWidget::startUpdateTimer()
{
    fUpdateDisplayTimer->start(fUpdateInterval);
}

// ---- View geometry ---------------------------------------------------------------------

void TSMediaWidget::updateLayout()
{
    {
        // Held while the whole rectangle is worked out, so that neither paintEvent nor
        // takeSnapshot sees a new position with an old size.
        std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
        QSize output;
        bool loaded;
        {
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            output = fOutputSize;
            loaded = fMediaLoaded;
        }
        const float s = screenDevicePixelRatio;
        // The layout counts logical pixels: an output 3000 wide at ratio 2 takes up 1500 at zoom
        // 1.
        const int ow = static_cast<int>(std::lround(output.width() / s));
        const int oh = static_cast<int>(std::lround(output.height() / s));
        const int ww = width();
        const int wh = height();
        fWidgetSize = QSize(ww, wh);
        // Nothing to place, or no room to place it: an empty rectangle, the zoom kept.
        if (!loaded || ow < 1 || oh < 1 || ww < kFitMargin || wh < kFitMargin) {
            fImageRectX = fImageRectY = fImageRectW = fImageRectH = 0.0;
        } else {
            // The fit leaves at least 10 pixels on each side and never enlarges.
            float f = 1.0f;
            int fw = ow;
            int fh = oh;
            // An output of 2000 x 1600 in a widget of 1020 x 420 first gets f = 1000 / 2000 = 0.5
            // and 1000 x 800. That is too high, so f becomes 400 / 1600 = 0.25 and the fit 500 x
            // 400.
            if (ow + kFitMargin > ww) {
                f = static_cast<float>(ww - kFitMargin) / static_cast<float>(ow);
                fw = static_cast<int>(static_cast<float>(ow) * f);
                fh = static_cast<int>(static_cast<float>(oh) * f);
            }
            // Starts again from ow and oh rather than shrinking fw and fh. This branch is reached
            // only when the height needs the smaller factor, so the width still fits afterwards.
            if (fh + kFitMargin > wh) {
                f = static_cast<float>(wh - kFitMargin) / static_cast<float>(oh);
                fw = static_cast<int>(static_cast<float>(ow) * f);
                fh = static_cast<int>(static_cast<float>(oh) * f);
            }
            int dw = fw;
            int dh = fh;
            if (fFitMode)
                fZoom = f;
            else {
                // Outside fit mode the size follows fZoom, which fit mode keeps equal to its
                // factor. Zooming or dragging therefore begins from the size on show.
                dw = static_cast<int>(static_cast<float>(ow) * fZoom);
                dh = static_cast<int>(static_cast<float>(oh) * fZoom);
            }
            const double cx = (ww - dw) * 0.5;
            const double cy = (wh - dh) * 0.5;
            double x = cx;
            double y = cy;
            if (!fFitMode) {
                // The anchor comes under the focus point ...
                x = std::trunc(ww * fFocusX) - std::trunc(fImageAnchorX * dw + cx) + cx;
                // With wh = 600, focus 0.5, dh = 1200 and anchor 0.25, cy is -300 and y is 300 - 0
                // - 300 = 0. The anchor, 300 pixels down the image, then lies at 300, on the focus
                // point.
                y = std::trunc(wh * fFocusY) - std::trunc(fImageAnchorY * dh + cy) + cy;
                // ... and the image always covers a third of the widget.
                const int tx = ww / 3;
                const int ty = wh / 3;
                // In a widget 900 wide x stays between 300 - dw and 600, so a drag cannot push the
                // image out of reach.
                if (x > ww - tx)
                    x = ww - tx;
                else if (x + dw < tx)
                    x = tx - dw;
                if (y > wh - ty)
                    y = wh - ty;
                else if (y + dh < ty)
                    y = ty - dh;
            }
            fImageRectX = x;
            fImageRectY = y;
            fImageRectW = dw;
            fImageRectH = dh;
        }
    }
    // Emitted after the display mutex is released, so a receiver can ask for the display image or
    // its divisor.
    emit imageRepositionedSignal();
}

// Zoom 1 shows one output pixel per device pixel, and zero or less goes back to fit mode. The
// widget point (x, y) stays over the same spot of the image; a negative coordinate is taken from
// the cursor.
void TSMediaWidget::setZoom(float zoom, float x, float y)
{
    QSize output;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        output = fOutputSize;
    }
    const int ww = width();
    const int wh = height();
    if (output.width() < 1 || output.height() < 1 || ww < 1 || wh < 1) {
        // No output to zoom: the zoom stays as it is.
        updateLayout();
        update();
        return;
    }
    const float s = screenDevicePixelRatio;
    const float ow = static_cast<float>(output.width());
    const float oh = static_cast<float>(output.height());
    // The fit without the margin. It sets the lower limit for the zoom, while in fit mode
    // updateLayout replaces it with the factor that leaves the margin.
    const float wholeFit = std::min(static_cast<float>(wh) / (oh / s), static_cast<float>(ww) / (ow / s));
    if (x < 0.0f || y < 0.0f) {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        if (x < 0.0f)
            x = static_cast<float>(cursor.x());
        if (y < 0.0f)
            y = static_cast<float>(cursor.y());
    }
    const float before = fZoom;
    fFitMode = false;
    fZoom = zoom;
    if (zoom <= 0.0f) {
        fFitMode = true;
        fZoom = wholeFit;
    } else if (zoom < wholeFit * 0.1f) {
        // If an image 4000 pixels wide fits a widget 1000 wide at 0.25, the smallest zoom is 0.025
        // and the image stays 100 pixels wide.
        fZoom = wholeFit * 0.1f;
    }
    // Past this the shown size would leave the range of exact positions.
    const float largest = kLargestShownSide / (std::max(ow, oh) / s);
    // At ratio 1 an output whose longest side is 4096 is held at a zoom of 16777216 / 4096 = 4096.
    if (fZoom > largest)
        fZoom = largest;

    const double focusX = double(x) / ww;
    const double focusY = double(y) / wh;
    // While the cursor rests, as in a run of wheel steps, the anchor of the first step is kept.
    // Taking it anew from the truncated rectangle each time would let the point under the cursor
    // drift.
    if (!nearlyEqual(focusX, fFocusX) || !nearlyEqual(focusY, fFocusY)) {
        fFocusX = focusX;
        fFocusY = focusY;
        if (fImageRectW > 0.0 && fImageRectH > 0.0) {
            fImageAnchorX = (x - fImageRectX) / fImageRectW;
            fImageAnchorY = (y - fImageRectY) / fImageRectH;
        }
    }
    if (fZoom != before) {
        {
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            fGeometryDirty = true;
            fCacheDirty = true;
        }
        // Until the timer fires and its render arrives, paintEvent scales the last picture into
        // the new rectangle.
        startUpdateTimer();
    }
    updateLayout();
    update();
}

// The worker does not use this one: takeSnapshot reads the same fields under the display mutex.
TSMediaWidget::ViewPlacement TSMediaWidget::currentPlacement() const
{
    ViewPlacement view;
    view.x = fImageRectX;
    view.y = fImageRectY;
    view.w = fImageRectW;
    view.h = fImageRectH;
    view.widgetWidth = fWidgetSize.width();
    view.widgetHeight = fWidgetSize.height();
    return view;
}

// Gives inclusive corners in pixels of the geometry image, which is smaller than the output when
// the view is zoomed out or a proxy is rendered.
void TSMediaWidget::visibleRect(int& x0, int& y0, int& x1, int& y1)
{
    LockUnlessHeld imageLock(fImageMutex);
    const ViewPlacement view = currentPlacement();
    visibleRectFor(view.x, view.y, view.w, view.h, view.widgetWidth, view.widgetHeight, fGeometryImage.width,
                   fGeometryImage.height, x0, y0, x1, y1);
}

void TSMediaWidget::cropMarginsInPixels(int& left, int& right, int& top, int& bottom)
{
    // Set first, so that a list without a crop, or a widget without a medium, yields zero margins.
    left = right = top = bottom = 0;
    LockUnlessHeld imageLock(fImageMutex);
    LockUnlessHeld stateLock(fStateMutex);
    const ImageModCrop* crop = cropFilterOf(fFilters);
    if (!crop || !fSourceImage)
        return;
    float m[4];
    crop->cropMarginsForSize(fSourceImage->width, fSourceImage->height, m);
    marginsInPixels(m, fSourceImage->width, fSourceImage->height, left, right, top, bottom);
}

// ix and iy count source pixels from the corner of the uncropped picture.
bool TSMediaWidget::imageToWidget(float ix, float iy, float& wx, float& wy)
{
    LockUnlessHeld imageLock(fImageMutex);
    LockUnlessHeld stateLock(fStateMutex);
    if (!fSourceImage)
        return false;
    int l, r, t, b;
    cropMarginsInPixels(l, r, t, b);
    const double shownWidth = fSourceImage->width - (l + r);
    const double shownHeight = fSourceImage->height - (t + b);
    if (shownWidth <= 0.0 || shownHeight <= 0.0)
        return false;
    // With a source 1000 wide, 100 cropped on each side and an image rectangle 400 wide at 50, ix
    // = 500 lands at 400 / 800 * 400 + 50 = 250.
    wx = static_cast<float>((ix - l) / shownWidth * fImageRectW + fImageRectX);
    wy = static_cast<float>((iy - t) / shownHeight * fImageRectH + fImageRectY);
    // wx and wy are set even when the point falls outside the widget; false then means that it is
    // not in view.
    return wx >= 0.0f && wx < width() && wy >= 0.0f && wy < height();
}

bool TSMediaWidget::widgetToImage(float wx, float wy, float& ix, float& iy)
{
    LockUnlessHeld imageLock(fImageMutex);
    LockUnlessHeld stateLock(fStateMutex);
    if (!fSourceImage || fImageRectW <= 0.0 || fImageRectH <= 0.0)
        return false;
    const double u = (wx - fImageRectX) / fImageRectW;
    const double v = (wy - fImageRectY) / fImageRectH;
    // The size after the crop but without border or resizing, so u and v scale to source pixels: u
    // = 0.5 of 800 plus a left margin of 100 gives 500.
    const QSize cropped = computeOutputSize(true, false, false);
    int l, r, t, b;
    cropMarginsInPixels(l, r, t, b);
    ix = static_cast<float>(u * cropped.width() + l);
    iy = static_cast<float>(v * cropped.height() + t);
    // The right and bottom edges are excluded, since u = 1 would name the column after the last.
    return u >= 0.0 && u < 1.0 && v >= 0.0 && v < 1.0;
}

PixelSample TSMediaWidget::pixelAtWidgetPos(int x, int y)
{
    std::lock_guard<TrackedMutex> imageLock(fImageMutex);
    if (!fSourceImage || fImageRectW <= 0.0 || fImageRectH <= 0.0)
        return PixelSample();
    // The image mutex stays held across this call, so the visible image cannot be replaced while
    // it is read.
    return pixelAtImagePos(static_cast<float>((x - fImageRectX) / fImageRectW),
                           static_cast<float>((y - fImageRectY) / fImageRectH));
}

PixelSample TSMediaWidget::pixelAtImagePos(float u, float v)
{
    PixelSample sample;
    // Written as a negated range test so that NaN, which fails every comparison, is turned away
    // too.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
        return sample;
    int x0, y0, x1, y1;
    visibleRect(x0, y0, x1, y1);
    // fVisibleImage holds the cut alone, so its first column is taken off: u = 0.5 in a geometry
    // 1000 wide whose cut starts at 200 is column 300.
    const int px = static_cast<int>(fGeometryImage.width * u - x0);
    const int py = static_cast<int>(fGeometryImage.height * v - y0);
    if (!fVisibleImage.buffer || px < 0 || px >= fVisibleImage.width || py < 0 || py >= fVisibleImage.height ||
        fVisibleImage.channels < 3)
        return sample;
    QSize output;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        output = fOutputSize;
    }
    const float* p = fVisibleImage.row(py) + static_cast<std::size_t>(px) * fVisibleImage.channels;
    sample.valid = true;
    // The position is reported in output pixels, whatever size the geometry image was rendered at.
    sample.x = static_cast<int>(output.width() * u);
    sample.y = static_cast<int>(output.height() * v);
    sample.r = p[0];
    sample.g = p[1];
    sample.b = p[2];
    // A picture without an alpha channel reports full opacity.
    sample.a = fVisibleImage.channels == 4 ? p[3] : 255.0f;
    return sample;
}

// Runs the given filters on a fresh cut of the geometry, which yields the value that a filter
// placed after them would receive. The visible image is not touched, and the filters still belong
// to the caller.
PixelSample TSMediaWidget::sampleBeforeFilter(int x, int y, GrowArray<ImageMod*> filters)
{
    PixelSample sample;
    std::lock_guard<TrackedMutex> imageLock(fImageMutex);
    if (!fSourceImage || fImageRectW <= 0.0 || fImageRectH <= 0.0)
        return sample;
    FloatImage part(0, 0, 3);
    RenderRegion region;
    std::unique_ptr<ImageMod> crop;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        if (const ImageModCrop* filter = cropFilterOf(fFilters))
            crop.reset(copyOf(*filter));
    }
    const ViewPlacement view = currentPlacement();
    FloatImage cut;
    if (!cutVisibleRegion(view, dynamic_cast<const ImageModCrop*>(crop.get()), cut, region) ||
        !part.resize(cut.width, cut.height, 3))
        return sample;
    cut.copyRegion(part, 0, 0);
    const double u = (x - fImageRectX) / fImageRectW;
    const double v = (y - fImageRectY) / fImageRectH;
    // A point far outside the image is possible here, because u and v are checked after the filter
    // run.
    const int px = truncatedInt(fGeometryImage.width * u - region.offsetX);
    const int py = truncatedInt(fGeometryImage.height * v - region.offsetY);
    if (filters.count > 0) {
        // A state of its own, so that this short list does not mix with the cache the worker keeps
        // for the whole list.
        ProcessedImageState state(false, 256);
        state.start(filters, &part, nullptr, 0, &region);
    }
    if (u >= 0.0 && u < 1.0 && v >= 0.0 && v < 1.0 && px >= 0 && px < part.width && py >= 0 && py < part.height) {
        QSize output;
        {
            std::lock_guard<TrackedMutex> stateLock(fStateMutex);
            output = fOutputSize;
        }
        const float* p = part.row(py) + static_cast<std::size_t>(px) * 3;
        sample.valid = true;
        sample.x = truncatedInt(output.width() * u);
        sample.y = truncatedInt(output.height() * v);
        sample.r = p[0];
        sample.g = p[1];
        sample.b = p[2];
    }
    return sample;
}

// ---- Input and painting ----------------------------------------------------------------

void TSMediaWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (fImageRectW > 0.0 && fImageRectH > 0.0) {
        // Remembers which spot of the image was pressed, as a fraction of its size. Later moves
        // change the focus point alone, and updateLayout brings this spot under it: that is the
        // drag.
        fImageAnchorX = (event->pos().x() - fImageRectX) / fImageRectW;
        fImageAnchorY = (event->pos().y() - fImageRectY) / fImageRectH;
    }
    emit emptyClickSignal();
}

void TSMediaWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton || width() < 1 || height() < 1)
        return;
    // Dragging leaves fit mode but keeps its factor as the zoom, so the image does not change size
    // at the first move.
    fFitMode = false;
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        // The cut moves, so cached results no longer match it. The geometry image still holds the
        // whole picture at the right size and is not marked.
        fCacheDirty = true;
    }
    fFocusX = double(event->pos().x()) / width();
    fFocusY = double(event->pos().y()) / height();
    updateLayout();
    update();
    startUpdateTimer();
}

void TSMediaWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    // Below zoom 1 a double click goes to 1 around the clicked point, and otherwise back to the
    // fit. A small picture whose fit is already 1 takes the second way.
    if (fZoom < 1.0f)
        setZoom(1.0f, static_cast<float>(event->pos().x()), static_cast<float>(event->pos().y()));
    else
        setZoom(0.0f, -1.0f, -1.0f);
}

void TSMediaWidget::wheelEvent(QWheelEvent* event)
{
    QWidget::wheelEvent(event);
    // Touchpads may report exact pixels, which are preferred; an ordinary wheel leaves that value
    // at 0 and gives an angle.
    const int delta = event->pixelDelta().y() != 0 ? event->pixelDelta().y() : event->angleDelta().y();
    // A notch of 120 enlarges by 1.084. Multiplying makes each step the same proportion at any
    // zoom.
    const float zoom = (1.0f + 0.0007f * static_cast<float>(delta)) * fZoom;
    // A purely sideways scroll has a vertical delta of 0 and must not end fit mode.
    if (zoom == fZoom)
        return;
    fFitMode = false;
    const QPointF at = event->position();
    setZoom(zoom, static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void TSMediaWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fCacheDirty = true;
    }
    updateLayout();
    // In fit mode the new widget size brings a new zoom, and so a geometry image of another size.
    // At a fixed zoom just the visible cut changes.
    if (fFitMode) {
        std::lock_guard<TrackedMutex> stateLock(fStateMutex);
        fGeometryDirty = true;
    }
    startUpdateTimer();
}

void TSMediaWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasMedia())
        return;
    std::lock_guard<TrackedMutex> displayLock(fDisplayMutex);
    // Covers a medium that is open but has no finished pass yet, and a widget too small to place
    // the image in.
    if (fDisplayImage->width() < 1 || fDisplayImage->height() < 1 || fImageRectW <= 0.0 || fImageRectH <= 0.0)
        return;
    QPainter painter(this);
    const QRectF target(fImageRectX, fImageRectY, fImageRectW, fImageRectH);
    if (fDisplayRotation != 0.0f) {
        const QPointF centre = target.center();
        const qreal fill = rotationFillScale(static_cast<float>(target.width()), static_cast<float>(target.height()),
                                             fDisplayRotation);
        QTransform turn;
        // Qt applies these steps to a point in reverse order: the centre moves to the origin, then
        // come the scaling and the turn, then the move back. The picture thus turns around its own
        // middle.
        turn.translate(centre.x(), centre.y());
        turn.rotate(fDisplayRotation);
        turn.scale(fill, fill);
        turn.translate(-centre.x(), -centre.y());
        painter.setTransform(turn);
    }
    // Smoothed whenever the picture is not drawn pixel for pixel: proxy frames, and the
    // last frame scaled into a new zoom or turned until its sharp render arrives.
    const qreal ratio = devicePixelRatioF();
    // Less than one device pixel of difference counts as unscaled, because the rectangle and the
    // geometry image round their sizes separately. A target of 500 at ratio 2 matches a picture
    // 1000 wide and stays unsmoothed.
    const bool scaled = std::fabs(target.width() * ratio - fDisplayImage->width()) >= 1.0 ||
                        std::fabs(target.height() * ratio - fDisplayImage->height()) >= 1.0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          fShownDivisor != 1.0f || scaled || fDisplayRotation != 0.0f);
    painter.drawImage(target, *fDisplayImage);
}
