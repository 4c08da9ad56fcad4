/*
 * Fills a scrollable grid of captioned thumbnails from a detached worker thread. The GUI thread
 * places the grid and publishes the thumbnail positions and the scroll offset as a snapshot; the
 * worker copies it at the start of each round, renders what lies near the view and posts the
 * pictures back. Showing the widget starts a worker, while hiding it, setFolder and the destructor
 * wait until none is left. The filters, paths, cache pointer and engine therefore have no lock of
 * their own: setFolder replaces them only after stopWorker, with the worker lock held.
 */
#include "tspreviewchoosernew.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/outputgeometry.h"
#include "hoverpreviews.h"
#include "screendevicepixelratio.h"
#include "thumbnailcache.h"
#include "tspreviewchooser.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "utilities/files.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/qtimageconverters.h"
#include "utilities/sampleconvert.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr int kMargin = 30;
constexpr int kColumnGap = 24;
constexpr int kRowGap = 22;
constexpr int kCaptionGap = 7;
constexpr int kRestartDelay = 100; // ms after the last wheel event
constexpr int kRoundPauseSteps = 10; // of 10 ms: the pause between rounds

constexpr const char* kBackdropSheet = "background: none;"
                                       "border-image: none;"
                                       "border: 0 0 0 0;"
                                       "background-color: #000000;";
constexpr const char* kThumbSheet = "color:#ffffff;"
                                    "background-color: #000000;";
constexpr const char* kCaptionSheet = "border-image: none;"
                                      "border: 0 0 0 0;"
                                      "background:none;"
                                      "font-weight: normal;"
                                      "font-size: 14px;"
                                      "color: rgba(255, 255, 255, 75%);";

} // namespace

TSPreviewChooserNew::ChooserThumb::ChooserThumb(QWidget* parent, const QString& fileName, int width, int height,
                                                float pixelRatio)
    : QLabel(parent), ratio(pixelRatio), boxWidth(width), boxHeight(height), caption(new QLabel(this)),
      name(fileName), imageWidth(width), imageHeight(height)
{
    setStyleSheet(kThumbSheet);
    caption->setStyleSheet(kCaptionSheet);
    caption->setAlignment(Qt::AlignCenter);
    caption->setText(name);
    caption->adjustSize();
    // The size is fixed before layoutCaption runs, because that takes the caption's width from it.
    setFixedSize(boxWidth, boxHeight + caption->height() + kCaptionGap);
    layoutCaption();
}

void TSPreviewChooserNew::ChooserThumb::layoutCaption()
{
    caption->setText(name);
    caption->adjustSize();
    // The caption follows the picture's lower edge, not the box: a picture 200 high at offset 50
    // puts it at 257, while a thumbnail not yet rendered in a 300 box has it at 307.
    caption->move(0, imageHeight + yOffset + kCaptionGap);
    caption->setFixedWidth(width());
    // The full name stays in name, so each layout elides from the original text and not from an
    // already shortened one.
    caption->setText(caption->fontMetrics().elidedText(name, Qt::ElideRight, width()));
}

void TSPreviewChooserNew::ChooserThumb::setPicture(const QImage& image, int w, int h, int x, int y)
{
    // A release frees the pixmap but keeps the last size and offsets, so the caption does not jump
    // when the thumbnail is scrolled away and back.
    if (image.isNull()) {
        picture = QPixmap();
        rendered = false;
    } else {
        // The conversion happens here because QPixmap belongs to the GUI thread; the worker only
        // deals in QImage.
        picture = QPixmap::fromImage(image);
        imageWidth = w;
        imageHeight = h;
        xOffset = x;
        yOffset = y;
        rendered = true;
        layoutCaption();
    }
    update();
}

void TSPreviewChooserNew::ChooserThumb::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!rendered || picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QRect(xOffset, yOffset, imageWidth, imageHeight), picture);
}

