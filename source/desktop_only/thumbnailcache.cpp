/*
 * Lists a folder of pictures and videos, and makes, stores and serves small versions of them.
 * rescanFolder builds the entry list and a worker then walks it to fill in missing cache files,
 * while getThumbnail serves a caller at once, from a stored file or by making it under the same
 * lock as the worker. Both go through makeThumbnail, which decodes and scales. Folders, size box
 * and video switch are read as these methods run, so they have to be set beforehand. Two flags end
 * unfinished work: one stops the current run, the other closes the cache for good.
 */
#include "thumbnailcache.h"

#include "filters/utility/tscolormanager.h"
#include "media/fileformats.h"
#include "media/intimagefile.h"
#include "media/tsmedialoader.h"
#include "platform/filesystem.h"
#include "utilities/files.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

constexpr float kThumbnailQuality = 90.0f;

TSString cacheFileEnding(const TSString& extension)
{
    return isPngOrTiffExtension(GrowString(extension.c_str())) ? ".png" : ".jpg";
}

bool containsIgnoringCase(const std::vector<TSString>& list, const std::string& extension)
{
    for (const TSString& entry : list)
        if (entry.size() == extension.size() && entry.equalsIgnoreCase(extension))
            return true;
    return false;
}

// The largest size inside maxWidth x maxHeight with a w x h picture's aspect, at least a
// pixel each way; a picture smaller both ways keeps its size.
void thumbnailSize(int w, int h, int maxWidth, int maxHeight, int& targetWidth, int& targetHeight)
{
    // Past this test at least one side reaches the box, so fitting never enlarges the picture.
    if (w < maxWidth && h < maxHeight) {
        targetWidth = w;
        targetHeight = h;
        return;
    }
    const float aspect = float(w) / float(h);
    targetWidth = maxWidth;
    targetHeight = int(float(maxWidth) / aspect);
    // In a 500 x 500 box, 4000 x 2000 has aspect 2 and gives 500 x 250. 2000 x 4000 has aspect 0.5
    // and would be 1000 high, so the height becomes 500 and the width 250.
    if (targetHeight > maxHeight) {
        targetWidth = int(float(maxHeight) * aspect);
        targetHeight = maxHeight;
    }
    // Truncation can reach 0: 10000 x 10 has aspect 1000, and 500 / 1000 is cut to 0, which
    // becomes 1.
    targetWidth = std::max(1, targetWidth);
    targetHeight = std::max(1, targetHeight);
}

// The thumbnail of a fullWidth x fullHeight picture from the picture as loaded, which
// may be a reduced decode of it: area-sampled to the size the whole picture gives; a
// picture smaller than the box both ways is kept as it is.
bool scaleIntoBox(const IntImage& picture, int fullWidth, int fullHeight, int maxWidth, int maxHeight,
                  IntImage& thumbnail)
{
    // A reduced decode must not be copied as it is, hence the comparison of the loaded size with
    // the full one.
    if (fullWidth < maxWidth && fullHeight < maxHeight && picture.width == fullWidth && picture.height == fullHeight)
        return thumbnail.copyFrom(picture);
    int targetWidth = 0;
    int targetHeight = 0;
    thumbnailSize(fullWidth, fullHeight, maxWidth, maxHeight, targetWidth, targetHeight);
    if (!thumbnail.resize(targetWidth, targetHeight, picture.layout, picture.depth))
        return false;
    scaleToFill(picture, targetWidth, targetHeight, &thumbnail);
    return thumbnail.data != nullptr;
}

} // namespace

// Compares the same three fields as sameFile and leaves out info. rescanFolder needs this:
// lower_bound finds the place by this order, and sameFile then tells whether the entry there is
// the same one.
bool ThumbnailCacheEntry::operator<(const ThumbnailCacheEntry& other) const
{
    if (sourcePath != other.sourcePath)
        return sourcePath < other.sourcePath;
    if (cachePath != other.cachePath)
        return cachePath < other.cachePath;
    return modificationTime < other.modificationTime;
}

bool ThumbnailCacheEntry::sameFile(const ThumbnailCacheEntry& other) const
{
    return sourcePath == other.sourcePath && cachePath == other.cachePath && modificationTime == other.modificationTime;
}

// Names that differ only in case count as equal, so a sort leaves their order among themselves
// open.
bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return TSString(a).toLower() < TSString(b).toLower();
}

