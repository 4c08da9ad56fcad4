#pragma once

// The video render loop of a processing queue's video job: decode a frame, lay it into
// the output size through the geometry filters, render it through the job's filters,
// encode it, and pass the source's audio through, while the queue's progressText shows
// the progress and its cancelState is watched. Runs on the queue's worker thread with
// videoMutex held.

#include "media/videoloadersavertime.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <cstdint>
#include <deque>

class ImageMod;
class ProcessingQueue;
class VideoLoader;
class VideoSaver;

// Consecutive refusals of one frame or audio chunk by the encoder after which the job
// ends as failed.
constexpr int kMaxRefusedWrites = 16;

// Frame time stamps kept for the estimate of the time left.
constexpr int kProgressTimeWindow = 500;

// True when the encoder was opened and the file finished, also when the job was
// cancelled (the output then holds the frames written so far). False when the source
// or the encoder could not be opened, the output would be smaller than 2 x 2, the
// encoder kept refusing a frame or chunk, or the file could not be completed. The
// filters stay the caller's; colour-space filters at the top level of the list are
// not applied to video frames.
bool renderVideoJob(ProcessingQueue& queue, VideoLoader& loader, VideoSaver& saver, const GrowString& source,
                    const GrowString& destination, int width, int height, int orientation,
                    const GrowArray<ImageMod*>& filters, int quality, int codec, const VideoLoaderSaverTime* start,
                    const VideoLoaderSaverTime* end, bool withAudio);

// The progress of a video job after `rendered` of `frameCount` frames, the newest
// steady-clock stamps (nanoseconds) last: "Processing..." for the first frame, then
// "<file name>, <percent>% done, <mm>:<ss> left". shownEstimate (minutes, -1 at first)
// keeps the time left as last shown: after ten frames it moves down, or up only by
// more than five seconds. Percent and time left stay in range for any counts.
GrowString videoProgressText(const GrowString& fileName, const std::deque<std::int64_t>& stamps, int rendered,
                             int frameCount, float& shownEstimate);
