#include "filters/engine/videorenderloop.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/processedimagestate.h"
#include "filters/engine/processingqueue.h"
#include "filters/engine/renderregion.h"
#include "filters/utility/outputgeometry.h"
#include "media/videoloader.h"
#include "media/videosaver.h"
#include "platform/numbertext.h"
#include "utilities/floatimage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

struct PendingFrame
{
    FloatImage* image;
    VideoLoaderSaverTime time;
};

struct PendingAudio
{
    GrowArray<int>* samples;
    VideoLoaderSaverTime time;
};

// Where the job's in and out points put a frame or chunk of the source. The picture runs
// from the frame shown at the in point (the first at or after it) to the frame shown at
// the out point, and the output starts with that first frame; the sound is cut to the
// same stretch.
struct TimeLimits
{
    VideoLoaderSaverTime start; // the origin of the output once originKnown
    bool hasStart = false;
    bool originKnown = true;
    VideoLoaderSaverTime end;
    bool hasEnd = false;
    bool reachedEnd = false; // a frame at or after the end was written: it was the last

    bool frameWithin() const { return !hasEnd || !reachedEnd; }
    void frameWritten(const VideoLoaderSaverTime& t)
    {
        if (hasEnd && rescaleMediaTicks(t.value, t.timescale, end.timescale) >= end.value)
            reachedEnd = true;
    }
    // The time in the output: the source time less the start.
    VideoLoaderSaverTime shifted(const VideoLoaderSaverTime& t) const
    {
        if (!hasStart)
            return t;
        return VideoLoaderSaverTime(t.value - rescaleMediaTicks(start.value, start.timescale, t.timescale),
                                    t.timescale);
    }
};

// a - b, saturating to the 64-bit range.
std::int64_t saturatingDifference(std::int64_t a, std::int64_t b)
{
    const __int128 d = static_cast<__int128>(a) - b;
    return d > INT64_MAX ? INT64_MAX : d < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(d);
}

// What to do with the oldest audio chunk.
enum class ChunkFate { Write, Wait, Drop, Finish };

// Cuts a chunk of sample pairs at rate to the stretch from the origin to the end of the
// picture (videoEnd, when known): the samples before the origin go, and so do those past
// the picture's end. A chunk reaching past the out point waits until the picture's end
// is known.
ChunkFate fitChunk(GrowArray<int>& samples, VideoLoaderSaverTime& time, int rate, const TimeLimits& limits,
                   const VideoLoaderSaverTime* videoEnd)
{
    if (rate <= 0 || time.timescale <= 0)
        return ChunkFate::Write;
    const std::int64_t pairs = samples.count / 2;
    if (limits.hasStart) {
        const std::int64_t origin = rescaleMediaTicks(limits.start.value, limits.start.timescale, time.timescale);
        if (time.value < origin) {
            const std::int64_t early = rescaleMediaTicks(saturatingDifference(origin, time.value), time.timescale, rate);
            if (early >= pairs)
                return ChunkFate::Drop;
            std::copy(samples.items + 2 * early, samples.items + samples.count, samples.items);
            samples.count -= static_cast<int>(2 * early);
            time.value = origin;
        }
    }
    if (!limits.hasEnd)
        return ChunkFate::Write;
    const __int128 chunkEnd = static_cast<__int128>(time.value) + rescaleMediaTicks(samples.count / 2, rate, time.timescale);
    if (!videoEnd)
        return chunkEnd <= rescaleMediaTicks(limits.end.value, limits.end.timescale, time.timescale) ? ChunkFate::Write
                                                                                                      : ChunkFate::Wait;
    const std::int64_t last = rescaleMediaTicks(videoEnd->value, videoEnd->timescale, time.timescale);
    if (time.value >= last)
        return ChunkFate::Finish;
    if (chunkEnd > last) {
        const std::int64_t kept = rescaleMediaTicks(saturatingDifference(last, time.value), time.timescale, rate);
        samples.count = static_cast<int>(2 * std::clamp<std::int64_t>(kept, 0, samples.count / 2));
        if (samples.count == 0)
            return ChunkFate::Finish;
    }
    return ChunkFate::Write;
}

