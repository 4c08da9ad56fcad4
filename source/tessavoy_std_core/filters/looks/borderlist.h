#pragma once

// The border filters the program offers, in the builder's order: the straight plain
// border (kept for documents), the rounded plain border, the fill-out border, the custom
// file border, then the fourteen built-in picture borders of kBorderPictures. The three
// the side panel's "Borders" section shows as buttons (rounded, fill-out, custom) are
// marked fromCatalogue. The caller owns the filters.

#include "filters/engine/imagemod.h"

GrowArray<ImageMod*> buildBorderFilterList();
