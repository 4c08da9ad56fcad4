#pragma once

// The film looks the program offers: one of each kind with the recipe version new tiles
// get. This is the one place that fixes each look's current version.

#include "filters/engine/imagemod.h"

// Appends to looks, in this order, 1958 (version 2), 1962 (4), 1974 (3), 1983 (3),
// Autochrome (3), Colorcross (Amount 1, Variation 0; version 2), Helga (2), Instant (2),
// Italiano (2), Lolo (1), Magazine (3), Matte (4), Mono (2), Poolside (2), Silver (2),
// Skater (3) and Wedding (1); then, only when a legacy list is given, Hipster, Plastic
// and Saloon (version 1) to it. The caller owns the looks.
void createStyleImageMods(GrowArray<ImageMod*>& looks, GrowArray<ImageMod*>* legacy);

// The two lists apart, for the registry's sections.
GrowArray<ImageMod*> buildFilmLookList();
GrowArray<ImageMod*> buildLegacyLookList();