// Turns the loader a quarter at a time until it stands as the job wants, or is back
// where it began (a loader that cannot turn stays as it is).
void orientLoader(VideoLoader& loader, int wanted)
{
    const int original = loader.orientation();
    for (int turn = 0; turn < 4 && loader.orientation() != wanted; ++turn) {
        loader.rotate(true);
        if (loader.orientation() == original)
            break;
    }
}

// The number of frames between the in and out points, for the progress.
int framesInRange(int frameCount, double durationSeconds, const TimeLimits& limits)
{
    if (!limits.hasStart && !limits.hasEnd)
        return frameCount;
    if (!(durationSeconds > 0.0))
        return frameCount;
    const double last = limits.hasEnd ? limits.end.seconds() : durationSeconds;
    const double first = limits.hasStart ? limits.start.seconds() : 0.0;
    const double frames = std::ceil((last - first) / durationSeconds * frameCount);
    return frames > 0.0 ? static_cast<int>(std::min(frames, double(std::numeric_limits<int>::max()))) : 0;
}

// The output size: the job's, else what crop, border and output size make of the
// oriented frame; each side then even.
void outputSize(VideoLoader& loader, const GrowArray<ImageMod*>& list, int& width, int& height)
{
    if (width < 1 || height < 1)
        computeOutputGeometry(&width, &height, nullptr, nullptr, loader.width(true), loader.height(true), list, 0, 0);
    width = width / 2 * 2;
    height = height / 2 * 2;
}

void removeColorSpaceFilters(GrowArray<ImageMod*>& list)
{
    for (int i = list.count - 1; i >= 0; --i)
        if (list[i]->tags.indexOf(kTagColorProfile) >= 0)
            list.removeAt(i);
}

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

GrowString videoProgressText(const GrowString& fileName, const std::deque<std::int64_t>& stamps, int rendered,
                             int frameCount, float& shownEstimate)
{
    if (rendered <= 1)
        return GrowString("Processing...");
    const std::int64_t elapsed = stamps.empty() ? 0 : (stamps.back() - stamps.front()) / 1000000;
    const double secondsPerFrame =
        stamps.empty() ? 0.0 : static_cast<double>(elapsed) * 0.001 / static_cast<double>(stamps.size());
    // An unknown frame count, or more frames than counted, leaves nothing to wait for.
    float estimate = frameCount > 0 ? static_cast<float>(secondsPerFrame * (frameCount - rendered) / 60.0) : 0.0f;
    if (!(estimate > 0.0f))
        estimate = 0.0f;
    if (estimate < shownEstimate || estimate > shownEstimate + 1.0f / 12.0f || rendered <= 10)
        shownEstimate = estimate;
    const float shown = std::min(shownEstimate, 999999.0f);
    const int minutes = static_cast<int>(shown);
    const int seconds = static_cast<int>(std::clamp((shown - static_cast<float>(minutes)) * 60.0f, 0.0f, 59.0f));
    const double fraction = frameCount > 0 ? static_cast<double>(rendered) / frameCount * 100.0 : 0.0;
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 100.0));
    return GrowString(formatC("%s, %i%% done, %02i:%02i left", fileName.c_str(), percent, minutes, seconds).c_str());
}