// The slash at the end lets rescanFolder join folder and name with a plain +.
TSString withTrailingSlash(const TSString& path)
{
    if (path.empty())
        return path;
    TSString result = path;
    result.toForwardSlashes();
    if (result.back() != '/')
        result += '/';
    return result;
}

ThumbnailCache::ThumbnailCache(const TSString& cacheFolder)
{
    if (!cacheFolder.empty())
        setCacheFolder(cacheFolder);
    for (const std::string& extension : getOpenImageExtensions())
        fImageExtensions.emplace_back(extension);
    fMediaLoader.reset(TSMediaLoader::create());
    std::vector<TSString> videoFormats;
    TSMediaLoader::getVideoFormats(videoFormats, nullptr);
    // An entry such as "mpeg mpg" names several extensions.
    for (TSString rest : videoFormats)
        while (!rest.empty()) {
            // takeToken shortens rest, which is what ends the loop; rest is a copy, so the format
            // list stays whole.
            TSString extension = rest.takeToken();
            if (!extension.empty())
                fVideoExtensions.push_back(extension);
        }
}

// The closing flag is set before the wait, so startWorker refuses new threads while the counted
// ones finish.
ThumbnailCache::~ThumbnailCache()
{
    fClosing = true;
    fAbortRequest = true;
    waitForWorkers();
    // A runWorker called directly is not counted by startWorker; taking its lock waits for that
    // one too.
    const std::lock_guard<std::mutex> scan(fScanLock);
}

// Entries already listed keep their old cache paths until the next rescanFolder.
void ThumbnailCache::setCacheFolder(const TSString& path)
{
    fCacheFolder = withTrailingSlash(path);
}

void ThumbnailCache::setMaxThumbnailSize(int width, int height)
{
    fMaxWidth = width;
    fMaxHeight = height;
}

// Videos enter the entry list at the next rescanFolder, which is where the extensions are
// filtered.
void ThumbnailCache::enableVideoThumbnails()
{
    fIncludeVideos = true;
}

// Guards the disk: runWorker empties the cache folder only when this holds, and rescanFolder
// otherwise leaves the cache paths empty.
bool ThumbnailCache::keepsFiles() const
{
    return !fCacheFolder.empty() && fCacheFolder[0] == '/';
}

bool ThumbnailCache::isImageExtension(const std::string& extension) const
{
    return containsIgnoringCase(fImageExtensions, extension);
}

bool ThumbnailCache::isVideoExtension(const std::string& extension) const
{
    return containsIgnoringCase(fVideoExtensions, extension);
}

void ThumbnailCache::rescanFolder()
{
    // Set before locking, or this would wait for the worker's whole run instead of its current
    // file. It is cleared once the lock is held, so that the next worker is not stopped by it.
    fAbortRequest = true;
    const std::lock_guard<std::mutex> scan(fScanLock);
    fAbortRequest = false;

    std::vector<TSString> names = listDirectory(fBrowsingFolder);
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    const bool onDisk = keepsFiles();
    std::vector<ThumbnailCacheEntry> listed;
    listed.reserve(names.size());
    for (const TSString& name : names) {
        ThumbnailCacheEntry entry;
        entry.sourcePath = fBrowsingFolder + name;
        if (onDisk)
            entry.cachePath = fCacheFolder + name + cacheFileEnding(name.fileExtension());
        entry.sourcePath.fileExists(&entry.modificationTime);
        listed.push_back(std::move(entry));
    }

    // Held to the end, so that readers see either the old list or the new one, and no cache file
    // is deleted while loadCachedThumbnail reads it.
    const std::lock_guard<std::mutex> entryLock(fEntryLock);
    std::vector<ThumbnailCacheEntry> current = fEntries;
    // fEntries is in name order regardless of case, which lower_bound with operator< cannot
    // search; hence a sorted copy.
    std::sort(current.begin(), current.end());
    for (ThumbnailCacheEntry& entry : listed) {
        const auto same = std::lower_bound(current.begin(), current.end(), entry);
        // Without its info an unchanged file would count as not found in getThumbnail and be made
        // again.
        if (same != current.end() && same->sameFile(entry))
            entry.info = same->info;
    }
    // What the list no longer holds unchanged is stale: a changed file, or every file
    // of the previous folder.
    std::vector<ThumbnailCacheEntry> sortedListed = listed;
    // A copy is sorted because listed must keep the name order for fEntries.
    std::sort(sortedListed.begin(), sortedListed.end());
    for (const ThumbnailCacheEntry& old : current) {
        const auto same = std::lower_bound(sortedListed.begin(), sortedListed.end(), old);
        // A source whose time went from 100 to 200 has no match here: its cache file is removed
        // and its new entry has no info, so the next worker makes it again.
        if (same != sortedListed.end() && same->sameFile(old))
            continue;
        if (!old.cachePath.empty() && old.cachePath.fileExists())
            removeFile(old.cachePath);
    }
    fEntries.clear();
    for (ThumbnailCacheEntry& entry : listed) {
        const TSString extension = entry.sourcePath.fileName().fileExtension();
        if (isImageExtension(extension) || (fIncludeVideos && isVideoExtension(extension)))
            fEntries.push_back(std::move(entry));
    }
}