TSPreviewChooserNew::TSPreviewChooserNew(QWidget* parent)
    : QWidget(parent),
      background(new QLabel(this)),
      content(new QWidget(background)),
      scroller(new TSScroller(background)),
      closeButton(new TSPushButton(this)),
      engine(new ProcessedImageState(false, 256))
{
    setFocusPolicy(Qt::StrongFocus);
    background->setStyleSheet(kBackdropSheet);
    connect(scroller, &TSScroller::scrolled, this, &TSPreviewChooserNew::scrollerScrolled);
    scroller->hide();
    closeButton->setPixmaps(new QPixmap(":/img/mini_icon_close.png"), nullptr, true, false);
    closeButton->setFixedSize(18, 18);
    closeButton->move(7, 7);
    connect(closeButton, &QPushButton::released, this, &TSPreviewChooserNew::closeStrip);
    restartTimer.setSingleShot(true);
    connect(&restartTimer, &QTimer::timeout, this, [this] { restartRequest.store(true); });
    hide();
}

TSPreviewChooserNew::~TSPreviewChooserNew()
{
    stopWorker();
    delete engine;
    for (ImageMod* filter : filters)
        delete filter;
}

void TSPreviewChooserNew::setFolder(ThumbnailCache* newCache, const GrowArray<ImageMod*>& newFilters)
{
    // The worker must have ended before the lists below change, since it reads paths, filters and
    // cache without a further lock.
    stopWorker();
    {
        const std::lock_guard<std::mutex> worker(workerLock);
        for (ChooserThumb* thumb : thumbnails)
            thumb->deleteLater();
        thumbnails.clear();
        for (ImageMod* filter : filters)
            delete filter;
        filters.clear();

        cache = newCache;
        for (ImageMod* filter : newFilters) {
            // The worker renders with these copies, so the caller may change or delete its own
            // filters meanwhile.
            ImageMod* copy = filter->clone();
            copy->copySettingsFrom(*filter);
            filters.append(copy);
        }
        // paths and thumbnails share their index: renderThumb and mousePressEvent look up paths[i]
        // for thumbnail i. Without a cache both stay empty.
        paths = cache ? cache->entries() : std::vector<TSString>();
        const float ratio = screenDevicePixelRatio;
        for (const TSString& path : paths) {
            auto* thumb = new ChooserThumb(content, fileCaption(path), boxWidth, boxHeight, ratio);
            thumb->show();
            thumbnails.push_back(thumb);
        }
        fWorkerMarks.assign(thumbnails.size(), false);
        // Hand-overs still queued for the previous thumbnails are dropped by this.
        ++fGeneration;
        layoutThumbs();
    }
    // A hidden strip needs no worker yet; showEvent starts one.
    if (isVisible())
        startWorker();
}

// Places the boxes row by row from the left margin, then shifts the whole grid to the centre. With
// a width of 1000 and boxes of 300 the columns start at 30 and 354; a third at 678 would end at
// 978, past 970, so the row wraps. rightmost is then 653 and the shift 158, which leaves 188 free
// on both sides.
void TSPreviewChooserNew::layoutThumbs()
{
    const int W = width();
    const int H = height();
    background->setGeometry(0, 0, W, H);
    int x = kMargin;
    int y = kMargin;
    int rightmost = 0;
    for (ChooserThumb* thumb : thumbnails) {
        const int tw = thumb->width();
        const int th = thumb->height();
        thumb->move(x, y);
        rightmost = std::max(rightmost, x + tw - 1);
        x += tw + kColumnGap;
        // Tested after a box is placed, so even a window narrower than one box gets one per row.
        if (x + tw > W - kMargin) {
            x = kMargin;
            y += th + kRowGap;
        }
    }
    const int contentHeight = thumbnails.empty() ? kMargin : thumbnails.back()->y() + thumbnails.back()->height() + 29;
    const int shift = static_cast<int>(static_cast<float>(W - rightmost + kMargin) * 0.5f - kMargin);
    for (ChooserThumb* thumb : thumbnails)
        thumb->move(thumb->x() + shift, thumb->y());
    content->resize(W, contentHeight);
    placeOverlayScroller(scroller, content, W, H, contentHeight);
    closeButton->raise();
    // Comes last because placeOverlayScroller may have moved the content, and the snapshot has to
    // carry that offset.
    updateSnapshot();
}

