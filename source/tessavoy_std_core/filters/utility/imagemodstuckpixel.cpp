/*
 * Paints over one bad pixel with the mean colour of a ring around it. Float and byte images go
 * through one render template, which takes the centre, radius and ring size from repairFor,
 * averages the ring points that fall inside the image, and then either lays a disc row by row or
 * overwrites a single pixel. The overloads below hide the sample type from that template.
 * variableChanged keeps the typed coordinates and the picked point equal, and rendering reads just
 * the point.
 */
#include "filters/utility/imagemodstuckpixel.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/pixelops.h"
#include "filters/engine/renderregion.h"
#include "filters/utility/overlaysupport.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kTwoPi = 6.2831853071796;

// The picked point, when one was picked: the first of the Pixel value unless it is
// (-1, -1).
bool pickedPoint(const ImageModVariable* pixel, float& x, float& y)
{
    const ImageModVariableDataPixel* data = pixel ? pixel->pixelData() : nullptr;
    if (!data || data->points.count == 0)
        return false;
    x = data->points[0].x;
    y = data->points[0].y;
    // Both coordinates must be -1 to mean "nothing picked"; a point with one of them at -1 still
    // counts as picked.
    return !(x == -1.0f && y == -1.0f);
}

inline float sampleValue(float v)
{
    return v;
}
inline float sampleValue(uint8_t v)
{
    // Bytes are not rescaled: both image types are handled in the 0 to 255 range, which is why
    // render can use 255 as full alpha for either.
    return static_cast<float>(v);
}
inline void storeMean(float& sample, float v)
{
    sample = v;
}
inline void storeMean(uint8_t& sample, float v)
{
    sample = saturateToByte(v);
}

void stuckPixelRow(int row, const StuckPixelDab& dab, FloatImage& image)
{
    stuckPixelRowFloat(row, dab, image);
}
void stuckPixelRow(int row, const StuckPixelDab& dab, ByteImage& image)
{
    stuckPixelRowByte(row, dab, image);
}

} // namespace

ImageModStuckPixel::ImageModStuckPixel() : ImageMod(GrowString("Dead Pixel"), GrowString("Dead Pixel"))
{
    // repairFor reads this: a filter set to version 1 places the picked point without subtracting
    // the crop, other versions subtract it.
    version = 2;
    // The order of these calls fixes the indices 0 to 3 that floatAt(2) and variableChanged use,
    // so a new variable must go after them.
    addVariable(ImageModVariable(GrowString("Pixel X")).setFloat(0.0f, 0.0f, 1.0f, true, false))->controlStyle = 3;
    addVariable(ImageModVariable(GrowString("Pixel Y")).setFloat(0.0f, 0.0f, 1.0f, true, false))->controlStyle = 3;
    addVariable(ImageModVariable(GrowString("Radius")).setFloat(1.0f, 1.0f, 10.0f, true, true))
        ->floatData()
        ->tickDivisions = 9;
    ImageModVariable pixel(GrowString("Pixel"));
    auto* point = new ImageModVariableDataPixel;
    // The list needs its one point even while nothing is picked, because variableChanged gives up
    // on an empty list and typed coordinates would be lost.
    point->points.append(CurvePoint{-1.0f, -1.0f});
    pixel.value = point;
    pixel.controlStyle = 14;
    pixelVariable = addVariable(pixel);
    setDescription(GrowString("Fix a pixel that is stuck or dead on your camera by blending it with surrounding pixels."));
}

ImageMod* ImageModStuckPixel::clone() const
{
    // The new instance starts from the constructor's defaults; this one's values are not carried
    // over here.
    return new ImageModStuckPixel();
}

ImageModStuckPixel::Repair ImageModStuckPixel::repairFor(int width, int height, float imageScale,
                                                         const RenderRegion* region) const
{
    Repair repair;
    const float v = usablePixelScale(region ? region->scale : imageScale);
    float px = 0.0f;
    float py = 0.0f;
    bool inside = false;
    if (pickedPoint(pixelVariable, px, py)) {
        const int x0 = region ? region->offsetX : 0;
        const int y0 = region ? region->offsetY : 0;
        const int cl = region && version != 1 ? region->cropLeft : 0;
        const int ct = region && version != 1 ? region->cropTop : 0;
        // Full-size coordinates are divided by the scale and then moved to the region's origin: a
        // point at 1000 with scale 4, offset 100 and left crop 50 lands on column 100.
        repair.centerX = saturateToInt(px / v - static_cast<float>(x0) - static_cast<float>(cl) + 0.5f);
        repair.centerY = saturateToInt(py / v - static_cast<float>(y0) - static_cast<float>(ct) + 0.5f);
        inside = repair.centerX >= 0 && repair.centerX < width && repair.centerY >= 0 && repair.centerY < height;
    }
    if (!inside) {
        // Unpicked, the repair sits in the middle of what the crop keeps, so it shows
        // before a pixel is chosen.
        if (region) {
            const RenderRegion& r = *region;
            repair.centerX = saturateToInt(static_cast<double>(r.fullWidth - r.cropLeft - r.cropRight) * 0.5 -
                                           r.offsetX + r.cropLeft);
            repair.centerY = saturateToInt(static_cast<double>(r.fullHeight - r.cropTop - r.cropBottom) * 0.5 -
                                           r.offsetY + r.cropTop);
        } else {
            repair.centerX = width / 2;
            repair.centerY = height / 2;
        }
    }
    // A radius from a document outside its range, or an absurd pixel scale, must not
    // size the ring.
    const float radius = clampFloat(floatAt(2), 1.0f, 10.0f);
    // Radius 3 at scale 4 would be 0.75 rendered pixels and is raised to 1, the value for which
    // render replaces a single pixel.
    repair.radius = std::min(std::max(radius / v, 1.0f), 65536.0f);
    const float r = repair.radius;
    // About one ring point per pixel of circumference: radius 5 gives 31 points, radius 1 would
    // give 6 and is raised to 8, enough to reach each of the eight neighbours.
    repair.ringPoints = std::max(8, static_cast<int>(static_cast<double>(r) * kTwoPi));
    // The fully covered part ends one pixel inside the radius but never shrinks below 1: radius 5
    // gives squares 16 and 25, radius 1.5 gives 1 and 2.
    const float ri = r <= 2.0f ? 1.0f : r - 1.0f;
    repair.innerSquared = static_cast<int>(ri * ri);
    repair.outerSquared = static_cast<int>(r * r);
    return repair;
}

