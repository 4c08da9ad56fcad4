/*
 * Allocates a new set of border filters on each call and returns them as raw pointers that nothing
 * here frees. Filters are appended in a fixed order, with the picture borders taken row by row
 * from kBorderPictures, so a new table row needs no change here.
 */
#include "filters/looks/borderlist.h"

#include "filters/looks/borderpictures.h"
#include "filters/looks/imagemodborderfile.h"
#include "filters/looks/imagemodborderfilecustom.h"
#include "filters/looks/imagemodborderfillout.h"
#include "filters/looks/imagemodborderplain.h"

namespace {

// Turns a table name into a resource path: "record" becomes ":/img/record.png".
GrowString resourcePicture(const char* name)
{
    GrowString path(":/img/");
    path += GrowString(name);
    path += GrowString(".png");
    return path;
}

} // namespace

GrowArray<ImageMod*> buildBorderFilterList()
{
    const ColorRGBA white(255, 255, 255, 255);
    GrowArray<ImageMod*> borders;
    // Appended ahead of the loop, so it does not get the fromCatalogue mark.
    borders.append(new ImageModBorderPlain(false, white));
    ImageMod* offered[] = {new ImageModBorderPlain(true, white), new ImageModBorderFillout(white),
                           new ImageModBorderFileCustom()};
    for (ImageMod* border : offered) {
        border->fromCatalogue = true;
        borders.append(border);
    }
    for (const BorderPictureSpec& spec : kBorderPictures) {
        auto* border = new ImageModBorderFile(GrowString(spec.id), GrowString(spec.id));
        // setImages takes the insets by position: left, right, top, bottom.
        const float insets[4] = {spec.left, spec.right, spec.top, spec.bottom};
        border->setImages(BorderImageRef(resourcePicture(spec.picture), spec.width, spec.height),
                          BorderImageRef(resourcePicture(spec.thumbnail), spec.thumbnailWidth, spec.thumbnailHeight),
                          insets);
        borders.append(border);
    }
    return borders;
}
