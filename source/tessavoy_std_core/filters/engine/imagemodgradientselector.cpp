/*
 * Weighs pixels by their position along a line between two points: the minimum applies at and
 * before the first, the maximum at and beyond the second, and pixels on one perpendicular share a
 * weight. prepareGeometry must run before weights are asked for and again when the settings, size
 * or region change, since it stores the start, direction, length and exponent that the weight
 * methods only read.
 */
#include "filters/engine/imagemodgradientselector.h"

#include "filters/engine/renderregion.h"
#include "utilities/colormath.h"

#include <cmath>

namespace {

// These are indices into the variable list, so their order must match the addVariable calls in the
// constructor.
enum Setting { kMinAmount, kMaxAmount, kFalloff, kPoints };

constexpr int kPointsAsFractionsStyle = 15;

} // namespace

ImageModGradientSelector::ImageModGradientSelector()
    : ImageModPositionSelector(GrowString("Gradient Mask"), GrowString("Gradient Mask"))
{
    addVariable(ImageModVariable("Min Amount").setFloat(0.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable("Max Amount").setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable("Falloff").setFloat(0.5f, 0.0f, 1.0f, true, true));
    ImageModVariable points("Points");
    auto* pixel = new ImageModVariableDataPixel();
    pixel->draggable = true;
    pixel->allowOutside = true;
    // The first point takes the minimum and the second the maximum, so by default the weight rises
    // from row 80% of the height up to row 20%.
    pixel->points.append(CurvePoint{ 0.5f, 0.8f });
    pixel->points.append(CurvePoint{ 0.5f, 0.2f });
    points.value = pixel;
    points.controlStyle = kPointsAsFractionsStyle;
    points.displayHints.append(GrowString("drawpointswithline"));
    addVariable(points);
    addPreviewColorVariable();
    setDescription(GrowString("Place to the left of a tile (or nested group of tiles) to make that tile's effects be "
                              "modulated by the specified gradient."));
}

ImageMod* ImageModGradientSelector::clone() const
{
    return new ImageModGradientSelector();
}

void ImageModGradientSelector::prepareGeometry(int width, int height, float imageScale, const RenderRegion* region)
{
    minimum = floatAt(kMinAmount);
    maximum = floatAt(kMaxAmount);
    falloff = floatAt(kFalloff);
    // A falloff of 0.5 gives exponent 1, a straight ramp; 0.25 and 0.75 both give 1 / (1 - 0.5) =
    // 2.
    exponent = 1.0f / (1.0f - std::fabs(2.0f * falloff - 1.0f));
    const float s = region ? region->scale : imageScale;

    // The full, uncropped picture in full-resolution pixels.
    float fullW, fullH;
    if (region) {
        fullW = static_cast<float>(region->fullWidth + region->cropRight + region->cropLeft) * s;
        fullH = static_cast<float>(region->fullHeight + region->cropBottom + region->cropTop) * s;
    } else {
        fullW = static_cast<float>(width) * s;
        fullH = static_cast<float>(height) * s;
    }
    float x[2] = { 0.0f, 0.0f };
    float y[2] = { 0.0f, 0.0f };
    // With fewer than two points both ends coincide, which gives the minimum everywhere.
    const ImageModVariableDataPixel* points = valueAt<ImageModVariableDataPixel>(kPoints);
    if (points && points->points.count >= 2) {
        // Points after the second are ignored.
        for (int i = 0; i < 2; ++i) {
            x[i] = points->points[i].x * fullW / s;
            y[i] = points->points[i].y * fullH / s;
            if (region) {
                // Moves the point from the uncropped picture into the region's own pixels. With
                // fullWidth 800, 100 cropped on each side and offsetX 50, a point at 0.5 lies at
                // 500 and ends up at 500 - 50 - 100 = 350.
                x[i] = x[i] - static_cast<float>(region->offsetX) - static_cast<float>(region->cropLeft);
                y[i] = y[i] - static_cast<float>(region->offsetY) - static_cast<float>(region->cropTop);
            }
        }
    }
    startX = x[0];
    startY = y[0];
    const float dx = x[1] - x[0];
    const float dy = y[1] - y[0];
    length = std::sqrt(dx * dx + dy * dy);
    // Coinciding points make the direction not a number, and every position with it.
    const double inverse = 1.0 / static_cast<double>(length);
    unitX = static_cast<float>(static_cast<double>(dx) * inverse);
    unitY = static_cast<float>(static_cast<double>(dy) * inverse);
}

float ImageModGradientSelector::rowTerm(int y) const
{
    // The y share of the projection is the same for a whole row, so rowWeights computes it once.
    return (static_cast<float>(y) - startY) * unitY;
}

// t: the pixel's projection on the line, 0 at P1 and 1 at P2.
inline float ImageModGradientSelector::weightAlong(int x, float row) const
{
    // For a line from (50, 80) to (50, 20) the direction is (0, -1) and the length 60; a pixel in
    // row 50 has a row term of 30, so t = 0.5.
    float t = ((static_cast<float>(x) - startX) * unitX + row) / length;
    if (!(t > 0.0f))
        t = 0.0f; // NaN too
    else if (t > 1.0f)
        t = 1.0f;
    // Comes after the clamp, so the curve is given only values from 0 to 1.
    if (falloff != 0.5f)
        t = pivotPowerCurve(t, falloff, exponent, exponent);
    // The minimum may exceed the maximum, which reverses the gradient: with 1 and 0, t = 0.25
    // gives 0.75.
    return minimum + (maximum - minimum) * t;
}

void ImageModGradientSelector::rowWeights(int y, int width, float* weights) const
{
    const float row = rowTerm(y);
    for (int x = 0; x < width; ++x)
        weights[x] = weightAlong(x, row);
}

float ImageModGradientSelector::weightAt(int x, int y) const
{
    return weightAlong(x, rowTerm(y));
}
