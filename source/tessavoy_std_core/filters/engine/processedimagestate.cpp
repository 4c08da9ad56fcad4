/*
 * Runs a stack of image filters over a float or byte picture and spares repeated work by keeping
 * one intermediate float image between renders. A launch compares the new stack with the clones of
 * the previous one, picks the point up to which nothing changed, replaces the clones and renders
 * on the calling thread. The render then either stores the image at that point or resumes from the
 * one already stored. Requests are serialised by runToken, while stateLock covers the flags that
 * other threads poll or set. Once a launch has set done to false, each way out of the render goes
 * through endRender, because waiting owners watch that flag.
 */
#include "filters/engine/processedimagestate.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/imagemodselectorpointerarray.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kAnalysisLongSide = 200;

// Searches from the back, so with several borders the last one counts. It does not look at whether
// the filter is enabled, and gives null when the list has no border.
const ImageMod* lastBorder(const GrowArray<ImageMod*>& list)
{
    for (int i = list.count - 1; i >= 0; --i)
        if (list[i]->kind() == kKindBorder)
            return list[i];
    return nullptr;
}

// The two render paths differ only in these calls.
void process(ImageMod& filter, FloatImage& image, const FilterRenderContext& ctx) { filter.processFloat(image, &ctx); }
void process(ImageMod& filter, ByteImage& image, const FilterRenderContext& ctx) { filter.processByte(image, &ctx); }
void prepare(ImageModSelector& selector, const FloatImage& image, const FilterRenderContext& ctx)
{
    selector.prepareMask(image, ctx);
}
void prepare(ImageModSelector& selector, const ByteImage& image, const FilterRenderContext& ctx)
{
    selector.prepareMaskByte(image, ctx);
}
void sampleAnalysis(FloatImage& analysis, const FloatImage& source) { analysis.sampleNearest(source); }
void sampleAnalysis(FloatImage& analysis, const ByteImage& source) { analysis.sampleNearestFromBytes(source); }
bool copyImage(FloatImage& to, const FloatImage& from) { return to.assign(from); }
bool copyImage(ByteImage& to, const ByteImage& from) { return to.assign(from); }
// The cache keeps the whole state of the image, margins and scale included, so a render
// that starts from it sees exactly what a full render would have at that point.
bool storeCache(FloatImage& cache, const FloatImage& image) { return cache.assign(image); }
// The cache is a float image for byte renders too, so one member serves both paths and the byte
// path converts on the way in and out.
bool storeCache(FloatImage& cache, const ByteImage& image) { return cache.assignFromBytes(image); }
bool restoreCache(FloatImage& image, const FloatImage& cache) { return image.assign(cache); }
bool restoreCache(ByteImage& image, const FloatImage& cache) { return image.assignFromFloat(cache); }
// The first filter after the cache reads it and writes the image; bytes take the
// converting restore first.
bool processFromCache(ImageMod& filter, FloatImage& image, const FloatImage& cache, const FilterRenderContext& ctx)
{
    return filter.processFloatFrom(cache, image, &ctx);
}
bool processFromCache(ImageMod& filter, ByteImage& image, const FloatImage& cache, const FilterRenderContext& ctx)
{
    if (!restoreCache(image, cache))
        return false;
    filter.processByte(image, &ctx);
    return true;
}

// The small copy that filters measuring the whole picture look at: at most 200 pixels
// on its long side, at least one pixel on the other.
template <typename Image>
FloatImage* makeAnalysisImage(const Image& source)
{
    // The smaller of the two limits wins, so a picture under 200 pixels keeps its size instead of
    // being enlarged. A 4000 x 2000 source has aspect 2 and gives 200 x 100; a 3000 x 1 source
    // computes a height of 0, which is raised to 1 below.
    const int longSide = std::min(std::max(source.width, source.height), kAnalysisLongSide);
    const float aspect = static_cast<float>(source.width) / static_cast<float>(source.height);
    int width, height;
    if (aspect > 1.0f) {
        width = longSide;
        height = static_cast<int>(static_cast<float>(longSide) / aspect);
    } else {
        width = static_cast<int>(static_cast<float>(longSide) * aspect);
        height = longSide;
    }
    auto* analysis = new FloatImage(std::max(width, 1), std::max(height, 1), source.channels);
    if (!analysis->buffer) {
        delete analysis;
        return nullptr;
    }
    sampleAnalysis(*analysis, source);
    // Taken from the width really allocated, after the clamp to 1. For 4000 pixels reduced to 200
    // the copy's scale is 20 times the source's.
    analysis->scale = static_cast<float>(source.width) / static_cast<float>(analysis->width) * source.scale;
    return analysis;
}

} // namespace

