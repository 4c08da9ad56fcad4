/*
 * Sends the colour channels through separate curves derived from Variation and mixes the result
 * with the input by Amount. channelCurves builds the three curves once, before the rows start, and
 * the parallel rows then just look values up in shared data. The float path evaluates a curve for
 * each sample, while the byte path first tabulates the 256 levels of each channel. Samples run on
 * a 0 .. 255 scale and the curves on 0 .. 1, hence the scaling on both sides of a lookup.
 */
#include "filters/looks/imagemodcolorcross.h"

#include "filters/engine/filterrows.h"

#include <algorithm>
#include <cmath>

using namespace lookrecipe;

namespace {

// A moved coordinate: clamped to 0 .. 1 (NaN 0), then kept from falling below the
// point before it.
float movedCoordinate(float value, float shift, float before)
{
    return std::max(clampFloat(value + shift, 0.0f, 1.0f), before);
}

} // namespace

ImageModColorcross::ImageModColorcross(float initialAmount, float initialVariation)
    : ImageModStyle("Colorcross", "Chemical color-swapping straight from the darkroom. ", 2)
{
    variables[0]->floatData()->value = initialAmount;
    variables[1]->floatData()->value = initialVariation;
}

void ImageModColorcross::channelCurves(float variation, Curve curves[3])
{
    // The casts to float inside these double formulas round the intermediate values; dropping one
    // would shift the curves slightly for the same Variation.
    const double e = static_cast<float>(static_cast<double>(variation * 0.5f) - 1667.67);
    for (int i = 0; i < 3; ++i) {
        CurvePoint points[5];
        // The points start on the identity line: 0, 0.25, 0.5, 0.75 and 1. The loop below moves
        // the inner three and leaves both ends in place.
        for (int k = 0; k < 5; ++k)
            points[k] = CurvePoint{static_cast<float>(k * 0.25), static_cast<float>(k * 0.25)};
        // The points go in ascending order because the lower limit of each is the already moved
        // point before it.
        for (int j = 1; j <= 3; ++j) {
            const double u = std::cos(static_cast<float>(j * 1.59 + 1 + i * 0.376) * 0.0628318531 * e +
                                      static_cast<float>(40 * j + i * 1.2));
            const double w = std::cos(static_cast<float>(j * 0.956 + (i * 0.79 + 2)) * 0.0628318531 * e +
                                      static_cast<float>(j * 1.89 + i * 2.2));
            // A shift is at most 0.1175, less than half the spacing of 0.25, so point 1 stays
            // within 0.1325 .. 0.3675 and point 2 within 0.3825 .. 0.6175. Neighbours therefore
            // keep their order for a finite Variation, and the lower limit matters when a shift is
            // NaN.
            points[j].x = movedCoordinate(points[j].x, static_cast<float>(w * 0.11749999970197678), points[j - 1].x);
            points[j].y = movedCoordinate(points[j].y, static_cast<float>(u * 0.11749999970197678), points[j - 1].y);
        }
        curves[i].points.clear();
        for (const CurvePoint& p : points)
            curves[i].points.append(p);
        curves[i].smooth();
    }
}

ImageMod* ImageModColorcross::clone() const
{
    ImageModColorcross* copy = new ImageModColorcross(1.0f, 0.0f);
    // The constructor sets version 2, so this border's own version has to be carried over
    // separately.
    copy->setVersion(version);
    return copy;
}

void ImageModColorcross::processFloat(FloatImage& image, const FilterRenderContext*)
{
    const float a = amount();
    if (leavesImage(a) || !image.buffer)
        return;
    Curve curves[3];
    channelCurves(variation(), curves);
    const double strength = static_cast<double>(a) * 255;
    const double keep = 1 - static_cast<double>(a);
    const int channels = image.channels;
    // A fourth channel is skipped, and an image with a single channel goes through the first
    // curve.
    const int colours = std::min(channels, 3);
    parallelFor(0, image.height, [&](int y) {
        float* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += channels)
            for (int k = 0; k < colours; ++k) {
                const double s = p[k];
                // With Amount 0.4, a sample of 100 and a curve value of 0.5, this gives 102 * 0.5
                // + 100 * 0.6 = 111. The sum is not clamped here, unlike in the byte path.
                p[k] = static_cast<float>(strength * curves[k].lookup(p[k] * filterrows::kInv255) + s * keep);
            }
    });
}

void ImageModColorcross::processByte(ByteImage& image, const FilterRenderContext*)
{
    const float a = amount();
    if (leavesImage(a) || !image.buffer)
        return;
    Curve curves[3];
    channelCurves(variation(), curves);
    // Every level's result per channel: the curve's term in single precision, the kept
    // sample and the sum in double, truncated.
    uint8_t levels[3][256];
    const float strength = a * 255.0f;
    const double keep = 1 - static_cast<double>(a);
    // The table costs 768 lookups whatever the image size, after which a pixel needs plain array
    // reads.
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 256; ++s) {
            const float term = strength * curves[k].lookup(static_cast<float>(s) * filterrows::kInv255);
            levels[k][s] = saturateToByte(static_cast<double>(term) + static_cast<double>(s) * keep);
        }
    const int channels = image.channels;
    const int colours = std::min(channels, 3);
    parallelFor(0, image.height, [&](int y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += channels)
            for (int k = 0; k < colours; ++k)
                p[k] = levels[k][p[k]];
    });
}
