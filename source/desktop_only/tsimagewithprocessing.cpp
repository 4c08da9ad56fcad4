/*
 * Renders one source picture through cloned filters on a detached thread and paints the result
 * centred. startRender gathers what the job needs, render works under the lock from the geometry
 * stage to the converted display image, and a queued update leads to paintEvent, which takes the
 * same lock. A second mutex covers just the job count and the closing flag, so both stay readable
 * during a render.
 */
#include "tsimagewithprocessing.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/outputgeometry.h"
#include "screendevicepixelratio.h"
#include "utilities/files.h"
#include "utilities/floatimage.h"
#include "utilities/qtimageconverters.h"
#include "utilities/sampleconvert.h"

#include <QImage>
#include <QPainter>

#include <thread>

namespace {

// The engine's cache compares filters, not pixels: two lists whose geometry differs
// only inside a compound would share a cached prefix of other pixels. Leading the list
// with the crop and size filters that shaped the picture (they change no pixels) makes
// the prefix differ whenever the geometry does.
GrowArray<ImageMod*> keyedByGeometry(const GrowArray<ImageMod*>& filters)
{
    // Borrowed pointers only. With an enabled crop and no size filter, [blur, crop] becomes [crop,
    // blur, crop].
    GrowArray<ImageMod*> list;
    for (int tag : {kTagCrop, kTagOutputSize})
        if (ImageMod* used = enabledFilterByTag(filters, tag))
            list.append(used);
    for (ImageMod* filter : filters)
        list.append(filter);
    return list;
}

} // namespace

TSImageWithProcessing::TSImageWithProcessing(QWidget* parent) : QWidget(parent) { }

TSImageWithProcessing::~TSImageWithProcessing()
{
    {
        std::lock_guard<std::mutex> guard(fJobLock);
        fClosing = true;
    }
    // With the flag already set, renders still waiting for the lock return early instead of
    // running in full. The release comes next because it uses the engine, which may be deleted
    // below.
    waitForJobs();
    cancelAndWait();
    std::lock_guard<std::mutex> guard(lock);
    if (ownsEngine)
        delete engine;
    if (ownsSource)
        delete sourceImage;
    delete displayImage;
    delete workImage;
}

void TSImageWithProcessing::beginJob()
{
    std::lock_guard<std::mutex> guard(fJobLock);
    ++fJobCount;
}

void TSImageWithProcessing::endJob()
{
    // Notified under the lock: the destructor cannot go on (and free the lock) before
    // this thread has let go of it.
    std::lock_guard<std::mutex> guard(fJobLock);
    --fJobCount;
    fJobsDone.notify_all();
}

bool TSImageWithProcessing::isClosing()
{
    std::lock_guard<std::mutex> guard(fJobLock);
    return fClosing;
}

bool TSImageWithProcessing::hasJobsInFlight()
{
    std::lock_guard<std::mutex> guard(fJobLock);
    return fJobCount > 0;
}

void TSImageWithProcessing::waitForJobs()
{
    std::unique_lock<std::mutex> guard(fJobLock);
    fJobsDone.wait(guard, [this] { return fJobCount == 0; });
}

void TSImageWithProcessing::startRender(const GrowArray<ImageMod*>& filters)
{
    // The job owns these clones and deletes them after render returns, whether it succeeded or
    // not.
    GrowArray<ImageMod*> clones;
    for (ImageMod* filter : filters) {
        ImageMod* copy = filter->clone();
        copy->copySettingsFrom(*filter);
        clones.append(copy);
    }
    const float ratio = screenDevicePixelRatio;
    const int boxWidth = saturateToInt(static_cast<float>(width()) * ratio);
    const int boxHeight = saturateToInt(static_cast<float>(height()) * ratio);
    const ImageModColorProfile* profile = colorProfileFilter;
    beginJob();
    std::thread([this, clones, boxWidth, boxHeight, profile] {
        render(clones, boxWidth, boxHeight, profile);
        for (ImageMod* clone : clones)
            delete clone;
        endJob();
    }).detach();
}

bool TSImageWithProcessing::render(const GrowArray<ImageMod*>& filters, int boxWidth, int boxHeight,
                                   const ImageModColorProfile* profile)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // isClosing takes fJobLock while lock is held, so no code may take lock while holding
        // fJobLock.
        if (!sourceImage || !engine || isClosing())
            return false;
        state = kRendering;
        if (!workImage) {
            workImage = new FloatImage(10, 10, 3);
            workImage->scale = 1.0f;
        }
        applyGeometryFilters(*sourceImage, *workImage, filters, boxWidth, boxHeight, false, nullptr);
        engine->start(keyedByGeometry(filters), workImage, nullptr, 0, nullptr);
        // The lock stays held while polling; that is what makes cancelAndWait wait for this
        // render.
        while (engine->isBusy())
            sleepTenMs();
        if (profile)
            profile->transformForDisplay(*workImage);
        // An image of the same size is overwritten in place; paintEvent cannot see it half
        // converted because it needs the lock.
        if (displayImage && displayImage->width() == workImage->width && displayImage->height() == workImage->height) {
            floatImageToQImage(*workImage, *displayImage);
        } else {
            delete displayImage;
            displayImage = floatImageToNewQImage(*workImage);
        }
        delete workImage;
        workImage = nullptr;
        state = kRendered;
    }
    // QWidget::update belongs to the GUI thread, so the call is queued there. It is posted before
    // endJob, while the destructor still waits for this job.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    return true;
}

void TSImageWithProcessing::cancelAndWait()
{
    // Taking the lock is the wait: a render under way is not interrupted but runs to its end.
    std::lock_guard<std::mutex> guard(lock);
    state = kReleasing;
    delete displayImage;
    displayImage = nullptr;
    delete workImage;
    workImage = nullptr;
    if (engine)
        engine->clearCache();
    state = kNothingRendered;
}

void TSImageWithProcessing::releaseDetached()
{
    beginJob();
    std::thread([this] {
        cancelAndWait();
        endJob();
    }).detach();
}

void TSImageWithProcessing::paintEvent(QPaintEvent*)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!displayImage)
        return;
    // Dividing by the ratio maps one image pixel to one device pixel. At ratio 2, an image 300
    // wide is drawn 150 wide, and in a widget 200 wide it starts at x = 25.
    const float ratio = screenDevicePixelRatio;
    const int w = static_cast<int>(static_cast<float>(displayImage->width()) / ratio);
    const int h = static_cast<int>(static_cast<float>(displayImage->height()) / ratio);
    const QRect target(static_cast<int>((static_cast<float>(width()) - displayImage->width() / ratio) * 0.5f),
                       static_cast<int>((static_cast<float>(height()) - displayImage->height() / ratio) * 0.5f), w, h);
    QPainter painter(this);
    painter.drawImage(target, *displayImage);
}
