/*
 * Places overlays on the full picture and adds the settings their filters share. overlayGeometry
 * settles the frame of reference, and insetRectangle then measures insets in it and shifts the
 * edges into the rendered image's own coordinates.
 */
#include "filters/utility/overlaysupport.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/renderregion.h"
#include "media/fileformats.h"

#include <algorithm>
#include <cmath>

namespace {

// A rectangle edge as an int, when it is a number within 2^30 of the image.
bool edge(float v, int offset, int& out)
{
    // NaN fails this comparison as well, so the cast below only sees values an int can hold.
    if (!(std::fabs(v) < 1073741824.0f))
        return false;
    // Truncated before the offset is taken off, so every part of a picture agrees on the edge:
    // 100.7 with offset 40 gives 60.
    out = static_cast<int>(v) - offset;
    return true;
}

} // namespace

OverlayGeometry overlayGeometry(int imageWidth, int imageHeight, float imageScale, const RenderRegion* region)
{
    OverlayGeometry g;
    if (!region) {
        g.fullWidth = imageWidth;
        g.fullHeight = imageHeight;
        g.pixelScale = usablePixelScale(imageScale);
        g.columns = imageWidth;
        g.rows = imageHeight;
        return g;
    }
    g.fullWidth = region->fullWidth;
    g.fullHeight = region->fullHeight;
    g.offsetX = region->offsetX;
    g.offsetY = region->offsetY;
    g.pixelScale = usablePixelScale(region->scale);
    // A 256-wide image at offset 900 of a 1000-wide picture has 100 columns to visit. The result
    // is negative when the offset lies past the full width, so users must hold it at 0.
    g.columns = std::min(imageWidth, region->fullWidth - region->offsetX);
    g.rows = std::min(imageHeight, region->fullHeight - region->offsetY);
    return g;
}

bool insetRectangle(const OverlayGeometry& geometry, const float insets[4], InsetRectangle& rectangle)
{
    const float w = static_cast<float>(geometry.fullWidth);
    const float h = static_cast<float>(geometry.fullHeight);
    // Added in double, where two large sides cannot overflow. A 3000 x 2000 picture gives 2500, so
    // insets of 0.1 put the left edge at 250 and the right at 2750.
    const float s = static_cast<float>((static_cast<double>(geometry.fullWidth) + geometry.fullHeight) * 0.5);
    rectangle.meanSide = s;
    return edge(s * insets[0], geometry.offsetX, rectangle.left) && edge(s * insets[1], geometry.offsetY, rectangle.top) &&
           edge(w - s * insets[2], geometry.offsetX, rectangle.right) &&
           edge(h - s * insets[3], geometry.offsetY, rectangle.bottom);
}

ImageModVariable* addPictureFileVariable(ImageMod& filter)
{
    ImageModVariable* file = filter.addVariable(ImageModVariable(GrowString("File")).setFile(GrowString("")));
    file->fileData()->fileTypes = getOpenImageExtensionList();
    return file;
}

ImageModVariable* addOpacityVariable(ImageMod& filter)
{
    return filter.addVariable(
        ImageModVariable(GrowString("Opacity")).setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
}
