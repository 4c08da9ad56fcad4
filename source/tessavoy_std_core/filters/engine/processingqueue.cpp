#include "filters/engine/processingqueue.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/engine/videorenderloop.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "media/floatimagefile.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "media/multiimageloadersaver.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/floatimage.h"

#include <cerrno>
#include <chrono>
#include <new>

namespace {

bool saveStill(const std::string& path, const IntImage& image, float quality, const MediaInfo* info)
{
    return saveIntImageFile(path, image, quality, info);
}

void deleteFilters(const GrowArray<ImageMod*>& filters)
{
    for (ImageMod* f : filters)
        delete f;
}

// Writing the output would replace the file the job reads.
bool writesOverSource(const ProcessingJob& job)
{
    return pathsNameSameFile(job.sourcePath.c_str(), job.destinationPath.c_str());
}

} // namespace

// The source of the next still job, loaded on a thread of its own while the current job
// renders and saves, so the single-threaded decode of one photo overlaps the parallel
// work on the other. One job ahead at most: two photos in memory.
struct ProcessingQueue::StillAhead
{
    GrowString sourcePath;
    FloatImage image;
    MediaInfo info;
    bool loaded = false;
    std::thread thread;

    explicit StillAhead(const GrowString& path) : sourcePath(path)
    {
        // Quietly: a file that fails is loaded again when its job runs, which reports it
        // as a job's load always has.
        thread = std::thread([this] {
            try {
                loaded = loadFloatImageFromFile(sourcePath.c_str(), image, &info, LoadFailureNotice::Quiet);
            } catch (const std::bad_alloc&) {
                loaded = false; // the job's own load then fails as it would have
            }
        });
    }
    ~StillAhead()
    {
        if (thread.joinable())
            thread.join();
        if (loaded)
            info.freeProperties();
    }
    // Waits for the load; true with the image and the info moved to the caller.
    bool take(FloatImage& target, MediaInfo& targetInfo)
    {
        thread.join();
        if (!loaded)
            return false;
        target.swapPixels(image);
        targetInfo = info;
        loaded = false; // the caller owns the properties now
        return true;
    }
};

GrowArray<ImageMod*> stillRenderList(const GrowArray<ImageMod*>& filters, const MediaInfo& info, ImageMod** made)
{
    GrowArray<ImageMod*> list = filters;
    *made = nullptr;
    if (!findFilterByTag(list, kTagColorProfile)) {
        *made = makeWorkingProfileFilter(&info);
        if (*made)
            list.append(*made);
    }
    return list;
}

ProcessingQueue::ProcessingQueue()
    : saver(saveStill)
{
}

ProcessingQueue::~ProcessingQueue()
{
    cancelAll(true);
    if (worker.joinable())
        worker.join();
    delete imageLoaderSaver;
    delete videoLoader;
    delete videoSaver;
    for (const ProcessingJob& job : jobs)
        deleteFilters(job.filters);
}

void ProcessingQueue::setImageLoaderSaver(MultiImageLoaderSaver* loaderSaver)
{
    const std::lock_guard<std::mutex> lock(loaderSaverMutex);
    delete imageLoaderSaver;
    imageLoaderSaver = loaderSaver;
}

void ProcessingQueue::setVideoLoaderSaver(VideoLoaderMulti* loader, VideoSaverWindows* encoder)
{
    const std::lock_guard<std::mutex> lock(videoMutex);
    delete videoLoader;
    delete videoSaver;
    videoLoader = loader;
    videoSaver = encoder;
}

void ProcessingQueue::appendJob(ProcessingJob job, const GrowArray<ImageMod*>& filters)
{
    for (const ImageMod* f : filters) {
        ImageMod* copy = f->clone();
        copy->copySettingsFrom(*f);
        job.filters.append(copy);
    }
    const std::lock_guard<std::mutex> lock(jobListMutex);
    jobs.append(job);
}

void ProcessingQueue::addImageJob(const GrowString& source, const GrowString& destination,
                                  const GrowArray<ImageMod*>& filters, int quality, int bitDepth)
{
    ProcessingJob job;
    job.type = kProcessingJobStill;
    job.bitDepth = bitDepth > 8 ? 16 : 8;
    job.sourcePath = source;
    job.destinationPath = destination;
    job.width = -1;
    job.height = -1;
    job.quality = quality;
    appendJob(job, filters);
}

void ProcessingQueue::addVideoJob(const GrowString& source, const GrowString& destination, int width, int height,
                                  int orientation, const GrowArray<ImageMod*>& filters, int quality, int codec,
                                  const VideoLoaderSaverTime* start, const VideoLoaderSaverTime* end, bool withAudio)
{
    ProcessingJob job;
    job.type = kProcessingJobVideo;
    job.sourcePath = source;
    job.destinationPath = destination;
    job.width = width;
    job.height = height;
    job.orientation = orientation;
    job.quality = quality;
    job.codec = codec;
    job.withAudio = withAudio;
    if (start) {
        job.startTime = *start;
        job.hasStartTime = true;
    }
    if (end) {
        job.endTime = *end;
        job.hasEndTime = true;
    }
    appendJob(job, filters);
}

void ProcessingQueue::start()
{
    bool idle = false;
    if (!workerRunning.compare_exchange_strong(idle, true))
        return;
    // The last worker has ended its run; only its thread may still be leaving.
    if (worker.joinable())
        worker.join();
    {
        const std::lock_guard<std::mutex> status(statusMutex);
        busy = true;
        cancelState = kCancelNone;
        errorFlag = 0;
        progressText = GrowString("");
        fileCountText = GrowString("");
    }
    worker = std::thread([this] { run(); });
}

