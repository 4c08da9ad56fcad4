/*
 * Turns one constant table into the program's filter instances and places them in the registry.
 * Each row pairs a list and a position with a function that constructs one filter, so nothing is
 * built until a list is asked for. buildFilterList picks a list's rows, sorts them by position and
 * calls those functions; the small named builders fix its argument. fillFilterRegistry then walks
 * the sections in enum order, calls the builder for each and records where its filters begin and
 * how many there are. programFilterRegistryLayout runs that fill once for the shared registry and
 * keeps the layout.
 */
#include "filters/engine/filtercatalogue.h"

#include "filters/colour/imagemodchannelmixer.h"
#include "filters/colour/imagemodchannelmixergreyscale.h"
#include "filters/colour/imagemodcolorbalance.h"
#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorize.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/colour/imagemodcolorizenocurve.h"
#include "filters/colour/imagemodcolortemperature.h"
#include "filters/colour/imagemodcolorwheels.h"
#include "filters/colour/imagemoddye.h"
#include "filters/colour/imagemodfilteredbw.h"
#include "filters/colour/imagemodhuebrightness.h"
#include "filters/colour/imagemodhueshift.h"
#include "filters/colour/imagemodrgbswap.h"
#include "filters/colour/imagemodsaturationcurve.h"
#include "filters/colour/imagemodselectivecolor.h"
#include "filters/colour/imagemodsplittone.h"
#include "filters/colour/imagemodtint.h"
#include "filters/colour/imagemodwhitebalance.h"
#include "filters/colour/imagemodwhitepoint.h"
#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodbokeh.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodgrainfast.h"
#include "filters/effects/imagemodlensflare.h"
#include "filters/effects/imagemodlightleak.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/effects/imagemodradialblur.h"
#include "filters/effects/imagemodsharpen.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/blur.h"
#include "filters/engine/imagemodgradientselector.h"
#include "filters/engine/imagemodhsvselector.h"
#include "filters/engine/imagemodhueselector.h"
#include "filters/engine/imagemodimageselector.h"
#include "filters/engine/imagemodluminanceselector.h"
#include "filters/engine/imagemodspotselector.h"
#include "filters/looks/borderlist.h"
#include "filters/looks/stylelist.h"
#include "filters/tone/imagemodautoenhance.h"
#include "filters/tone/imagemodbrightness.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemoddynamics.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodexposurecurve.h"
#include "filters/tone/imagemodlabcurves.h"
#include "filters/tone/imagemodmultitool.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/imagemodshadows.h"
#include "filters/tone/imagemodtonecurve.h"
#include "filters/utility/imagemodaspectratio.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodexactsize.h"
#include "filters/utility/imagemodlut3d.h"
#include "filters/utility/imagemodnotes.h"
#include "filters/utility/imagemodoverlayimage.h"
#include "filters/utility/imagemodstuckpixel.h"
#include "filters/utility/imagemodtextoverlay.h"
#include "filters/utility/imagemodwatermark.h"
#include "utilities/curve.h"

#include <algorithm>
#include <vector>

