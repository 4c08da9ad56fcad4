#pragma once

// The pictures of the built-in picture borders: film edges, mounts and print cards,
// each drawn at its full size and as its thumbnail from the border table of the core
// (filters/looks/borderpictures.h), so that the opening lies exactly at the table's
// insets. Each is opaque outside the opening and see-through inside it; a side whose
// inset is 0 has no frame, only a few marks laid over the photo's edge.

#include "skinpictures.h"

#include <vector>

// The 28 rows of the border pictures, for the skin table.
std::vector<SkinPicture> borderPictureRows();