FloatImage* makeAnalysisCopy(const FloatImage& source)
{
    // The size test keeps a zero height out of the aspect division. The render calls
    // makeAnalysisImage directly because it has already made the same checks.
    return source.buffer && source.width > 0 && source.height > 0 ? makeAnalysisImage(source) : nullptr;
}

ProcessedImageState::ProcessedImageState(bool cacheEnabled_, int tileSize_)
    : cacheEnabled(cacheEnabled_), tileSize(std::max(tileSize_, 16))
{
}

ProcessedImageState::~ProcessedImageState()
{
    // The token is never given back: no further render may begin on an object whose images and
    // clones are being freed.
    runToken.acquire(); // a render still running on another thread ends first
    for (FloatImage* image : images)
        delete image;
    for (ImageMod* clone : clones)
        delete clone;
    delete cacheImage;
}

void ProcessedImageState::setRequest(int frame, const RenderRegion* region)
{
    frameNumber = frame;
    if (region) {
        regionCopy = *region;
        activeRegion = &regionCopy;
    } else {
        regionCopy = RenderRegion();
        activeRegion = nullptr;
    }
}

void ProcessedImageState::start(GrowArray<ImageMod*> list, FloatImage* source, FloatImage* target, int frame,
                                const RenderRegion* region)
{
    // The token comes before any field is written, since a running render still reads the frame
    // and region of its own request. The pointers of the other pixel type are cleared so that the
    // request names one kind of image.
    runToken.acquire();
    floatSource = source;
    floatTarget = target;
    byteSource = nullptr;
    byteTarget = nullptr;
    setRequest(frame, region);
    launch(list, source, target);
}

void ProcessedImageState::start(GrowArray<ImageMod*> list, ByteImage* source, ByteImage* target, int frame,
                                const RenderRegion* region)
{
    runToken.acquire();
    byteSource = source;
    byteTarget = target;
    floatSource = nullptr;
    floatTarget = nullptr;
    setRequest(frame, region);
    launch(list, source, target);
}

// Decides between storing and resuming, then replaces the clones. Say the stack is A, B, C and C
// is edited: the first two match, so b is 1 and, with nothing cached, cacheAt becomes 1 and this
// render stores the image after B. When C is edited again, b equals cachedIndex, cacheAt stays -1
// and the render resumes after B.
void ProcessedImageState::prepareLaunch(GrowArray<ImageMod*>& list, int sourceWidth, int sourceHeight)
{
    // Called with stateLock held.
    done = false;
    finished = false;
    cacheAt = -1;
    GrowArray<ImageMod*> flat;
    flattenForRender(list, flat);

    if (cacheEnabled) {
        int b = -1;
        // The clones still hold the settings of the previous launch here, so this comparison has
        // to come before they are replaced below.
        for (int i = 0; i < clones.count && i < flat.count; ++i) {
            if (!flat[i]->equals(*clones[i]))
                break;
            b = i;
        }
        // A prefix that covers the whole stack is not stored, as no filter would be left to run
        // after it.
        if (b >= 0 && b != cachedIndex && b < flat.count - 1)
            cacheAt = b;
        // The cached image contains the effect of filter cachedIndex and those before it, so a
        // change at or before that index makes it useless. A longer unchanged prefix leaves it
        // valid.
        if (b < cachedIndex)
            cachedIndex = -1;
        // A border that was added, removed or changed drops the cache even when it stands after
        // the cached filter.
        const ImageMod* oldBorder = lastBorder(clones);
        const ImageMod* newBorder = lastBorder(flat);
        if ((oldBorder == nullptr) != (newBorder == nullptr) || (oldBorder && !newBorder->equals(*oldBorder)))
            cachedIndex = -1;
        if (!cacheImage) {
            // Of the source, just the size is compared. New pixels at the same size go unnoticed
            // here, so clearCache is what drops the image in that case.
            cachedIndex = -1;
        } else if (cacheImage->width != sourceWidth || cacheImage->height != sourceHeight) {
            cachedIndex = -1;
            if (sourceWidth > 0 && sourceHeight > 0)
                cacheImage->resize(sourceWidth, sourceHeight);
        }
    } else {
        cachedIndex = -1;
    }

    // The new clones follow the flattened list one to one, which lets cachedIndex and cacheAt
    // serve as positions in both. The filters in the list remain the caller's.
    GrowArray<ImageMod*> fresh;
    for (ImageMod* filter : flat) {
        ImageMod* copy = filter->clone();
        copy->copySettingsFrom(*filter);
        fresh.append(copy);
    }
    for (ImageMod* old : clones)
        delete old;
    clones = fresh;
}