bool renderVideoJob(ProcessingQueue& queue, VideoLoader& loader, VideoSaver& saver, const GrowString& source,
                    const GrowString& destination, int width, int height, int orientation,
                    const GrowArray<ImageMod*>& filters, int quality, int codec, const VideoLoaderSaverTime* start,
                    const VideoLoaderSaverTime* end, bool withAudio)
{
    GrowArray<ImageMod*> list = filters;
    if (!loader.open(source)) {
        loader.close();
        return false;
    }
    orientLoader(loader, orientation);

    TimeLimits limits;
    if (start) {
        limits.start = *start;
        limits.hasStart = true;
        // From a later in point the output starts with the first frame read.
        limits.originKnown = start->value <= 0;
    }
    const VideoLoaderSaverTime duration = loader.duration();
    if (end && end->seconds() < duration.seconds()) {
        limits.end = *end;
        limits.hasEnd = true;
    }
    const std::int64_t frameDuration = loader.frameDurationValue();
    const int timescale = loader.timescale();
    const int sampleRate = loader.audioSampleRate();
    const int frameCount = framesInRange(loader.frameCount(), duration.seconds(), limits);
    const bool copyAudio = withAudio && loader.hasAudio();

    outputSize(loader, list, width, height);
    if (width < 2 || height < 2) {
        loader.close();
        return false;
    }
    const VideoLoaderSaverTime frameRate(timescale, static_cast<std::int32_t>(frameDuration));
    if (!saver.open(destination, width, height, frameRate, timescale, copyAudio, sampleRate,
                    static_cast<float>(quality) * 0.01f, codec, loader.getFormatInformation())) {
        loader.close();
        return false;
    }
    // Not snapped: the first frame is the one shown at the in point, at or after it.
    if (limits.hasStart)
        loader.seek(limits.start.value, limits.start.timescale, false, true);
    else
        loader.seek(0, loader.timescale(), false, true);

    // Colour-space filters at the top level are for stills: no video frame goes
    // through one. Removed once, since the list does not change during the job.
    removeColorSpaceFilters(list);

    ProcessedImageState state(false, 540);
    const GrowString fileName = destination.fileName();
    FloatImage input;
    GrowArray<int>* audioBuffer = nullptr;
    FloatImage* spare = nullptr;
    std::deque<PendingFrame> pendingFrames;
    std::deque<PendingAudio> pendingAudio;
    std::deque<std::int64_t> stamps;
    float shownEstimate = -1.0f;
    int rendered = 0;
    int refusedVideo = 0;
    int refusedAudio = 0;
    bool failed = false;
    bool moreToRead = true;
    bool videoDone = false;
    bool audioDone = !withAudio;
    // The end of the picture written so far: the last frame's time and length.
    VideoLoaderSaverTime videoEnd;
    bool anyFrameWritten = false;

    while (moreToRead || !pendingFrames.empty() || !pendingAudio.empty()) {
        if (copyAudio && !audioBuffer)
            audioBuffer = new GrowArray<int>();
        VideoLoaderSaverTime time;
        // Without audio to copy the loader reads video only.
        const int result = loader.readFrame(input, copyAudio ? audioBuffer : nullptr, &time);
        const bool gotPacket = result == kVideoReadAudio || result == kVideoReadVideo;
        bool frameRendered = false;

        if (result == kVideoReadVideo && !videoDone) {
            FloatImage* output = spare ? spare : new FloatImage();
            spare = nullptr;
            applyGeometryFilters(input, *output, list, width, height, true, nullptr);
            if (list.count > 0) {
                RenderRegion region;
                region.fullWidth = output->width;
                region.fullHeight = output->height;
                region.frameLeft = output->marginLeft;
                region.frameRight = output->marginRight;
                region.frameTop = output->marginTop;
                region.frameBottom = output->marginBottom;
                region.scale = output->scale;
                state.start(list, output, output, rendered, &region);
            }
            ++rendered;
            if (!limits.originKnown) {
                limits.start = time;
                limits.originKnown = true;
            }
            pendingFrames.push_back({output, time});
            frameRendered = true;
        } else if (result == kVideoReadAudio && withAudio && !audioDone && audioBuffer) {
            pendingAudio.push_back({audioBuffer, time});
            audioBuffer = nullptr;
        } else if ((videoDone && audioDone) || result == kVideoReadEnd || result == kVideoReadFailed) {
            moreToRead = false;
        }
        if (!moreToRead)
            limits.originKnown = true; // no frame came: the in point itself

        bool wroteAnything = false;
        for (;;) {
            bool wrote = false;
            if (!videoDone && !pendingFrames.empty()) {
                const PendingFrame frame = pendingFrames.front();
                if (!limits.frameWithin()) {
                    videoDone = true;
                    for (const PendingFrame& f : pendingFrames)
                        delete f.image;
                    pendingFrames.clear();
                } else if (saver.writeVideoFrame(*frame.image, limits.shifted(frame.time))) {
                    pendingFrames.pop_front();
                    limits.frameWritten(frame.time);
                    const std::int64_t shown = rescaleMediaTicks(frameDuration, timescale, frame.time.timescale);
                    videoEnd = VideoLoaderSaverTime(frame.time.value + std::max<std::int64_t>(shown, 0),
                                                    frame.time.timescale);
                    anyFrameWritten = true;
                    if (spare)
                        delete frame.image;
                    else
                        spare = frame.image;
                    refusedVideo = 0;
                    wrote = true;
                    if (!loader.hasMoreVideo() && pendingFrames.empty())
                        saver.endVideo();
                } else {
                    ++refusedVideo;
                }
            }
            if (!audioDone && !pendingAudio.empty() && limits.originKnown) {
                PendingAudio& chunk = pendingAudio.front();
                // The picture's end is known once it is done, or once reading has ended
                // and every frame is written.
                const bool pictureEnded = videoDone || (!moreToRead && pendingFrames.empty());
                const VideoLoaderSaverTime pictureEnd = anyFrameWritten ? videoEnd : limits.start;
                const ChunkFate fate
                    = limits.hasEnd || limits.hasStart
                          ? fitChunk(*chunk.samples, chunk.time, sampleRate, limits, pictureEnded ? &pictureEnd : nullptr)
                          : ChunkFate::Write;
                if (fate == ChunkFate::Finish) {
                    audioDone = true;
                    for (const PendingAudio& a : pendingAudio)
                        delete a.samples;
                    pendingAudio.clear();
                } else if (fate == ChunkFate::Drop
                           || (fate == ChunkFate::Write && saver.writeAudio(*chunk.samples, limits.shifted(chunk.time)))) {
                    // Its buffer becomes the next read's when there is none.
                    GrowArray<int>* samples = chunk.samples;
                    pendingAudio.pop_front();
                    if (audioBuffer) {
                        delete samples;
                    } else {
                        samples->count = 0;
                        audioBuffer = samples;
                    }
                    wrote = true;
                    if (fate == ChunkFate::Write) {
                        refusedAudio = 0;
                        if (!loader.hasMoreAudio() && pendingAudio.empty())
                            saver.endAudio();
                    }
                } else if (fate == ChunkFate::Write) {
                    ++refusedAudio;
                }
            }
            if (refusedVideo >= kMaxRefusedWrites || refusedAudio >= kMaxRefusedWrites)
                failed = true;
            if (!wrote || failed)
                break;
            wroteAnything = true;
        }
        if (failed)
            break;

        if (frameRendered) {
            stamps.push_back(steadyNanoseconds());
            while (stamps.size() > static_cast<std::size_t>(kProgressTimeWindow))
                stamps.pop_front();
            queue.setProgressText(videoProgressText(fileName, stamps, rendered, frameCount, shownEstimate));
        }

        {
            const std::lock_guard<std::mutex> status(queue.statusMutex);
            if (queue.cancelState == kCancelRunning || queue.cancelState == kCancelAll) {
                const std::lock_guard<std::mutex> jobs(queue.jobListMutex);
                queue.progressText = GrowString("Cancelling...");
                if (queue.cancelState == kCancelRunning)
                    queue.cancelState = kCancelNone;
                break;
            }
        }

        if (!gotPacket && !wroteAnything) {
            if (pendingAudio.empty()) {
                saver.endAudio();
            } else if (!pendingFrames.empty()) {
                // Reading has ended and the encoder took neither: what is left is lost.
                failed = true;
                break;
            } else {
                saver.endVideo();
            }
        }
    }

    delete spare;
    delete audioBuffer;
    for (const PendingFrame& f : pendingFrames)
        delete f.image;
    for (const PendingAudio& a : pendingAudio)
        delete a.samples;
    const bool finished = saver.finish();
    loader.close();
    return finished && !failed;
}