void ThumbnailCache::runWorker(bool wipe)
{
    const std::lock_guard<std::mutex> scan(fScanLock);
    // A worker that waited for the lock while the cache was closing does nothing.
    if (!fClosing) {
        if (fFirstRun) {
            fFirstRun = false;
            wipe = true;
        }
        if (keepsFiles()) {
            if (wipe)
                removeDirectoryTree(fCacheFolder);
            ensureDirectoryPath(fCacheFolder);
        }
        // Only a rescan changes the list's shape, and it waits for the scan lock.
        for (std::size_t i = 0; i < fEntries.size() && !fClosing; ++i) {
            {
                // Held for one file at a time, so a getThumbnail call can get in between two
                // files. The test for the file is made under it, so one that getThumbnail has just
                // stored is not made twice.
                const std::lock_guard<std::mutex> make(fMakeLock);
                const ThumbnailCacheEntry& entry = fEntries[i];
                if (!entry.cachePath.empty() && !entry.cachePath.fileExists()) {
                    IntImage decoded;
                    IntImage thumbnail;
                    ThumbnailInfo info;
                    if (makeThumbnail(entry.sourcePath, decoded, thumbnail, &info)) {
                        saveIntImageFile(entry.cachePath, thumbnail, kThumbnailQuality, nullptr);
                        // Taken only for the assignment: readers of the list need not wait for a
                        // decode.
                        const std::lock_guard<std::mutex> entryLock(fEntryLock);
                        fEntries[i].info = info;
                    }
                }
            }
            // Sleeps with the make lock released, which gives a waiting getThumbnail its chance to
            // take it.
            sleepSeconds(0.001f);
            if (fAbortRequest)
                break;
        }
    }
    // The request is used up by this run. Closing does not depend on it, as fClosing stays set.
    fAbortRequest.exchange(false);
}

void ThumbnailCache::startWorker()
{
    {
        const std::lock_guard<std::mutex> lock(fWorkerLock);
        if (fClosing)
            return;
        // Counted under the lock that guards the fClosing test and before the thread exists: a
        // closing cache either sees this worker in the count or keeps it from starting.
        ++fWorkerCount;
    }
    std::thread([this] {
        runWorker(false);
        // Notified under the lock: once it is released the cache may be gone.
        const std::lock_guard<std::mutex> lock(fWorkerLock);
        --fWorkerCount;
        fWorkersDone.notify_all();
    }).detach();
}

// Does not ask the workers to stop; without an abort request this lasts until their runs are
// through.
void ThumbnailCache::waitForWorkers()
{
    std::unique_lock<std::mutex> lock(fWorkerLock);
    fWorkersDone.wait(lock, [this] { return fWorkerCount == 0; });
}

std::vector<TSString> ThumbnailCache::entries()
{
    const std::lock_guard<std::mutex> entryLock(fEntryLock);
    std::vector<TSString> paths;
    paths.reserve(fEntries.size());
    for (const ThumbnailCacheEntry& entry : fEntries)
        paths.push_back(entry.sourcePath);
    return paths;
}

// Goes through the list linearly and loads under the entry lock. info is filled once the cache
// file exists, even when loading it then fails, so check the result first.
bool ThumbnailCache::loadCachedThumbnail(const TSString& path, IntImage& image, ThumbnailInfo* info)
{
    const std::lock_guard<std::mutex> entryLock(fEntryLock);
    bool loaded = false;
    for (const ThumbnailCacheEntry& entry : fEntries) {
        if (entry.sourcePath != path || entry.cachePath.empty() || !entry.cachePath.fileExists())
            continue;
        loaded = loadIntImageFile(entry.cachePath, image, false, nullptr, nullptr, LoadFailureNotice::Printed);
        if (info)
            *info = entry.info;
    }
    return loaded;
}