void TSPreviewChooserNew::updateSnapshot()
{
    ViewSnapshot view;
    view.thumbs.reserve(thumbnails.size());
    for (ChooserThumb* thumb : thumbnails)
        view.thumbs.push_back({thumb->y(), thumb->height()});
    view.contentY = content->y();
    view.viewHeight = height();
    // The snapshot is built before the lock is taken, so the worker can be held up only for the
    // move.
    const std::lock_guard<std::mutex> lock(fViewLock);
    fView = std::move(view);
}

void TSPreviewChooserNew::scrollerScrolled(float position)
{
    content->move(content->x(), -saturateToInt(position));
    updateSnapshot();
}

int TSPreviewChooserNew::workerCount()
{
    const std::lock_guard<std::mutex> lock(fCountLock);
    return fWorkerCount;
}

void TSPreviewChooserNew::startWorker()
{
    {
        const std::lock_guard<std::mutex> lock(fCountLock);
        ++fWorkerCount;
    }
    const float ratio = screenDevicePixelRatio;
    std::thread([this, ratio] {
        // renderLoop gives up the worker lock on return, before the count drops, so setFolder
        // finds it free after stopWorker.
        renderLoop(ratio);
        // Notified under the lock: once it is released the strip may be gone.
        const std::lock_guard<std::mutex> lock(fCountLock);
        --fWorkerCount;
        fWorkersDone.notify_all();
    }).detach();
}

void TSPreviewChooserNew::stopWorker()
{
    // Waiting on the count rather than on the worker lock also covers a worker that was
    // started but has not taken the lock yet.
    stopRequest.store(true);
    {
        std::unique_lock<std::mutex> lock(fCountLock);
        fWorkersDone.wait(lock, [this] { return fWorkerCount == 0; });
    }
    // Cleared only once the count is zero; earlier, a worker that had not yet looked at the
    // request would miss it and keep running.
    stopRequest.store(false);
}

// Repeats rounds until a stop is requested. Each round works from one copy of the snapshot, so a
// scroll during it takes effect in the next round, or sooner through a restart request.
void TSPreviewChooserNew::renderLoop(float ratio)
{
    const std::lock_guard<std::mutex> worker(workerLock);
    const int generation = fGeneration;
    while (!stopRequest.load()) {
        ViewSnapshot view;
        {
            const std::lock_guard<std::mutex> lock(fViewLock);
            view = fView;
        }
        const int V = view.viewHeight;
        const std::size_t n = std::min(view.thumbs.size(), fWorkerMarks.size());
        bool interrupted = false;
        // The first pass takes what is in view, the second widens the range by one view height
        // each way. With a view of 800, a thumbnail at 900 waits for the second pass; one 330 high
        // at -1200 ends at -870, beyond -800, and is released.
        for (int pass = 0; pass < 2 && !interrupted; ++pass) {
            const int reach = pass == 0 ? 0 : V;
            for (std::size_t i = 0; i < n; ++i) {
                const int t = view.thumbs[i].top + view.contentY;
                const bool wanted = t + view.thumbs[i].height > -reach && t < V + reach;
                if (wanted && !fWorkerMarks[i]) {
                    // A failed thumbnail keeps its mark unset, so it is tried again whenever it is
                    // wanted.
                    if (renderThumb(i, ratio, generation))
                        fWorkerMarks[i] = true;
                } else if (pass == 1 && !wanted && fWorkerMarks[i]) {
                    // Only the second pass releases, because the first would also drop the
                    // neighbours that the second wants to keep.
                    handOver(i, generation, QImage(), 0, 0, 0, 0);
                    fWorkerMarks[i] = false;
                }
                // A stop ends the round too: hiding waits for the worker.
                if (restartRequest.load() || stopRequest.load()) {
                    interrupted = true;
                    break;
                }
            }
        }
        // A request dropped here costs nothing, as the next round copies the latest snapshot
        // anyway. One made during the pause cuts the pause short.
        restartRequest.store(false);
        for (int step = 0; step < kRoundPauseSteps && !stopRequest.load() && !restartRequest.load(); ++step)
            sleepTenMs();
    }
}