int ImageModStuckPixel::pixelMargin(int, int, float scale) const
{
    const float radius = clampFloat(floatAt(2), 1.0f, 10.0f);
    // Uses the same clamped radius as repairFor, rounded up so that a partly covered pixel counts:
    // radius 10 at scale 4 is 2.5, so the margin is 3.
    return saturateToInt(std::ceil(radius / usablePixelScale(scale)));
}

void ImageModStuckPixel::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

void ImageModStuckPixel::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

template <typename Image>
void ImageModStuckPixel::render(Image& image, const FilterRenderContext* ctx)
{
    if (!image.buffer)
        return;
    const int width = image.width;
    const int height = image.height;
    const Repair repair = repairFor(width, height, image.scale, contextRegion(ctx));
    const int x = repair.centerX;
    const int y = repair.centerY;
    const float r = repair.radius;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // The centre may lie outside a rendered region. With width 100 and radius 5, a centre column
    // above 106 or below -6 ends the work before the ring is sampled.
    if (fx + r < -1.0f || fx - r - 1.0f > width || fy + r < -1.0f || fy - r - 1.0f > height)
        return;

    // The mean colour of the ring points inside the image.
    const int channels = image.channels;
    // Alpha is left out of the mean, and a grey image has just its one channel averaged.
    const int colorChannels = std::min(channels, 3);
    const int n = repair.ringPoints;
    const float share = static_cast<float>(n);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        const double theta = static_cast<double>(i) * kTwoPi / static_cast<double>(n);
        // Rounded down, so that points just beyond the top or left edge are outside
        // and skipped; truncation would fold them onto the edge, the stuck pixel too.
        const int column = saturateToInt(std::floor(std::sin(theta) * r + x + 0.5));
        const int row = saturateToInt(std::floor(std::cos(theta) * r + y + 0.5));
        if (column < 0 || column >= width || row < 0 || row >= height)
            continue;
        const auto* p = image.row(row) + static_cast<std::size_t>(column) * channels;
        for (int k = 0; k < colorChannels; ++k)
            sum[k] += sampleValue(p[k]) / share;
        ++counted;
    }
    if (counted == 0)
        return;
    float mean[3] = {0.0f, 0.0f, 0.0f};
    // The sum was divided by all ring points, so it is scaled back to those counted: with 5 of 8
    // inside, it holds 5/8 of the mean and is multiplied by 8/5.
    for (int k = 0; k < colorChannels; ++k)
        mean[k] = sum[k] * (share / static_cast<float>(counted));

    const bool centreInside = x >= 0 && x < width && y >= 0 && y < height;
    // A radius of exactly 1 with the centre in the image skips the disc and goes to the
    // single-pixel write at the end.
    if (r > 1.0f || !centreInside) {
        const int firstColumn = static_cast<int>(fx - r);
        const int lastColumn = static_cast<int>(fx + r);
        const int firstRow = static_cast<int>(fy - r);
        const int lastRow = static_cast<int>(fy + r);
        if (firstColumn >= width || lastColumn < 0 || firstRow >= height || lastRow < 0)
            return;
        StuckPixelDab dab;
        dab.color = ColorRGBA(mean[0], mean[1], mean[2], 255.0f);
        // The bounds are clipped to the image because the disc may hang over an edge.
        dab.rowOffset = std::max(firstRow, 0);
        dab.firstColumn = std::max(firstColumn, 0);
        dab.lastColumn = std::min(lastColumn, width - 1);
        dab.centerX = x;
        dab.centerY = y;
        dab.innerSquared = repair.innerSquared;
        dab.outerSquared = repair.outerSquared;
        // Rows are counted from the dab's first row, not from the image's top: image rows 3 to 9
        // run as 0 to 6.
        parallelFor(0, std::min(lastRow, height - 1) - dab.rowOffset + 1,
                    [&](int row) { stuckPixelRow(row, dab, image); });
        return;
    }
    auto* p = image.row(y) + static_cast<std::size_t>(x) * channels;
    // Samples after the third are set to 255, so the repaired pixel becomes opaque.
    for (int k = 0; k < channels; ++k)
        storeMean(p[k], k < 3 ? mean[k] : 255.0f);
}

void ImageModStuckPixel::variableChanged(int index)
{
    ImageModVariableDataPixel* data = pixelVariable ? pixelVariable->pixelData() : nullptr;
    if (!data || data->points.count == 0)
        return;
    // Typing in a field writes the point, and picking a point writes both fields; the radius,
    // index 2, has nothing to mirror.
    CurvePoint& point = data->points[0];
    if (index == 0) {
        point.x = floatAt(0);
    } else if (index == 1) {
        point.y = floatAt(1);
    } else if (index == 3 && !(point.x == -1.0f && point.y == -1.0f)) {
        // "No pixel picked" is no coordinate: the fields keep what they show, which also
        // lets a document read back as it was written.
        variableAt(0)->ensureFloat()->value = point.x;
        variableAt(1)->ensureFloat()->value = point.y;
    }
}
