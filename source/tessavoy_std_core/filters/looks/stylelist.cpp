/*
 * Creates one fresh object of each film look from a single table. The table fixes the order, the
 * recipe version and whether a look is current or legacy; one loop walks it and hands each new
 * look to the matching list. The three public functions differ only in which lists they pass to
 * that loop, so a change to the table reaches all of them.
 */
#include "filters/looks/stylelist.h"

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

namespace {

// One look: the list it belongs to and a function that makes a new instance. The lambdas capture
// nothing, which lets them convert to plain function pointers.
struct StyleRow
{
    bool legacy;
    ImageMod* (*make)();
};

// Row order is list order within each group. The number passed to a constructor is the recipe
// version; Colorcross takes its Amount and Variation instead, and looks with an empty argument
// list set their own version.
const StyleRow kStyleRows[] = {
    {false, [] () -> ImageMod* { return new ImageMod1958(2); }},
    {false, [] () -> ImageMod* { return new ImageMod1962(4); }},
    {false, [] () -> ImageMod* { return new ImageMod1974(3); }},
    {false, [] () -> ImageMod* { return new ImageMod1983(3); }},
    {false, [] () -> ImageMod* { return new ImageModAutochrome(3); }},
    {false, [] () -> ImageMod* { return new ImageModColorcross(1.0f, 0.0f); }},
    {false, [] () -> ImageMod* { return new ImageModHelga(2); }},
    {false, [] () -> ImageMod* { return new ImageModInstant(2); }},
    {false, [] () -> ImageMod* { return new ImageModItaliano(2); }},
    {false, [] () -> ImageMod* { return new ImageModLolo(); }},
    {false, [] () -> ImageMod* { return new ImageModMagazine(3); }},
    {false, [] () -> ImageMod* { return new ImageModMatteLegacy(4); }},
    {false, [] () -> ImageMod* { return new ImageModMono(); }},
    {false, [] () -> ImageMod* { return new ImageModPoolside(2); }},
    {false, [] () -> ImageMod* { return new ImageModSilver(2); }},
    {false, [] () -> ImageMod* { return new ImageModSkater(3); }},
    {false, [] () -> ImageMod* { return new ImageModWedding(); }},
    {true, [] () -> ImageMod* { return new ImageModHipster(); }},
    {true, [] () -> ImageMod* { return new ImageModPlastic(); }},
    {true, [] () -> ImageMod* { return new ImageModSaloon(); }},
};

// Either list may be null. The look is made only after that check, so a skipped row allocates
// nothing that would then have no owner. Existing entries stay, since rows are only appended.
void appendRows(GrowArray<ImageMod*>* looks, GrowArray<ImageMod*>* legacy)
{
    for (const StyleRow& row : kStyleRows) {
        GrowArray<ImageMod*>* list = row.legacy ? legacy : looks;
        if (list)
            list->append(row.make());
    }
}

} // namespace

void createStyleImageMods(GrowArray<ImageMod*>& looks, GrowArray<ImageMod*>* legacy)
{
    appendRows(&looks, legacy);
}

// Passing null for the legacy list leaves those rows unmade.
GrowArray<ImageMod*> buildFilmLookList()
{
    GrowArray<ImageMod*> looks;
    appendRows(&looks, nullptr);
    return looks;
}

GrowArray<ImageMod*> buildLegacyLookList()
{
    GrowArray<ImageMod*> legacy;
    appendRows(nullptr, &legacy);
    return legacy;
}