template <typename Image>
void ProcessedImageState::launchWith(GrowArray<ImageMod*>& list, Image* source, Image* target)
{
    {
        // The lock ends with this block, because the render takes stateLock itself and the mutex
        // is not recursive. A null source is still prepared and then ended, so done returns to
        // true.
        std::lock_guard<std::mutex> lock(stateLock);
        prepareLaunch(list, source ? source->width : 0, source ? source->height : 0);
    }
    if (source)
        render(*source, target);
    else
        endRender(false);
    runToken.release();
}

void ProcessedImageState::launch(GrowArray<ImageMod*> list, FloatImage* source, FloatImage* target)
{
    launchWith(list, source, target);
}

void ProcessedImageState::launch(GrowArray<ImageMod*> list, ByteImage* source, ByteImage* target)
{
    launchWith(list, source, target);
}

void ProcessedImageState::clearCache()
{
    // The render reads cacheImage without stateLock, so holding runToken is what keeps the image
    // from being deleted under it.
    runToken.acquire();
    delete cacheImage;
    cacheImage = nullptr;
    {
        std::lock_guard<std::mutex> lock(stateLock);
        cachedIndex = -1;
    }
    runToken.release();
}

bool ProcessedImageState::isBusy()
{
    std::lock_guard<std::mutex> lock(stateLock);
    return !done;
}