bool TSPreviewChooserNew::renderThumb(std::size_t index, float ratio, int generation)
{
    IntImage pixels;
    ThumbnailInfo info;
    if (!cache || !cache->getThumbnail(paths[index], pixels, &info) || pixels.width < 1 || pixels.height < 1)
        return false;
    // The box in device pixels: 300 at a ratio of 2 gives 600.
    const int boxW = saturateToInt(static_cast<float>(boxWidth) * ratio);
    const int boxH = saturateToInt(static_cast<float>(boxHeight) * ratio);
    if (filters.count > 0) {
        FloatImage source;
        if (!source.fromIntImage(pixels))
            return false;
        // The full-size scale first: the geometry multiplies it by its own factor.
        source.scale = static_cast<float>(info.width) / static_cast<float>(pixels.width);
        FloatImage shaped(10, 10, 3);
        applyGeometryFilters(source, shaped, filters, boxW, boxH, false, nullptr);
        engine->start(filters, &shaped, nullptr, 0, nullptr);
        if (!shaped.toIntImage(pixels))
            return false;
    }
    QImage picture;
    copyIntImageToQImage(picture, pixels);
    // Pictures are only ever shrunk; a smaller one keeps its size and is centred in the box.
    if (picture.width() > boxW || picture.height() > boxH)
        picture = picture.scaled(boxW, boxH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    // Back to logical units for the widget: 600 x 400 pixels at a ratio of 2 become 300 x 200,
    // placed at 0, 50 in a 300 box.
    const int w = static_cast<int>(std::floor(static_cast<float>(picture.width()) / ratio));
    const int h = static_cast<int>(std::floor(static_cast<float>(picture.height()) / ratio));
    const int x = static_cast<int>(static_cast<float>(boxWidth - w) * 0.5f);
    const int y = static_cast<int>(static_cast<float>(boxHeight - h) * 0.5f);
    handOver(index, generation, picture, w, h, x, y);
    return true;
}

void TSPreviewChooserNew::handOver(std::size_t index, int generation, const QImage& picture, int w, int h, int x,
                                   int y)
{
    // A queued call never waits for the GUI thread, which may itself be blocked in stopWorker; a
    // blocking call would deadlock there. Qt drops calls still pending when the strip is
    // destroyed.
    QMetaObject::invokeMethod(
        this,
        [this, index, generation, picture, w, h, x, y] {
            if (generation == fGeneration && index < thumbnails.size())
                thumbnails[index]->setPicture(picture, w, h, x, y);
        },
        Qt::QueuedConnection);
}

void TSPreviewChooserNew::closeStrip()
{
    if (parentWidget())
        parentWidget()->setFocus();
    // Leads through hideEvent to stopWorker, so this returns only after the thumbnail in progress
    // is finished.
    hide();
}

void TSPreviewChooserNew::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startWorker();
}

void TSPreviewChooserNew::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopWorker();
}

void TSPreviewChooserNew::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutThumbs();
}

void TSPreviewChooserNew::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        closeStrip();
}

void TSPreviewChooserNew::wheelEvent(QWheelEvent* event)
{
    if (!scroller->isVisible())
        return;
    // Turning the wheel down gives a negative delta, and the sign is flipped so that it raises the
    // scroll position.
    scroller->addMomentum(static_cast<float>(-event->angleDelta().y()));
    event->accept();
    // Each wheel event starts the delay afresh, so a continuous scroll does not interrupt the
    // worker until it pauses.
    restartTimer.start(kRestartDelay);
}

// Presses on the thumbnails arrive here because plain labels leave mouse events to their parent.
// The whole thumbnail counts, caption included.
void TSPreviewChooserNew::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !choiceAction)
        return;
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        ChooserThumb* thumb = thumbnails[i];
        if (thumb->isHidden() || !QRect(thumb->mapTo(this, QPoint(0, 0)), thumb->size()).contains(event->pos()))
            continue;
        // A copy, so the path stays valid even if the action calls setFolder, which replaces
        // paths. For the same reason the loop is left right after the action.
        const TSString path = paths[i];
        closeStrip();
        choiceAction(path);
        return;
    }
}