bool ProcessingQueue::isBusy()
{
    const std::lock_guard<std::mutex> status(statusMutex);
    return busy;
}

GrowString ProcessingQueue::statusText()
{
    const std::lock_guard<std::mutex> status(statusMutex);
    if (fileCountText.length() == 0)
        return progressText;
    return fileCountText + ": " + progressText;
}

void ProcessingQueue::refreshPendingList()
{
    const std::lock_guard<std::mutex> lock(jobListMutex);
    pendingNames.clear();
    pendingIndices.clear();
    for (int i = currentIndex < 0 ? 0 : currentIndex; i < jobs.count; ++i) {
        pendingNames.append(jobs[i].sourcePath);
        pendingIndices.append(i);
    }
    if (jobs.count < 2)
        fileCountText = GrowString("");
    else
        fileCountText = GrowString("File ") + (currentIndex + 1) + " of " + jobs.count;
}

void ProcessingQueue::cancelItem(int index)
{
    const std::lock_guard<std::mutex> status(statusMutex);
    const std::lock_guard<std::mutex> lock(jobListMutex);
    if (index < 0 || index >= jobs.count)
        return;
    if (index == currentIndex) {
        cancelState = kCancelRunning;
    } else if (index > currentIndex) {
        deleteFilters(jobs[index].filters);
        jobs.removeAt(index);
    }
}

void ProcessingQueue::cancelAll(bool wait)
{
    {
        const std::lock_guard<std::mutex> status(statusMutex);
        cancelState = kCancelAll;
    }
    if (!wait)
        return;
    do
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (isBusy());
}

void ProcessingQueue::setProgressText(const GrowString& text)
{
    const std::lock_guard<std::mutex> status(statusMutex);
    const std::lock_guard<std::mutex> lock(jobListMutex);
    progressText = text;
}

void ProcessingQueue::setErrorFlag()
{
    const std::lock_guard<std::mutex> status(statusMutex);
    errorFlag = 1;
}

bool ProcessingQueue::runVideoJob(const ProcessingJob& job)
{
    const std::lock_guard<std::mutex> lock(videoMutex);
    if (!videoLoader || !videoSaver)
        return false;
    return renderVideoJob(*this, *videoLoader, *videoSaver, job.sourcePath, job.destinationPath, job.width,
                          job.height, job.orientation, job.filters, job.quality, job.codec,
                          job.hasStartTime ? &job.startTime : nullptr, job.hasEndTime ? &job.endTime : nullptr,
                          job.withAudio);
}

bool ProcessingQueue::runStillJob(const ProcessingJob& job, std::unique_ptr<StillAhead> ahead)
{
    const std::lock_guard<std::mutex> lock(loaderSaverMutex);
    FloatImage image;
    MediaInfo info;
    if (!(ahead && ahead->take(image, info)) && !loadFloatImageFromFile(job.sourcePath.c_str(), image, &info))
        return false;
    ahead.reset();
    // The output's depth is the chosen format's, not the source's.
    info.fBitDepth = job.bitDepth;
    ImageMod* profile = nullptr;
    GrowArray<ImageMod*> list = stillRenderList(job.filters, info, &profile);
    const bool saved =
        renderAndSaveImage(image, info, job.destinationPath, job.width, job.height, list, job.quality, false);
    delete profile;
    info.freeProperties();
    return saved;
}

void ProcessingQueue::run()
{
    // The load of the next still job, started when the job before it started.
    std::unique_ptr<StillAhead> ahead;
    for (int k = 0;; ++k) {
        ProcessingJob job;
        GrowString next; // the following job's source, when it is a still to load ahead
        bool finished = false;
        {
            const std::lock_guard<std::mutex> status(statusMutex);
            const std::lock_guard<std::mutex> lock(jobListMutex);
            // A cancel of a still, which cannot be interrupted, never reaches the next job.
            if (cancelState == kCancelRunning)
                cancelState = kCancelNone;
            if (cancelState == kCancelAll || k >= jobs.count) {
                for (const ProcessingJob& j : jobs)
                    deleteFilters(j.filters);
                jobs.clear();
                busy = false;
                progressText = GrowString("");
                fileCountText = GrowString("");
                currentIndex = 0;
                workerRunning = false;
                finished = true;
            } else {
                job = jobs[k];
                currentIndex = k;
                if (k + 1 < jobs.count && jobs[k + 1].type == kProcessingJobStill && !writesOverSource(jobs[k + 1]))
                    next = jobs[k + 1].sourcePath;
            }
        }
        // A load ahead of a job that was cancelled ends here, outside the locks, before the
        // worker's thread does.
        if (finished)
            return;
        // What was loaded ahead serves this job only when it is still the job it was
        // loaded for (a job removed meanwhile moves the later ones up).
        std::unique_ptr<StillAhead> mine;
        if (ahead && job.type == kProcessingJobStill && ahead->sourcePath == job.sourcePath)
            mine = std::move(ahead);
        ahead.reset();
        if (job.type != kProcessingJobVideo && job.type != kProcessingJobStill)
            continue;
        bool ok = false;
        try {
            if (next.length() > 0)
                ahead = std::make_unique<StillAhead>(next);
            ok = !writesOverSource(job) &&
                 (job.type == kProcessingJobVideo ? runVideoJob(job) : runStillJob(job, std::move(mine)));
        } catch (const std::bad_alloc&) {
            // A job too large for the memory fails alone; the queue goes on.
            setFailureReasonFromErrno(ENOMEM);
        }
        if (!ok)
            setErrorFlag();
    }
}