void ProcessedImageState::cancelAndWait()
{
    {
        // The lock is released before the wait, since the render needs it to see the flag and to
        // set done. If the last filter is already running, the render still completes and sets
        // finished to true again.
        std::lock_guard<std::mutex> lock(stateLock);
        finished = false;
        cancelRequested = true;
    }
    while (isBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Works with the clones, request and cache indexes as the last launch left them. It neither takes
// nor releases runToken, so the caller must hold it.
void ProcessedImageState::renderFloat(FloatImage& source, FloatImage* target)
{
    render(source, target);
}

void ProcessedImageState::renderByte(ByteImage& source, ByteImage* target)
{
    render(source, target);
}

// The new cache index is adopted only after a complete run. The flags change under one lock, so
// whoever sees done also sees the final value of finished.
void ProcessedImageState::endRender(bool completed)
{
    std::lock_guard<std::mutex> lock(stateLock);
    if (completed) {
        if (cacheAt != -1)
            cachedIndex = cacheAt;
        finished = true;
    }
    done = true;
    cancelRequested = false;
}

template <typename Image>
void ProcessedImageState::render(Image& source, Image* target)
{
    // Nothing to render, but the owners wait for done: the request still ends.
    if (source.width < 1 || source.height < 1 || !source.buffer) {
        endRender(false);
        return;
    }
    {
        // A cancel requested while nothing was running leaves its flag set, and it must not stop
        // this render.
        std::lock_guard<std::mutex> lock(stateLock);
        cancelRequested = false;
    }
    // cachedIndex and cacheAt change only on this thread or under runToken, so the render
    // reads them without the lock. A render that stores a cache restores none.
    const int restoreAt = cacheAt != -1 ? -1 : cachedIndex;
    Image* work = target ? target : &source;
    // A target that the cache will overwrite is not filled first: until then the
    // selectors are prepared on the source, which it would have copied.
    const bool copyFirst = target && target != &source && restoreAt < 0;
    if (copyFirst && !copyImage(*target, source)) {
        endRender(false);
        return;
    }
    const Image* beforeRestore = restoreAt < 0 ? work : &source;

    // Runs the stack on the small copy first, so each filter that measures the picture sees it
    // with the earlier filters applied. Filters the cache will skip take part too, for the same
    // reason. A copy supplied with the region is modified in place but not deleted, and a failed
    // allocation just skips this pass.
    if (anyNeedsAnalysisImage(clones)) {
        FloatImage* analysis = activeRegion ? activeRegion->analysisImage : nullptr;
        const bool ownAnalysis = analysis == nullptr;
        if (ownAnalysis)
            analysis = makeAnalysisImage(source);
        if (analysis) {
            FilterRenderContext ctx;
            ctx.frame = frameNumber;
            for (ImageMod* clone : clones) {
                if (ImageModSelector* selector = asSelector(clone)) {
                    selector->prepareMask(*analysis, ctx);
                    continue;
                }
                if (!clone->enabled)
                    continue;
                for (int pass = 0; pass < clone->passCount(); ++pass) {
                    ctx.pass = pass;
                    clone->processAnalysisFloat(*analysis, &ctx);
                }
                // Back to 0 because the same context serves the next clone, which may be a
                // selector that is prepared without setting a pass.
                ctx.pass = 0;
            }
        }
        if (ownAnalysis)
            delete analysis;
    }

    if (cacheAt != -1) {
        {
            // The index is invalidated before the image is touched, so a render cancelled from
            // here on leaves no index pointing at overwritten contents.
            std::lock_guard<std::mutex> lock(stateLock);
            cachedIndex = -1;
        }
        if (!cacheImage)
            cacheImage = new FloatImage(source.width, source.height, source.channels);
        else
            cacheImage->resize(source.width, source.height, source.channels);
    }

    bool cancelled = false;
    for (int i = 0; i < clones.count; ++i) {
        {
            std::lock_guard<std::mutex> lock(stateLock);
            cancelled = cancelRequested;
        }
        if (cancelled)
            break;
        ImageMod* clone = clones[i];
        FilterRenderContext ctx;
        ctx.region = activeRegion;
        ctx.frame = frameNumber;
        ImageModSelector* selector = asSelector(clone);
        // Selectors inside the skipped prefix are prepared as well: the cache holds pixels but no
        // masks, and later filters may need them.
        if (selector)
            prepare(*selector, i <= restoreAt ? *beforeRestore : *work, ctx);
        if (i == restoreAt) {
            // A plain one-pass filter next takes the cache itself instead of a copy of it.
            ImageMod* next = i + 1 < clones.count ? clones[i + 1] : nullptr;
            // A selector must go through its own turn of the loop to be prepared, a disabled
            // filter must not run, and with several passes the later ones have to read the result
            // of the first, not the cache.
            const bool fromCache = next && next->enabled && !asSelector(next) && next->passCount() == 1;
            bool ok;
            if (fromCache) {
                // The context was made for clone i, but the filter about to run is the next one,
                // hence i + 1. With restoreAt 1, filter 2 runs here and the loop goes on at 3.
                const StepMask mask(selectorsBefore(clones, i + 1));
                ctx.mask = mask.mask();
                ok = processFromCache(*next, *work, *cacheImage, ctx);
                ++i;
            } else {
                ok = restoreCache(*work, *cacheImage);
            }
            if (!ok) {
                endRender(false);
                return;
            }
            continue;
        }
        if (i < restoreAt)
            continue;
        if (clone->enabled) {
            const StepMask mask(selector ? GrowArray<ImageModSelector*>() : selectorsBefore(clones, i));
            ctx.mask = mask.mask();
            for (int pass = 0; pass < clone->passCount(); ++pass) {
                ctx.pass = pass;
                process(*clone, *work, ctx);
            }
        }
        // Outside the enabled test, since a disabled filter can also end the unchanged prefix. The
        // copy is taken before the next filter changes the image.
        if (i == cacheAt && cacheImage && !storeCache(*cacheImage, *work)) {
            // Out of memory for the copy: this render stores nothing.
            std::lock_guard<std::mutex> lock(stateLock);
            cacheAt = -1;
        }
    }
    endRender(!cancelled);
}
