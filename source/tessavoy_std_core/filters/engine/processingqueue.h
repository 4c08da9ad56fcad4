#pragma once

// ProcessingQueue: a background queue of render jobs. Stills are loaded, rendered
// through the job's own filter clones and saved; videos go through renderVideoJob
// (videorenderloop.h). One worker thread at a time takes the jobs in order, also those
// appended while it runs, and ends when the list is exhausted or everything is
// cancelled. The GUI never waits for it: it polls isBusy, statusText and
// refreshPendingList from a timer and cancels through cancelItem and cancelAll.
//
// Lock order, wherever more than one is held: loaderSaverMutex or videoMutex (the worker
// holds one around a whole job), then statusMutex, then jobListMutex. Nothing waits for
// loaderSaverMutex or videoMutex while holding statusMutex or jobListMutex, and the
// worker holds statusMutex and jobListMutex only to copy a job, update texts or read
// the cancel state, never while it loads, renders or encodes.
//
// The worker is joined, not detached: the destructor cancels everything and waits.

#include "media/videoloadersavertime.h"
#include "platform/rowsready.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class FloatImage;
class ImageMod;
class StillRowStream;
struct StreamedRows;
class IntImage;
class MediaInfo;
class MultiImageLoaderSaver;
class VideoLoaderMulti;
class VideoSaverWindows;

// ProcessingJob::type
constexpr int kProcessingJobVideo = 0;
constexpr int kProcessingJobStill = 1;

// ProcessingQueue::cancelState
constexpr int kCancelNone = 0;
constexpr int kCancelRunning = 1; // the running job
constexpr int kCancelAll = 2;     // the running job and every later one

// One job, copied by value: a copy shares the filter clones, which the queue deletes
// exactly once (cancelItem when it removes the job, else the worker's end).
struct ProcessingJob
{
    int type = kProcessingJobStill; // any other value is skipped
    GrowString sourcePath;
    GrowString destinationPath;
    int width = 0; // below 1: the size the geometry filters give
    int height = 0;
    int orientation = 1; // wanted orientation of a video: 1, 3, 6 or 8
    VideoLoaderSaverTime startTime;
    bool hasStartTime = false;
    VideoLoaderSaverTime endTime;
    bool hasEndTime = false;
    GrowArray<ImageMod*> filters; // the job's own clones
    int quality = 90;             // 0..100
    int codec = 0;                // 5 WMV, anything else H.264
    bool withAudio = true;
    int bitDepth = 8; // bits per channel a still job writes: 8 or 16, whatever the source holds
};

class ProcessingQueue
{
public:
    // With ready, the image's rows are still being rendered (see saveIntImageFile).
    using Saver = bool (*)(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
                           const RowsReady* ready);

    std::mutex loaderSaverMutex; // held by the worker for a whole still job
    std::atomic<bool> workerRunning{false};
    MultiImageLoaderSaver* imageLoaderSaver = nullptr; // owned
    std::mutex jobListMutex;
    GrowArray<ProcessingJob> jobs; // finished jobs stay until the worker ends
    std::mutex videoMutex;         // held by the worker for a whole video job
    VideoLoaderMulti* videoLoader = nullptr; // owned
    VideoSaverWindows* videoSaver = nullptr; // owned
    std::mutex statusMutex; // guards everything below
    bool busy = false;
    int cancelState = kCancelNone;
    int errorFlag = 0; // 1 once a job of the current run failed
    int currentIndex = 0;
    GrowString progressText;
    GrowString fileCountText; // "File 2 of 3", or empty with fewer than two jobs
    GrowArray<GrowString> pendingNames; // sources of the running and the later jobs
    GrowArray<int> pendingIndices;      // their indices in jobs
    // Writes a rendered still; saveIntImageFile unless a test puts another in place.
    Saver saver;

    ProcessingQueue();
    ~ProcessingQueue();
    ProcessingQueue(const ProcessingQueue&) = delete;
    ProcessingQueue& operator=(const ProcessingQueue&) = delete;

    // Replace and own the queue's still loader-saver, and its video loader and encoder.
    void setImageLoaderSaver(MultiImageLoaderSaver* loaderSaver);
    void setVideoLoaderSaver(VideoLoaderMulti* loader, VideoSaverWindows* saver);

