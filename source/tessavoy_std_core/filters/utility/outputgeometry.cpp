/*
 * Turns a source size and a filter list into an output size, then lays the source's pixels into an
 * image of that size. Sides pass through crop, border, output size and the maxima in that order,
 * each step working on what the one before left, and stay fractional until the end.
 * layIntoDestination runs that calculation first, fetches the crop again for the pixel work, and
 * afterwards records scale, crop and frame for the stages that follow. Both public entry points
 * lead to it, one with a float image and one with streamed rows.
 */
#include "filters/utility/outputgeometry.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/engine/renderregion.h"
#include "filters/looks/imagemodborder.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodsize2.h"
#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr float kLargestSide = 1073741824.0f; // 2^30: far beyond any image, safe as an int

// A computed side as whole pixels: truncated, at least one, NaN giving one.
int wholeSide(float v)
{
    return static_cast<int>(clampFloat(v, 1.0f, kLargestSide));
}

// Gathers the three filters in one lookup so that size and pixels are worked out from the same
// ones. The pointers are borrowed from the list; one stays null when its filter is absent,
// disabled or of another class than its tag suggests.
struct GeometryFilters
{
    ImageModCrop* crop = nullptr;
    ImageModBorder* border = nullptr;
    ImageModSize2* size = nullptr;

    explicit GeometryFilters(const GrowArray<ImageMod*>& list)
        : crop(dynamic_cast<ImageModCrop*>(enabledFilterByTag(list, kTagCrop)))
        , border(dynamic_cast<ImageModBorder*>(enabledFilterByTag(list, kTagBorder)))
        , size(dynamic_cast<ImageModSize2*>(enabledFilterByTag(list, kTagOutputSize)))
    { }

    // Crop fractions and straightening angle; zeros without an enabled crop filter.
    void cropFor(int width, int height, float margins[4], float& angle) const
    {
        // The order is left, right, top, bottom, each a fraction of the source's side.
        margins[0] = margins[1] = margins[2] = margins[3] = 0.0f;
        angle = 0.0f;
        if (!crop)
            return;
        crop->cropMarginsForSize(width, height, margins);
        angle = crop->straightenAngle();
    }
};

} // namespace

ImageMod* enabledFilterByTag(const GrowArray<ImageMod*>& list, int tag)
{
    ImageMod* filter = findFilterByTag(list, tag);
    return filter && filter->enabled ? filter : nullptr;
}

void computeOutputGeometry(int* outWidth, int* outHeight, bool* needsResampling, float* outScale, int sourceWidth,
                           int sourceHeight, const GrowArray<ImageMod*>& list, int maximumWidth, int maximumHeight)
{
    const GeometryFilters filters(list);
    const float sw = static_cast<float>(sourceWidth);
    const float sh = static_cast<float>(sourceHeight);
    float w = sw;
    float h = sh;
    float scale = 1.0f;
    float m[4];
    float angle;
    filters.cropFor(sourceWidth, sourceHeight, m, angle);
    if (filters.crop) {
        // Margins of 0.1 and 0.1 on a width of 4000 leave 3200. The result is not rounded here, so
        // later ratios work on the exact sides.
        w = (1.0f - (m[0] + m[1])) * sw;
        h = (1.0f - (m[2] + m[3])) * sh;
    }
    // Must come before the size filter, which computes its output from the sides the border step
    // leaves.
    if (filters.border)
        filters.border->outputSize(sw, sh, m, angle, w, h);
    // A crop alone moves pixels without resampling them; turning the picture does not.
    bool resample = angle != 0.0f;
    if (filters.size) {
        const float w2 = filters.size->outputWidth(w, h);
        const float h2 = filters.size->outputHeight(w, h);
        if (w2 != w || h2 != h)
            resample = true;
        // When the two ratios differ, the smaller one is the scale: 4000 x 3000 to 2000 x 1000
        // gives min(2, 3) = 2.
        scale = std::min(w / w2, h / h2);
        w = w2;
        h = h2;
    }
    if (maximumWidth > 0 || maximumHeight > 0) {
        // Taken once, before either limit, so both shrink along the same aspect. For 4000 x 3000
        // with maxima 1000 x 600, the width step gives 1000 x 750 at scale 4; 750 is still too
        // tall, so the height step gives 800 x 600 and multiplies the scale by 1.25 to 5.
        const float aspect = w / h;
        if (maximumWidth > 0 && w > static_cast<float>(maximumWidth)) {
            scale *= w / static_cast<float>(maximumWidth);
            w = static_cast<float>(maximumWidth);
            h = static_cast<float>(maximumWidth) / aspect;
            resample = true;
        }
        if (maximumHeight > 0 && h > static_cast<float>(maximumHeight)) {
            scale *= h / static_cast<float>(maximumHeight);
            w = static_cast<float>(maximumHeight) * aspect;
            h = static_cast<float>(maximumHeight);
            resample = true;
        }
    }
    // Derived from the fractional sides, so it can differ slightly from the ratio of the whole
    // sides returned below.
    if (outScale)
        *outScale = scale;
    if (outWidth)
        *outWidth = wholeSide(w);
    if (outHeight)
        *outHeight = wholeSide(h);
    if (needsResampling)
        *needsResampling = resample;
}

