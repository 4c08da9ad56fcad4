#pragma once

// ThumbnailCache: small pictures of the stills and videos of the browsing folder, kept
// as files in a cache folder so that hover previews and the file strip need not decode
// the sources again. A background worker makes the missing files one by one; a caller
// that needs a thumbnail first makes it itself. Cache files are the source's whole name
// plus ".png" (PNG and TIFF sources) or ".jpg"; they live for one run: the first worker
// empties the folder. With a cache folder that is not absolute nothing is written or
// deleted on disk: thumbnails are made when asked and kept nowhere.
//
// Locks, always in this order: scan (a rescan, or a worker for its whole run), make
// (one thumbnail being made and stored), entry (the entry list and every entry's info);
// the video lock guards the one media loader, only inside makeThumbnail.

#include "utilities/tsstring.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class IntImage;
class TSMediaLoader;

struct ThumbnailInfo
{
    TSString name; // the source's file name with its extension
    int width = 0; // of the decoded picture or frame, not of the thumbnail
    int height = 0;
};

struct ThumbnailCacheEntry
{
    TSString sourcePath;
    TSString cachePath; // empty when the cache keeps no files
    std::int64_t modificationTime = 0; // of the source; 0 when it cannot be read
    ThumbnailInfo info; // empty until made in this run

    // By source path, then cache path, then modification time.
    bool operator<(const ThumbnailCacheEntry& other) const;
    bool sameFile(const ThumbnailCacheEntry& other) const;
};

// Lower-cased byte order; a name that is a prefix of the other comes first.
bool lessIgnoringCase(const std::string& a, const std::string& b);
// A non-empty path with slashes only and one at its end; an empty path stays empty.
TSString withTrailingSlash(const TSString& path);

class ThumbnailCache
{
public:
    explicit ThumbnailCache(const TSString& cacheFolder);
    // Stops a running worker, and one about to start, and waits until none runs.
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    void setCacheFolder(const TSString& path);
    void setMaxThumbnailSize(int width, int height);
    void enableVideoThumbnails();

    // Lists the browsing folder again (GUI thread). A running worker stops after its
    // current file; cache files of sources that changed or went are deleted.
    void rescanFolder();
    // The worker's body: makes the missing cache files, the first run of the cache
    // after emptying the cache folder (wipe empties it on any run).
    void runWorker(bool wipe);
    // The one way a worker starts: runWorker(false) on a detached thread, counted so
    // that waitForWorkers and the destructor know when none is left.
    void startWorker();
    void waitForWorkers();

    // The entries' source paths in entry order.
    std::vector<TSString> entries();
    // The cache file of the entry with that source path, loaded; the entry's info too.
    bool loadCachedThumbnail(const TSString& path, IntImage& image, ThumbnailInfo* info);
    // The thumbnail from the cache, or made now and stored.
    bool getThumbnail(const TSString& path, IntImage& image, ThumbnailInfo* info);
    // Decodes the source (stills quietly: a damaged file is printed, never shown) and
    // scales it into the thumbnail, keeping its aspect, at least one pixel each way.
    bool makeThumbnail(const TSString& path, IntImage& decoded, IntImage& thumbnail, ThumbnailInfo* info);
    bool isImageExtension(const std::string& extension) const;
    bool isVideoExtension(const std::string& extension) const;

    std::vector<ThumbnailCacheEntry> fEntries; // ascending by lessIgnoringCase of the names
    std::mutex fScanLock;
    std::mutex fEntryLock;
    std::mutex fVideoLock;
    std::mutex fMakeLock;
    TSString fBrowsingFolder; // with a trailing '/'
    TSString fCacheFolder; // with a trailing '/'
    bool fIncludeVideos = false;
    int fMaxWidth = 500;
    int fMaxHeight = 500;
    bool fFirstRun = true;
    std::atomic<bool> fAbortRequest { false }; // a running worker stops after its current file
    std::vector<TSString> fImageExtensions;
    std::vector<TSString> fVideoExtensions;
    std::unique_ptr<TSMediaLoader> fMediaLoader;

    std::atomic<bool> fClosing { false }; // set by the destructor: workers stop and none starts over
    std::mutex fWorkerLock;
    std::condition_variable fWorkersDone;
    int fWorkerCount = 0; // started and not yet finished; under fWorkerLock

private:
    bool keepsFiles() const; // the cache folder is absolute
};