    // Append a job with clones of the filters (clone plus copySettingsFrom, in order).
    // Neither starts the worker: callers append their jobs, then call start once. A
    // still job renders at the size its geometry filters give; a null time leaves that
    // point unset. A still job writes 16 bits per channel when bitDepth is above 8,
    // else 8, from any source.
    void addImageJob(const GrowString& source, const GrowString& destination, const GrowArray<ImageMod*>& filters,
                     int quality, int bitDepth = 8);
    void addVideoJob(const GrowString& source, const GrowString& destination, int width, int height, int orientation,
                     const GrowArray<ImageMod*>& filters, int quality, int codec, const VideoLoaderSaverTime* start,
                     const VideoLoaderSaverTime* end, bool withAudio);

    // Launches the worker unless one is running (which then takes the new jobs too).
    // A launch clears the cancel state, the error flag and the texts and sets busy
    // before the thread exists, so a cancel or a poll right after start is never lost.
    void start();
    bool isBusy();
    // fileCountText + ": " + progressText, or progressText alone without a count.
    GrowString statusText();
    // Called with statusMutex held: rebuilds pendingNames, pendingIndices and
    // fileCountText from the job list.
    void refreshPendingList();
    // A pending job is removed with its clones and the later ones move up; the running
    // job is asked to stop (a still finishes anyway); a finished job or an index out of
    // range changes nothing.
    void cancelItem(int index);
    // Cancels the running job and every later one; with wait, returns once the worker
    // has ended (after at least one 50 ms sleep).
    void cancelAll(bool wait);

    // The worker's body; runs on the worker thread.
    void run();

    // Under both status locks, sets progressText to the destination's file name; then
    // renders the source through the list (renderToOutputImage) into an 8- or 16-bit
    // image by info's bit depth and hands it to the saver with info, which takes the
    // output's colour profile. Returns what the saver returns, or false when the render
    // was refused (renderToOutputImage). The list is consumed.
    bool renderAndSaveImage(const FloatImage& source, MediaInfo info, const GrowString& path, int width, int height,
                            GrowArray<ImageMod*> list, int quality, bool convertToSrgb);

    // renderAndSaveImage of 8-bit rows a decoder may still be writing (StreamedRows), the
    // same pixels and file: the geometry runs beside the decoder, and when the filters
    // work pixel by pixel each row is filtered and converted as it is laid, the saver
    // taking the rows as they are final (RowsReady). complete() is asked after the
    // render; nothing is saved when it says false. False for a list with a border.
    bool renderAndSaveRows(const StreamedRows& source, const std::function<bool()>& complete, MediaInfo info,
                           const GrowString& path, int width, int height, GrowArray<ImageMod*> list, int quality,
                           bool convertToSrgb);

    // The road of a still job, on the calling thread: the source loaded with its
    // metadata, its output depth bitDepth, rendered through the filters and the working
    // profile's filter (stillRenderList) at the size they give, and saved. A photo of
    // 8-bit rows stored upright, whose load converts no profile, is rendered while it
    // decodes, with the same pixels; any other is loaded whole (loadFloatImageFromFile)
    // and rendered (renderAndSaveImage). Failures as those of a job: false, the load's
    // message shown.
    bool renderStillFile(const GrowString& source, const GrowString& destination,
                         const GrowArray<ImageMod*>& filters, int quality, int bitDepth);

    // Under statusMutex then jobListMutex.
    void setProgressText(const GrowString& text);

private:
    struct StillAhead;

    template <typename Source>
    bool renderAndSave(const Source& source, const std::function<bool()>* complete, MediaInfo info,
                       const GrowString& path, int width, int height, GrowArray<ImageMod*> list, int quality,
                       bool convertToSrgb);
    bool renderStill(const GrowString& source, const GrowString& destination, int width, int height,
                     const GrowArray<ImageMod*>& filters, int quality, int bitDepth,
                     std::unique_ptr<StillAhead> ahead, bool mayStream = true);
    void appendJob(ProcessingJob job, const GrowArray<ImageMod*>& filters);
    bool runStillJob(const ProcessingJob& job, std::unique_ptr<StillAhead> ahead);
    bool runVideoJob(const ProcessingJob& job);
    void setErrorFlag();

    std::thread worker;
};

// The list a still job renders: the job's filters plus, unless one of them is a colour
// space filter (at top level or inside a compound), the working profile's filter for
// the loaded file when the preferences ask for one. made receives that filter (or
// null), which the caller deletes after the render.
GrowArray<ImageMod*> stillRenderList(const GrowArray<ImageMod*>& filters, const MediaInfo& info, ImageMod** made);