namespace {

// The geometry stage over a FloatImage, or over rows read as one (no border there).
template <typename Source>
void layIntoDestination(const Source& source, FloatImage& destination, const GrowArray<ImageMod*>& list,
                        int maximumWidth, int maximumHeight, bool exact, RenderRegion* info)
{
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    computeOutputGeometry(&width, &height, nullptr, &scale, source.width, source.height, list, maximumWidth,
                          maximumHeight);
    // Replaces the sides only; the scale stays that of the size computed above. With maxima 1000 x
    // 600, a 4000 x 3000 source is laid into 1000 x 600 instead of 800 x 600, still at scale 5.
    if (exact && maximumWidth > 0 && maximumHeight > 0) {
        width = maximumWidth;
        height = maximumHeight;
    }
    const GeometryFilters filters(list);
    float m[4];
    float angle;
    filters.cropFor(source.width, source.height, m, angle);
    if constexpr (std::is_same_v<Source, FloatImage>) {
        if (filters.border)
            filters.border->fitImageFloat(source, &destination, static_cast<float>(width), static_cast<float>(height),
                                          m, angle, true);
        else
            transformImage(source, width, height, m, angle, nullptr, &destination);
    } else {
        // This branch does not look at the border, so an enabled one would be dropped silently;
        // applyGeometryFiltersToRows turns such lists away first.
        transformImageFromRows(source, width, height, m, angle, nullptr, &destination);
    }
    if (!filters.border) {
        // No border, no frame: stale margins would reach the region as frame widths.
        destination.marginLeft = destination.marginRight = destination.marginTop = destination.marginBottom = 0;
    }

    // Scales multiply along the chain: a source already at 2, reduced by a further 5, is at 10.
    const float pixelScale = scale * source.scale;
    if (info) {
        // Margins are expressed at the final pixel scale: a source 4000 wide at 5 counts as 800,
        // so a left margin of 0.1 is recorded as 80.
        const float sw = static_cast<float>(source.width) / pixelScale;
        const float sh = static_cast<float>(source.height) / pixelScale;
        info->cropLeft = static_cast<int>(clampFloat(sw * m[0], 0.0f, kLargestSide));
        info->cropRight = static_cast<int>(clampFloat(sw * m[1], 0.0f, kLargestSide));
        info->cropTop = static_cast<int>(clampFloat(sh * m[2], 0.0f, kLargestSide));
        info->cropBottom = static_cast<int>(clampFloat(sh * m[3], 0.0f, kLargestSide));
        info->fullWidth = destination.width;
        info->fullHeight = destination.height;
        if constexpr (std::is_same_v<Source, StreamedRows>)
            if (source.bandRows > 0)
                info->fullHeight = height; // the destination held one band at a time
        info->offsetX = 0;
        info->offsetY = 0;
        info->frameLeft = destination.marginLeft;
        info->frameRight = destination.marginRight;
        info->frameTop = destination.marginTop;
        info->frameBottom = destination.marginBottom;
        info->scale = pixelScale;
    }
    // Set with or without info, because overlayGeometry takes its pixel scale from the image when
    // it has no region.
    destination.scale = pixelScale;
}

} // namespace

void applyGeometryFilters(const FloatImage& source, FloatImage& destination, GrowArray<ImageMod*> list,
                          int maximumWidth, int maximumHeight, bool exact, RenderRegion* info)
{
    layIntoDestination(source, destination, list, maximumWidth, maximumHeight, exact, info);
}

bool applyGeometryFiltersToRows(const StreamedRows& source, FloatImage& destination, GrowArray<ImageMod*> list,
                                int maximumWidth, int maximumHeight, bool exact, RenderRegion* info)
{
    // Checked before anything is written, so after false the destination and info are untouched
    // and the caller can still take the float path.
    if (GeometryFilters(list).border)
        return false;
    layIntoDestination(source, destination, list, maximumWidth, maximumHeight, exact, info);
    return true;
}
