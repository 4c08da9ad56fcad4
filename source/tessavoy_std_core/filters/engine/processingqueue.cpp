#include "filters/engine/processingqueue.h"

#include "media/intimagefile.h"

namespace {

bool saveStill(const std::string& path, const IntImage& image, float quality, const MediaInfo* info)
{
    return saveIntImageFile(path, image, quality, info);
}

} // namespace

ProcessingQueue::ProcessingQueue()
    : saver(saveStill)
{
}

void ProcessingQueue::setStatusName(const GrowString& name)
{
    const std::lock_guard<std::mutex> status(statusLock);
    const std::lock_guard<std::mutex> jobs(jobLock);
    const int colon = statusText.find(GrowString(": "));
    statusText = colon < 0 ? name : name + statusText.substring(colon, statusText.length() - 1);
}