namespace {

// The lambda captures nothing, so it converts to the plain function pointer in CatalogueRow::make.
// The constructor arguments sit inside its body and are evaluated again at each call, so two
// filters made from one row do not share a Curve made there. #Class stores the class name as it is
// spelled in the row. The variadic part lets a row give no arguments, which makes `new Class()`,
// or several, including a braced `{}`.
#define CATALOGUE_ROW(list, position, Class, ...) \
    CatalogueRow { list, position, #Class, []() -> ImageMod* { return new Class(__VA_ARGS__); } }

// One row per class; the order of the rows does not matter.
const CatalogueRow kCatalogue[] = {
    CATALOGUE_ROW(kListBasics, 1, ImageModAutoEnhance),
    CATALOGUE_ROW(kListBasics, 2, ImageModExposure, 1.0f),
    CATALOGUE_ROW(kListBasics, 3, ImageModContrast, 1.0f, 90.0f, 2),
    CATALOGUE_ROW(kListBasics, 4, ImageModSaturation, 1.0f, 2),
    CATALOGUE_ROW(kListBasics, 5, ImageModWhitePoint, ColorRGBA(255, 255, 255, 255)),
    CATALOGUE_ROW(kListBasics, 6, ImageModColorTemperature),
    CATALOGUE_ROW(kListBasics, 7, ImageModMultiTool),

    CATALOGUE_ROW(kListLight, 1, ImageModToneCurve, Curve()),
    CATALOGUE_ROW(kListLight, 2, ImageModExposureCurve, Curve(GrowString("0 .5 1 .5"))),
    CATALOGUE_ROW(kListLight, 3, ImageModAdvancedContrast),
    CATALOGUE_ROW(kListLight, 4, ImageModShadowsMidsHighs),
    CATALOGUE_ROW(kListLight, 5, ImageModDynamics),
    CATALOGUE_ROW(kListLight, 6, ImageModBrightness, 1.0f),
    CATALOGUE_ROW(kListLight, 7, ImageModMatte),

    CATALOGUE_ROW(kListColor, 1, ImageModColorizeNoCurve, ColorRGBA(127, 63, 0, 255)),
    CATALOGUE_ROW(kListColor, 2, ImageModColorizeCurve, 1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")),
                  ColorRGBA(127, 63, 0, 255), kColorMethodColorize),
    CATALOGUE_ROW(kListColor, 3, ImageModRGBCurves, Curve(), Curve(), Curve(), Curve(), 1.0f),
    CATALOGUE_ROW(kListColor, 4, ImageModColorWheels, ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0),
                  ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0)),
    CATALOGUE_ROW(kListColor, 5, ImageModComponentCurve, Curve()),
    CATALOGUE_ROW(kListColor, 6, ImageModHueShift, Curve(GrowString("0 .5 .25 .5 .5 .5 .75 .5 1 .5"))),
    CATALOGUE_ROW(kListColor, 7, ImageModHueBrightness, Curve(GrowString("0 .5 .25 .5 .5 .5 .75 .5 1 .5"))),
    CATALOGUE_ROW(kListColor, 8, ImageModSaturationCurve, Curve(GrowString("0 .5 .25 .5 .5 .5 .75 .5 1 .5"))),
    CATALOGUE_ROW(kListColor, 9, ImageModSplitTone, 1.0f, ColorRGBA(0, 24.4155254f, 101.20623f, 255),
                  ColorRGBA(255, 220.667084f, 107.368423f, 255)),
    CATALOGUE_ROW(kListColor, 10, ImageModColorBalance),
    CATALOGUE_ROW(kListColor, 11, ImageModChannelMixer),
    CATALOGUE_ROW(kListColor, 12, ImageModFilteredBW),

    CATALOGUE_ROW(kListSelectors, 1, ImageModSpotSelector),
    CATALOGUE_ROW(kListSelectors, 2, ImageModGradientSelector),
    CATALOGUE_ROW(kListSelectors, 3, ImageModImageSelector),
    CATALOGUE_ROW(kListSelectors, 4, ImageModHueSelector),
    CATALOGUE_ROW(kListSelectors, 5, ImageModHSVSelector, Curve(GrowString(ImageModHSVSelector::kDefaultHueCurve)),
                  Curve(GrowString(ImageModHSVSelector::kDefaultRangeCurve)),
                  Curve(GrowString(ImageModHSVSelector::kDefaultRangeCurve))),
    CATALOGUE_ROW(kListSelectors, 6, ImageModLuminanceSelector, Curve(GrowString(ImageModLuminanceSelector::kDefaultCurve))),

    CATALOGUE_ROW(kListPhotographic, 1, ImageModVignette, 1.0f, 50.0f, 1.0f),
    CATALOGUE_ROW(kListPhotographic, 2, ImageModGrainFast),
    CATALOGUE_ROW(kListPhotographic, 3, ImageModSharpen),
    CATALOGUE_ROW(kListPhotographic, 4, ImageModBlur, 0.0f, 100.0f, BlurGaussian),
    CATALOGUE_ROW(kListPhotographic, 5, ImageModRadialBlur, 0.5f, 1.0f, 0),
    CATALOGUE_ROW(kListPhotographic, 6, ImageModLightleak),
    CATALOGUE_ROW(kListPhotographic, 7, ImageModLensFlare),
    CATALOGUE_ROW(kListPhotographic, 8, ImageModBokeh),
    CATALOGUE_ROW(kListPhotographic, 9, ImageModOverlayImage),

