#pragma once

// UndoCommandPaintControl: one brush stroke on a painted mask. Made at the press with a
// copy of the whole mask; when pushed (at the release) it keeps only the rectangle of
// mask pixels the stroke changed and frees the copy. Undo and redo swap that rectangle
// with the mask's current pixels, under the mask's lock, so the next render reads it.

#include "undostack.h"

#include "utilities/intimage.h"

#include <memory>

class PaintedMaskPair;

class UndoCommandPaintControl : public UndoCommand
{
public:
    // Copies the whole mask as it is now.
    explicit UndoCommandPaintControl(std::shared_ptr<PaintedMaskPair> mask);

    // False when the mask's size changed since the press (the command is useless).
    bool capture() override;
    bool undo() override;

    std::shared_ptr<PaintedMaskPair> fMask; // keeps the mask alive
    IntImage fSnapshot;                     // until capture
    IntImage fRegion;                       // the stored pixels of the changed rectangle
    int fRegionX = 0;
    int fRegionY = 0;
};
