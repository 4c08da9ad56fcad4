/*
 * Pairs each look's id with a factory that builds it at a requested version, so a test can walk
 * the table or ask for one look by id. A row's factory returns a bare new object, and both helper
 * functions hand it on in a unique_ptr, so the caller ends up owning it. The lookup by id goes
 * through the row helper and then overwrites the look's first two settings. Templates and inline
 * definitions let several test sources include this header without duplicate symbols.
 */
#pragma once

// Every film look, made at any version, for the tests that hold for all of them.

#include "filters/looks/imagemod1958.h"
#include "filters/looks/imagemod1962.h"
#include "filters/looks/imagemod1974.h"
#include "filters/looks/imagemod1983.h"
#include "filters/looks/imagemodautochrome.h"
#include "filters/looks/imagemodcolorcross.h"
#include "filters/looks/imagemodhelga.h"
#include "filters/looks/imagemodhipster.h"
#include "filters/looks/imagemodinstant.h"
#include "filters/looks/imagemoditaliano.h"
#include "filters/looks/imagemodlolo.h"
#include "filters/looks/imagemodmagazine.h"
#include "filters/looks/imagemodmattelegacy.h"
#include "filters/looks/imagemodmono.h"
#include "filters/looks/imagemodplastic.h"
#include "filters/looks/imagemodpoolside.h"
#include "filters/looks/imagemodsaloon.h"
#include "filters/looks/imagemodsilver.h"
#include "filters/looks/imagemodskater.h"
#include "filters/looks/imagemodwedding.h"

#include <memory>
#include <string>

namespace lookstest {

// Rows are filled by position, so a change in the order of these fields must be repeated in each
// row of kLookCases.
struct LookCase
{
    const char* id;
    const char* description;
    int registryVersion; // the version new tiles get
    ImageModStyle* (*make)(int version); // a look of that version, settings at their defaults
    // In the table this is false for exactly the rows whose registryVersion is 1.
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

// For looks whose constructor accepts the version, so that it is known while the object is being
// built.
template <typename Look>
ImageModStyle* versionedLook(int version)
{
    return new Look(version);
}

// Built from two floats before the version is set, a form that neither template above writes.
inline ImageModStyle* colorcrossLook(int version)
{
    auto* look = new ImageModColorcross(1.0f, 0.0f);
    look->setVersion(version);
    return look;
}

inline const LookCase kLookCases[] = {
    {"1958", "Those nostalgic maroon hues from Christmases decked with cowboy hats and BB guns.", 2,
     versionedLook<ImageMod1958>, true},
    {"1962", "Dynamic, high-contrast black and whites from the photojournalism of a bygone era.", 4,
     versionedLook<ImageMod1962>, true},
    {"1974", "Dad's old camera. Faded, tinted, and hip.", 3, versionedLook<ImageMod1974>, true},
    {"1983", "Think underground breakdance competition.", 3, versionedLook<ImageMod1983>, true},
    {"Autochrome", "One of the first color photo processes from the early 1900s.", 3, versionedLook<ImageModAutochrome>,
     true},
    {"Colorcross", "Chemical color-swapping straight from the darkroom. ", 2, colorcrossLook, true},
    {"Helga", "A toy camera feel with washed-out highlights and old-school vignetting.", 2, versionedLook<ImageModHelga>,
     true},
    {"Hipster", "From Brooklyn, with love.", 1, plainLook<ImageModHipster>, false},
    {"Instant", "No need to shake this instant-developing film.", 2, versionedLook<ImageModInstant>, true},
    {"Italiano", "Shades of coffee for Tuscan landscapes.", 2, versionedLook<ImageModItaliano>, true},
    {"Lolo", "Colorful, vibrant photos shot from the hip.", 1, plainLook<ImageModLolo>, false},
    {"Magazine", "Rich tones and contrast perfect for glossy pages.", 3, versionedLook<ImageModMagazine>, true},
    {"Matte", "Not so glossy.", 4, versionedLook<ImageModMatteLegacy>, true},
    {"Mono", "Smoothly filtered black and white, for those times when less is more.", 2, plainLook<ImageModMono>, true},
    {"Plastic", "The cheapest color camera we could find.", 1, plainLook<ImageModPlastic>, false},
    {"Poolside", "Lazy days of summer made hazier, softer.", 2, versionedLook<ImageModPoolside>, true},
    {"Saloon", "Old-timey fun with a white vignette.", 1, plainLook<ImageModSaloon>, false},
    {"Silver", "Not color, but not quite monochromatic either.", 2, versionedLook<ImageModSilver>, true},
    {"Skater", "Skinned knees and noisy photos.", 3, versionedLook<ImageModSkater>, true},
    {"Wedding", "The perfect SLR look for the perfect day.", 1, plainLook<ImageModWedding>, false},
};

// The version numbers the tests try: every recipe's and some no recipe names.
inline const int kTriedVersions[] = {0, 1, 2, 3, 4, 5, 99};

// Takes ownership of the raw pointer at once, so a test that stops early still frees the look.
inline std::unique_ptr<ImageModStyle> makeLook(const LookCase& c, int version)
{
    return std::unique_ptr<ImageModStyle>(c.make(version));
}

// The look of that id at a version, with Amount a and Variation v.
inline std::unique_ptr<ImageModStyle> makeLook(const char* id, int version, float a, float v)
{
    // The comparison is exact, including case, and stops at the first matching row.
    for (const LookCase& c : kLookCases)
        if (std::string(c.id) == id) {
            auto look = makeLook(c, version);
            // The settings are reached by position without a check, so a look in the table needs
            // at least two, with Amount first and Variation second, both floats.
            look->variables[0]->floatData()->value = a;
            look->variables[1]->floatData()->value = v;
            return look;
        }
    // An unknown id gives null, which the caller has to test before use.
    return nullptr;
}

} // namespace lookstest
