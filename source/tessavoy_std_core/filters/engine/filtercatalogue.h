#pragma once

// The filter catalogue: every filter the user can add, by side-panel list, and those
// kept only so that older documents still load. One table in filtercatalogue.cpp holds
// a row per filter class, its list, its position in that list and its constructor
// arguments:
//
//     CATALOGUE_ROW(kListBasics, 2, ImageModExposure, 1.0f),
//
// Each build function makes fresh filters with their default settings from the rows of
// its list, in position order; the caller owns them. The side panel shows these
// instances, and documents and presets clone them by id through the registry.

#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemod.h"

#include <span>

// The catalogue's lists; the six before kListHidden are the side panel's sections.
enum FilterList : int
{
    kListBasics = 0,      // "Basics"
    kListLight = 1,       // "Advanced Light"
    kListColor = 2,       // "Advanced Color"
    kListPhotographic = 3, // "Photographic"
    kListSelectors = 4,   // "Masks"
    kListUtility = 5,     // "Utility"
    kListHidden = 6,      // no section: loaded documents only
    kFilterListCount = 7,
};

struct CatalogueRow
{
    FilterList list;
    int position; // from 1 within the list
    const char* className;
    ImageMod* (*make)();
};

// Every row, in the table's order.
std::span<const CatalogueRow> catalogueRows();

// New filters of a list in position order.
GrowArray<ImageMod*> buildFilterList(FilterList list);
GrowArray<ImageMod*> buildBasicsFilterList();
GrowArray<ImageMod*> buildLightFilterList();
GrowArray<ImageMod*> buildColorFilterList();
GrowArray<ImageMod*> buildPhotographicFilterList();
GrowArray<ImageMod*> buildSelectorsFilterList();
GrowArray<ImageMod*> buildUtilityFilterList();
GrowArray<ImageMod*> buildHiddenFilterList();

// The sections of the registry's prototypes, in their order there: the borders, the
// six catalogue lists of the side panel, the hidden list, the film looks and the
// legacy film looks.
enum RegistrySection : int
{
    kSectionBorders = 0,
    kSectionBasics = 1,
    kSectionLight = 2,
    kSectionColor = 3,
    kSectionPhotographic = 4,
    kSectionSelectors = 5,
    kSectionUtility = 6,
    kSectionHidden = 7,
    kSectionFilmLooks = 8,
    kSectionLegacyLooks = 9,
    kRegistrySectionCount = 10,
};

// Where each section's filters lie among the registry's prototypes.
struct RegistryLayout
{
    int start[kRegistrySectionCount] = {};
    int count[kRegistrySectionCount] = {};
};

// Appends one instance of every filter the program knows, section by section; the
// filters of the six side-panel lists are marked fromCatalogue.
RegistryLayout fillFilterRegistry(FilterRegistry& registry);

// The program's registry (filterRegistry()), filled on the first call; every call gives
// the layout of that one fill. The side panel shows these very instances.
const RegistryLayout& programFilterRegistryLayout();