    CATALOGUE_ROW(kListUtility, 1, ImageModTextOverlay),
    CATALOGUE_ROW(kListUtility, 2, ImageModWatermark),
    CATALOGUE_ROW(kListUtility, 3, ImageModStuckPixel),
    CATALOGUE_ROW(kListUtility, 4, ImageModLUT3D, GrowString("")),
    CATALOGUE_ROW(kListUtility, 5, ImageModAspectRatio),
    CATALOGUE_ROW(kListUtility, 6, ImageModExactSize),
    CATALOGUE_ROW(kListUtility, 7, ImageModConstrainSize, 2),
    CATALOGUE_ROW(kListUtility, 8, ImageModColorProfile, kColorSpaceNone, {}),
    CATALOGUE_ROW(kListUtility, 9, ImageModNotes),

    CATALOGUE_ROW(kListHidden, 1, ImageModLuminanceContrast, 1.0f, 90.0f),
    CATALOGUE_ROW(kListHidden, 2, ImageModShadows, 1.0f),
    CATALOGUE_ROW(kListHidden, 3, ImageModHighlights),
    CATALOGUE_ROW(kListHidden, 4, ImageModCrop),
    CATALOGUE_ROW(kListHidden, 5, ImageModRGBCombinedCurve, 1.0f, Curve()),
    CATALOGUE_ROW(kListHidden, 6, ImageModLuminanceCurve, 1.0f, Curve()),
    CATALOGUE_ROW(kListHidden, 7, ImageModNoise, 25.0f, 20.0f, 0.0f),
    CATALOGUE_ROW(kListHidden, 8, ImageModSelectiveColor, ColorRGBA(229, 182, 171, 255)),
    CATALOGUE_ROW(kListHidden, 9, ImageModColorCorrector, 1.0f, ColorRGBA(0, 0, 0, 255), ColorRGBA(0, 0, 0, 255),
                  ColorRGBA(0, 0, 0, 255)),
    CATALOGUE_ROW(kListHidden, 10, ImageModWhiteBalance, ColorRGBA(255, 0, 0, 255)),
    CATALOGUE_ROW(kListHidden, 11, ImageModGammaLegacy, 1.0f),
    CATALOGUE_ROW(kListHidden, 12, ImageModTint, ColorRGBA(255, 0, 0, 255)),
    CATALOGUE_ROW(kListHidden, 13, ImageModColorize, ColorRGBA(255, 0, 0, 255)),
    CATALOGUE_ROW(kListHidden, 14, ImageModColorFilter, 0.0f, ColorRGBA(255, 127, 127, 255)),
    CATALOGUE_ROW(kListHidden, 15, ImageModDye, 2, 0.0f, ColorRGBA(255, 0, 0, 255)),
    CATALOGUE_ROW(kListHidden, 16, ImageModRGBSwap, ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 255, 0, 255),
                  ColorRGBA(0, 0, 255, 255)),
    CATALOGUE_ROW(kListHidden, 18, ImageModContrastAndSaturation),
    CATALOGUE_ROW(kListHidden, 19, ImageModChannelMixerGreyscale, 30.0f, 59.0f, 11.0f),
    CATALOGUE_ROW(kListHidden, 20, ImageModLabCurves, Curve(), Curve(), Curve()),
    CATALOGUE_ROW(kListHidden, 17, ImageModDiscolor, 1.0f, 0.0f, ColorRGBA(255, 127, 0, 255), 1.0f, 1.0f),
};

#undef CATALOGUE_ROW

// The list behind each registry section; a section without one stays empty.
using ListBuilder = GrowArray<ImageMod*> (*)();
// Indexed by RegistrySection, so entry n must be the builder of section n: entry 4 is Photographic
// and entry 5 Selectors, as in the enum. A section put in the middle of the enum needs its builder
// at the same place here, or the later sections are filled with their neighbours' filters. Entries
// missing at the end would be null, which the fill accepts.
const ListBuilder kSectionLists[kRegistrySectionCount] = {
    buildBorderFilterList,
    buildBasicsFilterList,
    buildLightFilterList,
    buildColorFilterList,
    buildPhotographicFilterList,
    buildSelectorsFilterList,
    buildUtilityFilterList,
    buildHiddenFilterList,
    buildFilmLookList,
    buildLegacyLookList,
};

