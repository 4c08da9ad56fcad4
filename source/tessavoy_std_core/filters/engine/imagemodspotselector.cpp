/*
 * Turns the spot's settings into a weight per pixel. prepareGeometry must run first: it reads the
 * settings into members and brings the centre into the rendered image's pixels. The weight calls
 * then only read those members, which lets them run concurrently. Single-pixel and row requests
 * share weightAtDistance, so both give the same result for a pixel.
 */
#include "filters/engine/imagemodspotselector.h"

#include "filters/engine/renderregion.h"
#include "utilities/colormath.h"

#include <algorithm>
#include <cmath>

namespace {

// Settings are read by position, so this order must match the addVariable calls in the
// constructor. The preview colour comes last and shifts none of them.
enum Setting { kAmount, kRadius, kSharpness, kCenter, kMethod };

constexpr int kPointInFullPixelsStyle = 14;

} // namespace

ImageModSpotSelector::ImageModSpotSelector()
    : ImageModPositionSelector(GrowString("Spot Mask"), GrowString("Spot Mask"))
{
    addVariable(ImageModVariable("Amount").setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    ImageModVariableDataFloat* r = addVariable(ImageModVariable("Radius").setFloat(1000.0f, 0.0f, 0.0f, true, false))
                                       ->floatData();
    // The radius is clamped only from below, so the slider needs a range of its own.
    r->sliderMinimum = 0.0f;
    r->sliderMaximum = 5000.0f;
    addVariable(ImageModVariable("Sharpness").setFloat(0.5f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    ImageModVariable center("Center");
    auto* point = new ImageModVariableDataPixel();
    point->draggable = true;
    point->allowOutside = true;
    point->points.append(CurvePoint{ -1.0f, -1.0f });
    center.value = point;
    center.controlStyle = kPointInFullPixelsStyle;
    addVariable(center);
    addVariable(ImageModVariable("Method").setChoice({ GrowString("Normal"), GrowString("Inverted") }, 0));
    addPreviewColorVariable();
    setDescription(GrowString("Place to the left of a tile (or nested group of tiles) to make that tile only affect "
                              "the chosen spot (with radius and sharpness)."));
}

ImageMod* ImageModSpotSelector::clone() const
{
    return new ImageModSpotSelector();
}

void ImageModSpotSelector::prepareGeometry(int width, int height, float imageScale, const RenderRegion* region)
{
    amount = floatAt(kAmount);
    radius = floatAt(kRadius);
    sharpness = floatAt(kSharpness);
    inverted = choiceAt(kMethod) == 1;
    // Sharpness 0 gives exponent 1, and the default 0.5 gives about 3.2.
    exponent = std::pow(1.0f - sharpness, -1.68f);
    scale = region ? region->scale : imageScale;

    // A centre with no point has not been placed either.
    const ImageModVariableDataPixel* center = valueAt<ImageModVariableDataPixel>(kCenter);
    const CurvePoint placed = center && center->points.count > 0 ? center->points[0] : CurvePoint{ -1.0f, -1.0f };
    // The exact comparison works because -1 is stored as a marker, not computed. Both coordinates
    // must match, so a point with just one of them at -1 counts as placed.
    if (placed.x == -1.0f && placed.y == -1.0f) {
        visibleCenter(centerX, centerY, width, height, region);
        return;
    }
    // Dividing by the scale comes before the offset and crop, which are subtracted in rendered
    // pixels. A point at x 800 with scale 2 lands on 400; offset 100 and crop 20 then move it to
    // 280.
    centerX = placed.x / scale;
    centerY = placed.y / scale;
    if (region) {
        centerX = centerX - static_cast<float>(region->offsetX) - static_cast<float>(region->cropLeft);
        centerY = centerY - static_cast<float>(region->offsetY) - static_cast<float>(region->cropTop);
    }
}

// dy2 is (y - cy) squared, worked out once per row.
inline float ImageModSpotSelector::weightAtDistance(int x, float dy2) const
{
    const float dx = static_cast<float>(x) - centerX;
    // Distance in radii; the radius counts in full-resolution pixels.
    const float d = std::sqrt(dx * dx + dy2) * scale / radius;
    // The cap keeps the weight from going negative beyond the radius. An eased distance of 0.25
    // with amount 0.8 gives 0.75 * 0.8 = 0.6, or 0.4 when inverted.
    const float w = (1.0f - std::min(powerEaseInOut(d, exponent), 1.0f)) * amount;
    return inverted ? 1.0f - w : w;
}

float ImageModSpotSelector::squaredRowDistance(int y) const
{
    const float dy = static_cast<float>(y) - centerY;
    return dy * dy;
}

void ImageModSpotSelector::rowWeights(int y, int width, float* weights) const
{
    // The vertical part is the same for the whole row, so it is computed once outside the loop.
    const float dy2 = squaredRowDistance(y);
    for (int x = 0; x < width; ++x)
        weights[x] = weightAtDistance(x, dy2);
}

float ImageModSpotSelector::weightAt(int x, int y) const
{
    return weightAtDistance(x, squaredRowDistance(y));
}
