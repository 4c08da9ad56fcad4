#pragma once

// UndoCommandChangeImage: puts back pixels of a display's source image (spot heal,
// bake). It holds the pixels to put back: a rectangle at (x, y), or the whole image when
// x or y is negative; each undo or redo exchanges them with the source's current ones.
// The command knows the source by pointer and by the display's media generation, so a
// photo replaced since (even at the same address) is left alone.

#include "undostack.h"

#include <cstdint>

class FloatImage;
class TSMediaWidget;

class UndoCommandChangeImage : public UndoCommand
{
public:
    // Takes stored over; image is the display's current source.
    UndoCommandChangeImage(FloatImage* image, FloatImage* stored, TSMediaWidget* display, int x, int y);
    ~UndoCommandChangeImage() override;
    UndoCommandChangeImage(const UndoCommandChangeImage&) = delete;
    UndoCommandChangeImage& operator=(const UndoCommandChangeImage&) = delete;

    bool capture() override { return true; }
    // False only when memory for a rectangle's copy is short: the command is dropped
    // and the source stays as it is.
    bool undo() override;

    FloatImage* fImage;   // not owned
    FloatImage* fStored;  // owned
    TSMediaWidget* fDisplay;
    int fX;
    int fY;
    std::uint64_t fGeneration; // the display's media generation when made
};
