#pragma once

// ProcessingQueue: the part of the batch and save queue that the output render uses:
// the status text shown for the running job and its two locks. The status lock is
// always taken before the job lock. The saver is a seam so that a render can be
// checked without writing files; it defaults to the still-image saver.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <mutex>
#include <string>

class FloatImage;
class ImageMod;
class IntImage;
class MediaInfo;

class ProcessingQueue
{
public:
    using Saver = bool (*)(const std::string& path, const IntImage& image, float quality, const MediaInfo* info);

    std::mutex statusLock; // guards the texts
    std::mutex jobLock;    // guards the job list
    GrowString statusText; // "<file name>: <progress>"
    Saver saver;

    ProcessingQueue();

    // Under both locks, the part of the status text before ": " becomes the name.
    void setStatusName(const GrowString& name);

    // Renders the source through the list (renderToOutputImage) into an 8- or 16-bit
    // image by info's bit depth and hands it to the saver with info, which takes the
    // output's colour profile. Returns what the saver returns. The list is consumed.
    bool renderAndSaveImage(const FloatImage& source, MediaInfo info, const GrowString& path, int width, int height,
                            GrowArray<ImageMod*> list, int quality, bool convertToSrgb);
};
