#include "filters/engine/processingqueue.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/engine/outputrender.h"
#include "filters/engine/videorenderloop.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/outputgeometry.h"
#include "media/floatimagefile.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "media/multiimageloadersaver.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"
#include "utilities/intimage.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

namespace {

bool saveStill(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
               const RowsReady* ready)
{
    return saveIntImageFile(path, image, quality, info, nullptr, ready);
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

// A photo streams (is rendered while it decodes) unless its list holds a border, which
// lays the whole picture, or its load converts it to the working profile.
bool listMayStream(const GrowArray<ImageMod*>& filters)
{
    return !enabledFilterByTag(filters, kTagBorder);
}

bool streamsWithInfo(const MediaInfo& info)
{
    return !loadBakesWorkingProfile(info);
}

} // namespace

// The source of the next still job, opened on a thread of its own while the current job
// renders and saves, so the single-threaded decode of one photo overlaps the parallel
// work on the other: a stream that goes on decoding, or else the picture loaded whole.
// One job ahead at most: two photos in memory.
struct ProcessingQueue::StillAhead
{
    GrowString sourcePath;
    std::unique_ptr<StillRowStream> stream;
    FloatImage image;
    MediaInfo info;
    bool loaded = false; // a stream or an image, with info holding the file's properties
    std::thread thread;

    StillAhead(const GrowString& path, bool mayStream) : sourcePath(path)
    {
        // Quietly: a file that fails is loaded again when its job runs, which reports it
        // as a job's load always has.
        thread = std::thread([this, mayStream] {
            try {
                auto opened = std::make_unique<StillRowStream>();
                if (mayStream && opened->open(sourcePath.c_str(), info, streamsWithInfo)) {
                    stream = std::move(opened);
                    loaded = true;
                } else {
                    loaded = loadFloatImageFromFile(sourcePath.c_str(), image, &info, LoadFailureNotice::Quiet);
                }
            } catch (const std::bad_alloc&) {
                loaded = false; // the job's own load then fails as it would have
            }
        });
    }
    ~StillAhead()
    {
        wait();
        if (loaded)
            info.freeProperties();
    }
    void wait()
    {
        if (thread.joinable())
            thread.join();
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

bool ProcessingQueue::renderStill(const GrowString& source, const GrowString& destination, int width, int height,
                                  const GrowArray<ImageMod*>& filters, int quality, int bitDepth,
                                  std::unique_ptr<StillAhead> ahead, bool mayStream)
{
    std::unique_ptr<StillRowStream> stream;
    FloatImage image;
    MediaInfo info;
    bool have = false;
    if (ahead) {
        ahead->wait();
        if (ahead->loaded) {
            stream = std::move(ahead->stream);
            image.swapPixels(ahead->image);
            info = ahead->info;
            ahead->loaded = false; // the properties are this job's now
            have = true;
        }
        ahead.reset();
    }
    if (!have && mayStream && listMayStream(filters)) {
        auto opened = std::make_unique<StillRowStream>();
        if (opened->open(source.c_str(), info, streamsWithInfo)) {
            stream = std::move(opened);
            have = true;
        }
    }
    if (!have && !loadFloatImageFromFile(source.c_str(), image, &info))
        return false;
    // The output's depth is the chosen format's, not the source's.
    info.fBitDepth = bitDepth;
    ImageMod* profile = nullptr;
    GrowArray<ImageMod*> list = stillRenderList(filters, info, &profile);
    bool saved = false;
    bool decoded = true;
    if (stream) {
        StreamedRows rows;
        rows.buffer = static_cast<const std::uint8_t*>(stream->pixels().data);
        rows.width = stream->width();
        rows.height = stream->height();
        rows.waitForRows = [&](int wanted) { return stream->waitForRows(wanted); };
        // Asked once the render has read its last row: the decoded picture goes back to
        // the system beside the end of the save.
        std::jthread freeing;
        const auto decodedWhole = [&] {
            decoded = stream->finish();
            freeing = std::jthread([spent = std::move(stream)]() mutable { spent.reset(); });
            return decoded;
        };
        saved = renderAndSaveRows(rows, decodedWhole, info, destination, width, height, list, quality, false);
    } else {
        saved = renderAndSaveImage(image, info, destination, width, height, list, quality, false);
    }
    delete profile;
    info.freeProperties();
    // A photo that stopped decoding half-way is loaded whole, which reports it as a
    // failed load always has.
    if (!decoded)
        return renderStill(source, destination, width, height, filters, quality, bitDepth, nullptr, false);
    return saved;
}

bool ProcessingQueue::renderStillFile(const GrowString& source, const GrowString& destination,
                                      const GrowArray<ImageMod*>& filters, int quality, int bitDepth)
{
    return renderStill(source, destination, -1, -1, filters, quality, bitDepth, nullptr);
}

bool ProcessingQueue::runStillJob(const ProcessingJob& job, std::unique_ptr<StillAhead> ahead)
{
    const std::lock_guard<std::mutex> lock(loaderSaverMutex);
    return renderStill(job.sourcePath, job.destinationPath, job.width, job.height, job.filters, job.quality,
                       job.bitDepth, std::move(ahead));
}

void ProcessingQueue::run()
{
    // The load of the next still job, started when the job before it started.
    std::unique_ptr<StillAhead> ahead;
    for (int k = 0;; ++k) {
        ProcessingJob job;
        GrowString next; // the following job's source, when it is a still to load ahead
        bool nextMayStream = false;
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
                if (k + 1 < jobs.count && jobs[k + 1].type == kProcessingJobStill && !writesOverSource(jobs[k + 1])) {
                    next = jobs[k + 1].sourcePath;
                    nextMayStream = listMayStream(jobs[k + 1].filters);
                }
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
                ahead = std::make_unique<StillAhead>(next, nextMayStream);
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