// The range test relies on the six side-panel sections being consecutive, 1 to 6. Borders (0), the
// hidden list (7) and the two groups of looks (8 and 9) fall outside it.
bool isSidePanelSection(int section)
{
    return section >= kSectionBasics && section <= kSectionUtility;
}

} // namespace

// The span views the constant table itself, so it stays valid for the whole run and no filter is
// made by asking for it.
std::span<const CatalogueRow> catalogueRows()
{
    return kCatalogue;
}

// A value that no row carries, such as kFilterListCount, gives an empty array.
GrowArray<ImageMod*> buildFilterList(FilterList list)
{
    // Pointers to the rows are sorted, not filters, so no constructor runs before the order is
    // settled and the constant table stays as it is.
    std::vector<const CatalogueRow*> rows;
    for (const CatalogueRow& row : kCatalogue)
        if (row.list == list)
            rows.push_back(&row);
    // Positions decide the order, not the table: ImageModDiscolor is the last row but has position
    // 17 in the hidden list, so it lands after ImageModRGBSwap (16) and before
    // ImageModContrastAndSaturation (18). Gaps in the numbering do no harm, and two rows with the
    // same position would keep their table order.
    std::stable_sort(rows.begin(), rows.end(),
        [](const CatalogueRow* a, const CatalogueRow* b) { return a->position < b->position; });
    GrowArray<ImageMod*> filters;
    // Each make() is a fresh `new`, so calling a builder twice gives two separate sets of filters,
    // and each set has to be freed by whoever asked for it.
    for (const CatalogueRow* row : rows)
        filters.append(row->make());
    return filters;
}

// These wrappers take no argument because kSectionLists holds plain functions without parameters;
// the list number is fixed in each of them.
GrowArray<ImageMod*> buildBasicsFilterList() { return buildFilterList(kListBasics); }
GrowArray<ImageMod*> buildLightFilterList() { return buildFilterList(kListLight); }
GrowArray<ImageMod*> buildColorFilterList() { return buildFilterList(kListColor); }
GrowArray<ImageMod*> buildPhotographicFilterList() { return buildFilterList(kListPhotographic); }
GrowArray<ImageMod*> buildSelectorsFilterList() { return buildFilterList(kListSelectors); }
GrowArray<ImageMod*> buildUtilityFilterList() { return buildFilterList(kListUtility); }
GrowArray<ImageMod*> buildHiddenFilterList() { return buildFilterList(kListHidden); }

// The layout is relative to what the registry already holds: a registry with 5 entries gives the
// first section a start of 5. A second call on the same registry appends a second set of filters,
// with a layout that describes that set alone.
RegistryLayout fillFilterRegistry(FilterRegistry& registry)
{
    RegistryLayout layout;
    for (int section = 0; section < kRegistrySectionCount; ++section) {
        // Recorded before the builder is looked at, so a section without one still gets a
        // meaningful start, equal to the start of the next section, and keeps its initial count of
        // 0.
        layout.start[section] = registry.count();
        if (!kSectionLists[section])
            continue;
        // The array is only a carrier and goes away at the end of the turn. The filters are not
        // deleted here, since the registry goes on using these same pointers.
        const GrowArray<ImageMod*> filters = kSectionLists[section]();
        for (ImageMod* filter : filters) {
            // Set before the filter is handed over, so that the registry never holds a side-panel
            // filter without the mark. Borders, hidden filters and looks keep the value their
            // constructor gave them.
            if (isSidePanelSection(section))
                filter->fromCatalogue = true;
            registry.add(filter);
        }
        // Measured by the registry's growth, so start and count describe what it really holds. If
        // Basics starts at b and its 7 filters add one entry each, its count is 7 and Light starts
        // at b + 7.
        layout.count[section] = registry.count() - layout.start[section];
    }
    return layout;
}

// Code that needs the registry's filters must have called this first, since the fill happens here
// and not at program start.
const RegistryLayout& programFilterRegistryLayout()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait until the fill is done. A filter constructor or list builder must not call this
    // function, because entering the initialisation again on the same thread is undefined.
    static const RegistryLayout layout = fillFilterRegistry(filterRegistry());
    return layout;
}
