#pragma once

// List operations of the stack render (ProcessedImageState) and its callers.

#include "utilities/growarray.h"

class ImageMod;

// Appends the list to the destination with every compound at full Amount that is
// enabled and has no selector before it replaced by its own sub-filters (recursively,
// with the same test). Other filters, disabled ones and the remaining compounds
// included, are appended unchanged.
void flattenForRender(const GrowArray<ImageMod*>& list, GrowArray<ImageMod*>& destination);

// True when any filter of the list, enabled or not, needs the analysis copy.
bool anyNeedsAnalysisImage(const GrowArray<ImageMod*>& list);

// The crop stage, then the adjustments, then the output stage, each in list order.
GrowArray<ImageMod*> sortFiltersByStage(const GrowArray<ImageMod*>& list);
