/*
 * Compares a mask with its copy from before a stroke and keeps the old pixels of the area that
 * differs. The constructor takes the copy, capture reduces it to fRegion once the stroke is done,
 * and each undo trades fRegion with the mask. Both capture and undo hold the mask's lock while
 * they touch its pixels.
 */
#include "undocommandpaintcontrol.h"

#include "filters/engine/imagemodimageselector.h"
#include "platform/parallel.h"

#include <algorithm>
#include <cstring>

// The mask must not be null; fMask is declared before fSnapshot and so is ready for the snapshot
// call.
UndoCommandPaintControl::UndoCommandPaintControl(std::shared_ptr<PaintedMaskPair> mask)
    : fMask(std::move(mask))
    , fSnapshot(fMask->snapshot())
{ }

bool UndoCommandPaintControl::capture()
{
    IntImage snapshot;
    snapshot.swap(fSnapshot); // freed whatever happens
    PaintedMaskPair::Lock lock = fMask->lock();
    const IntImage& mask = lock.read();
    if (!snapshot.data || !mask.data || mask.width != snapshot.width || mask.height != snapshot.height ||
        mask.byteCount() != snapshot.byteCount())
        return false;
    // The bounding rectangle of the changed pixels, row by row.
    const std::size_t rowBytes = mask.byteCount() / static_cast<std::size_t>(mask.height);
    const std::size_t pixelBytes = rowBytes / static_cast<std::size_t>(mask.width);
    int left = mask.width, right = -1, top = mask.height, bottom = -1;
    for (int y = 0; y < mask.height; ++y) {
        const auto* a = static_cast<const unsigned char*>(mask.data) + y * rowBytes;
        const auto* b = static_cast<const unsigned char*>(snapshot.data) + y * rowBytes;
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        // Neither scan checks a bound: the row is known to differ, so each stops at a differing
        // pixel.
        int first = 0;
        while (std::memcmp(a + first * pixelBytes, b + first * pixelBytes, pixelBytes) == 0)
            ++first;
        int last = mask.width - 1;
        while (std::memcmp(a + last * pixelBytes, b + last * pixelBytes, pixelBytes) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0)
        return true; // nothing changed: an entry whose undo changes nothing
    // Both ends are included: changes in columns 3 to 7 and rows 2 to 4 give 5 by 3 pixels at (3,
    // 2).
    if (!fRegion.resize(right - left + 1, bottom - top + 1, snapshot.layout, snapshot.depth))
        return false;
    snapshot.copyRegion16(fRegion, left, top);
    fRegionX = left;
    fRegionY = top;
    return true;
}

bool UndoCommandPaintControl::undo()
{
    if (!fRegion.data)
        return true;
    PaintedMaskPair::Lock lock = fMask->lock();
    IntImage& mask = lock.write();
    IntImage current(fRegion.width, fRegion.height, fRegion.layout, fRegion.depth);
    if (!current.data)
        return false;
    // Must precede the paste, which overwrites these pixels.
    mask.copyRegion16(current, fRegionX, fRegionY);
    parallelFor(0, fRegion.height, [&](int row) { pasteRegionRowBody(mask, fRegion, fRegionX, fRegionY, row); });
    fRegion.swap(current);
    return true;
}
