#pragma once

// ProcessedImageState: the render state of one display, preview or output render. It
// renders a filter stack over an image on clones of the filters (so the GUI thread
// may go on editing the tray's own), keeps the image after the unchanged prefix of the
// stack for the next render, and lets its owner cancel a running render.
//
// Locks: runToken admits one render at a time. It is taken by whoever makes the
// request (start, or an owner that fills the request itself) and given back by launch
// on the thread that rendered, so it is a semaphore, not a mutex. stateLock guards the
// flags, the clone list and the cache indexes, and is held only briefly: never while a
// filter runs, so a cancel can be set at any time and is seen before the next filter.

#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/growarray.h"

#include <mutex>
#include <semaphore>

class ImageMod;

// The small copy of a picture that filters measuring the whole of it look at: at most
// 200 pixels on its long side and at least 1 on the other, nearest-neighbour sampled.
// Null when it cannot be allocated; the caller deletes it.
FloatImage* makeAnalysisCopy(const FloatImage& source);

class ProcessedImageState
{
public:
    bool cacheEnabled;
    int tileSize;                     // at least 16; for the owners' tiled drawing
    FloatImage* cacheImage = nullptr; // owned: the stack's image after filter cachedIndex
    GrowArray<ImageMod*> clones;      // owned clones of the flat stack last launched
    int cachedIndex = -1;             // -1: the cache holds nothing usable
    int cacheAt = -1;                 // the running render stores its image after this filter
    int frameNumber = 0;
    RenderRegion* activeRegion = nullptr; // &regionCopy when the request had a region
    RenderRegion regionCopy;
    bool done = true;      // no render is running
    bool finished = false; // the last render went through the whole stack
    bool cancelRequested = false;
    FloatImage* floatSource = nullptr; // the request's images; a null target renders in place
    FloatImage* floatTarget = nullptr;
    ByteImage* byteSource = nullptr;
    ByteImage* byteTarget = nullptr;
    GrowArray<FloatImage*> images; // images the owner parks here; the destructor frees them
    std::mutex stateLock;
    std::binary_semaphore runToken{1};

    ProcessedImageState(bool cacheEnabled, int tileSize);
    ~ProcessedImageState(); // waits for a running render first
    ProcessedImageState(const ProcessedImageState&) = delete;
    ProcessedImageState& operator=(const ProcessedImageState&) = delete;

    // Takes runToken (waiting for a running render), stores the request and renders it
    // on the calling thread. The list is consumed (its filters are not).
    void start(GrowArray<ImageMod*> list, FloatImage* source, FloatImage* target, int frame,
               const RenderRegion* region);
    void start(GrowArray<ImageMod*> list, ByteImage* source, ByteImage* target, int frame,
               const RenderRegion* region);

    // For owners that take runToken and fill the request themselves: stores the frame
    // and a copy of the region (or none).
    void setRequest(int frame, const RenderRegion* region);

    // Expects runToken held and the request stored; prepares the clones and the cache
    // point, renders, and releases runToken when the render ends.
    void launch(GrowArray<ImageMod*> list, FloatImage* source, FloatImage* target);
    void launch(GrowArray<ImageMod*> list, ByteImage* source, ByteImage* target);

    // After any running render: drops the cached image.
    void clearCache();

    // Apply the clones to the source (or to a copy of it in target).
    void renderFloat(FloatImage& source, FloatImage* target);
    void renderByte(ByteImage& source, ByteImage* target);

    bool isBusy();
    // What the owners do to stop a render: ask for the cancel, then wait in 10 ms steps
    // until no render is running.
    void cancelAndWait();

private:
    void prepareLaunch(GrowArray<ImageMod*>& list, int sourceWidth, int sourceHeight);
    template <typename Image>
    void launchWith(GrowArray<ImageMod*>& list, Image* source, Image* target);
    template <typename Image>
    void render(Image& source, Image* target);
    void endRender(bool completed);
};
