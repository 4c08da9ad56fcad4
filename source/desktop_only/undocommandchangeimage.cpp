#include "undocommandchangeimage.h"

#include "tsmediawidget.h"

#include "platform/parallel.h"
#include "utilities/floatimage.h"

#include <utility>

namespace {

// Whole-image exchange without allocating: pixels, size, margins and scale change places.
void exchangePixels(FloatImage& a, FloatImage& b)
{
    std::swap(a.buffer, b.buffer);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.channels, b.channels);
    std::swap(a.colorChannels, b.colorChannels);
    std::swap(a.ownsBuffer, b.ownsBuffer);
    std::swap(a.marginLeft, b.marginLeft);
    std::swap(a.marginRight, b.marginRight);
    std::swap(a.marginTop, b.marginTop);
    std::swap(a.marginBottom, b.marginBottom);
    std::swap(a.scale, b.scale);
}

} // namespace

UndoCommandChangeImage::UndoCommandChangeImage(FloatImage* image, FloatImage* stored, TSMediaWidget* display, int x,
                                               int y)
    : fImage(image), fStored(stored), fDisplay(display), fX(x), fY(y),
      fGeneration(display ? display->mediaGeneration() : 0)
{
}

UndoCommandChangeImage::~UndoCommandChangeImage()
{
    delete fStored;
}

bool UndoCommandChangeImage::undo()
{
    if (!fDisplay || !fStored)
        return true;
    FloatImage* source = fDisplay->lockImage();
    if (!source || source != fImage || fDisplay->mediaGeneration() != fGeneration) {
        // The medium was replaced or closed since: nothing to put back.
        fDisplay->unlockImage();
        return true;
    }
    if (fX < 0 || fY < 0) {
        exchangePixels(*source, *fStored);
    } else {
        auto* current = new FloatImage(fStored->width, fStored->height, fStored->channels);
        if (fStored->buffer && !current->buffer) {
            delete current;
            fDisplay->unlockImage();
            return false;
        }
        // The source's rectangle into the new image, then the stored one into the
        // source, both a row per index of the parallel loop.
        parallelFor(0, current->height, [&](int row) { pasteRegionRowBody(*current, *source, -fX, -fY, fY + row); });
        const FloatImage& stored = *fStored;
        parallelFor(0, stored.height, [&](int row) { pasteRegionRowBody(*source, stored, fX, fY, row); });
        delete fStored;
        fStored = current;
    }
    fDisplay->unlockImage();
    fDisplay->imageContentChanged();
    fDisplay->requestRender(false, true);
    return true;
}