bool ThumbnailCache::getThumbnail(const TSString& path, IntImage& image, ThumbnailInfo* info)
{
    // The worker stores the file before the info, both under the make lock: a file met
    // without that lock may still have no info (a size of 0 x 0), so it counts as found
    // only with its info. One without info under the lock was not made by this cache
    // (another program's, of the same name): it is made again.
    ThumbnailInfo found;
    if (loadCachedThumbnail(path, image, &found) && found.width > 0) {
        if (info)
            *info = found;
        return true;
    }
    // Waits for at most the thumbnail in progress, since the worker gives this lock up after each
    // file.
    const std::lock_guard<std::mutex> make(fMakeLock);
    // The worker may have made it meanwhile.
    if (loadCachedThumbnail(path, image, &found) && found.width > 0) {
        if (info)
            *info = found;
        return true;
    }
    IntImage decoded;
    if (!makeThumbnail(path, decoded, image, info))
        return false;
    // The path is copied out so that the file is written without the entry lock. For a source that
    // is not in the list it stays empty, and the thumbnail is returned but not stored.
    TSString cachePath;
    {
        const std::lock_guard<std::mutex> entryLock(fEntryLock);
        for (ThumbnailCacheEntry& entry : fEntries)
            if (entry.sourcePath == path) {
                if (info)
                    entry.info = *info;
                cachePath = entry.cachePath;
                break;
            }
    }
    if (!cachePath.empty())
        saveIntImageFile(cachePath, image, kThumbnailQuality, nullptr);
    return true;
}

bool ThumbnailCache::makeThumbnail(const TSString& path, IntImage& decoded, IntImage& thumbnail, ThumbnailInfo* info)
{
    std::printf("CACHE MAKING NEW THUMB %s\n", path.c_str());
    std::fflush(stdout);
    const TSString extension = path.fileExtension();
    bool ok = false;
    int fullWidth = 0;
    int fullHeight = 0;
    if (isImageExtension(extension)) {
        // Decoded only as large as the thumbnail needs, where the file allows it.
        const NeededSize needed = [this](int w, int h, int& neededWidth, int& neededHeight) {
            // Same formula as in scaleIntoBox, so the decode is asked for the very size the
            // thumbnail will have.
            thumbnailSize(w, h, fMaxWidth, fMaxHeight, neededWidth, neededHeight);
        };
        ok = loadIntImageFileReduced(path, decoded, true, needed, &fullWidth, &fullHeight, LoadFailureNotice::Printed);
    } else if (fIncludeVideos && isVideoExtension(extension)) {
        // Covers everything from open to close, because all callers share the one loader.
        const std::lock_guard<std::mutex> video(fVideoLock);
        if (fMediaLoader->open(path)) {
            const std::vector<std::uint8_t> icc = fMediaLoader->iccProfile();
            VideoLoaderSaverTime time(0, 30000);
            std::vector<int> audio;
            ok = fMediaLoader->readVideoFrameSkippingAudio(decoded, time, audio) == kMediaDelivered;
            if (ok && !icc.empty()) {
                const TSColorManager manager(icc.data(), icc.size());
                // Frames whose profile is already of the display kind are left as they are; others
                // with a profile are converted.
                if (manager.profileKind != kColorSpaceDisplay)
                    applyColorTransform(decoded, manager);
            }
        }
        fMediaLoader->close();
    }
    if (!ok || decoded.width < 1 || decoded.height < 1)
        return false;
    // The video branch leaves these at 0, so the frame's own size stands for the full one.
    if (fullWidth < 1 || fullHeight < 1) {
        fullWidth = decoded.width;
        fullHeight = decoded.height;
    }
    if (!scaleIntoBox(decoded, fullWidth, fullHeight, fMaxWidth, fMaxHeight, thumbnail))
        return false;
    // Written last, so a failed call leaves the caller's info untouched.
    if (info) {
        info->width = fullWidth;
        info->height = fullHeight;
        info->name = path.fileName();
    }
    return true;
}
