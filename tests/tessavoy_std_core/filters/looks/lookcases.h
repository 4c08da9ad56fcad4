#pragma once

// Every film look, made at any version, for the tests that hold for all of them.

#include "filters/looks/imagemod1958.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/looks/imagemodhipster.h"
#include "filters/looks/imagemodinstant.h"
#include "filters/looks/imagemodlolo.h"
#include "filters/looks/imagemodmattelegacy.h"
#include "filters/looks/imagemodplastic.h"
#include "filters/looks/imagemodwedding.h"

#include <memory>

namespace lookstest {

struct LookCase
{
    const char* id;
    const char* description;
    int registryVersion; // the version new tiles get
    ImageModStyle* (*make)(int version); // a look of that version, settings at their defaults
    bool clonesKeepVersion;              // built with a version (or given it); else version 1
};

// The version as a document would restore it: constructed, then setVersion.
template <typename Look>
ImageModStyle* plainLook(int version)
{
    auto* look = new Look();
    look->setVersion(version);
    return look;
}

template <typename Look>
ImageModStyle* versionedLook(int version)
{
    return new Look(version);
}

inline ImageModStyle* colorcrossLook(int version)
{
    auto* look = new ImageModColorcross(1.0f, 0.0f);
    look->setVersion(version);
    return look;
}

inline const LookCase kLookCases[] = {
    {"1958", "Those nostalgic maroon hues from Christmases decked with cowboy hats and BB guns.", 2,
     versionedLook<ImageMod1958>, true},
    {"Colorcross", "Chemical color-swapping straight from the darkroom. ", 2, colorcrossLook, true},
    {"Hipster", "From Brooklyn, with love.", 1, plainLook<ImageModHipster>, false},
    {"Instant", "No need to shake this instant-developing film.", 2, versionedLook<ImageModInstant>, true},
    {"Lolo", "Colorful, vibrant photos shot from the hip.", 1, plainLook<ImageModLolo>, false},
    {"Matte", "Not so glossy.", 4, versionedLook<ImageModMatteLegacy>, true},
    {"Plastic", "The cheapest color camera we could find.", 1, plainLook<ImageModPlastic>, false},
    {"Wedding", "The perfect SLR look for the perfect day.", 1, plainLook<ImageModWedding>, false},
};

// The version numbers the tests try: every recipe's and some no recipe names.
inline const int kTriedVersions[] = {0, 1, 2, 3, 4, 5, 99};

inline std::unique_ptr<ImageModStyle> makeLook(const LookCase& c, int version)
{
    return std::unique_ptr<ImageModStyle>(c.make(version));
}

} // namespace lookstest
