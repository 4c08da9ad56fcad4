#pragma once

// The processing operations on IntImage: blur, shadow, soft brush, spot healing,
// scaling, area sampling, compositing, colour-profile conversion, fill and mirror.
// Operations that mix formats read and write pixels through pixel16 / setPixel16;
// the blur, fill, mirror and colour conversion work on the image's own samples.
// Rows (the blur also its columns) run through the row-parallel loop.

#include "utilities/intimage.h"

#include "utilities/sampleconvert.h"

#include <cstdint>
#include <type_traits>

struct ColorTransformSet;

// A colour with opacity, four doubles on 0..1.
struct BlendColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double opacity = 1.0;
};

// A double result stored as a sample: floats keep it, integers truncate and saturate.
template <typename Sample>
inline Sample storeBlendSample(double v)
{
    if constexpr (std::is_same_v<Sample, float>)
        return static_cast<float>(v);
    else if constexpr (std::is_same_v<Sample, uint8_t>)
        return saturateToByte(v);
    else
        return saturateToWord(v);
}

// The "Standard" operator on one RGBA pixel whose samples run 0..maximum, without the
// opacity-0 test (at opacity 0 it keeps the pixel, a transparent one becoming 0).
template <typename Sample>
inline void blendStandardPixel(Sample pixel[4], const BlendColor& color, double maximum)
{
    const double sa = color.opacity;
    const double sc[3] = {color.red, color.green, color.blue};
    if (sa == 1.0) {
        for (int k = 0; k < 3; ++k)
            pixel[k] = storeBlendSample<Sample>(sc[k] * maximum);
        pixel[3] = storeBlendSample<Sample>(maximum);
        return;
    }
    const double da = static_cast<double>(pixel[3]) / maximum;
    const double ra = sa + da - sa * da;
    for (int k = 0; k < 3; ++k)
        pixel[k] = storeBlendSample<Sample>((static_cast<double>(pixel[k]) * da * (1.0 - sa) + sa * sc[k] * maximum) / ra);
    pixel[3] = storeBlendSample<Sample>(ra * maximum);
}

// The "Standard" operator on one RGBA pixel, without the opacity-0 test: opacity 1
// replaces the pixel by the colour with full alpha, any other opacity composites the
// colour over it. Stores truncate and saturate.
void paintColorOverRgba8(uint8_t pixel[4], const BlendColor& color);
void paintColorOverRgba16(uint16_t pixel[4], const BlendColor& color);

// Three box passes approximating a Gaussian of the radius (< 1: nothing). On an RGBA
// image with transparency, transparent pixels lend no colour to their neighbours.
void boxBlur3(IntImage& image, int radius);

// Composites the image over a blurred shadow of its own alpha in the colour (opacity
// in color.opacity); only RGBA images with some transparency change.
void addShadow(IntImage& image, int radius, const BlendColor& color);

// Paints the colour over an ellipse around (cx, cy): full strength (color.opacity)
// within rx * innerFraction, falling linearly to 0 at rx; ry stretches it vertically.
void paintSoftEllipse(IntImage& image, int cx, int cy, const BlendColor& color, float rx, float ry,
                      float innerFraction);

// Heals the spot under a brush of the size at (x, y) with soft patches taken one brush
// size away in eight directions. The image is a 16-bit RGBA work region.
void retouchSpot(IntImage& image, int x, int y, float size);

// Fills the target, at its own size and format, from the source by nearest sampling.
void resampleNearest(IntImage& target, const IntImage& source);

// Scales the source to fill width x height (below 1: the source's size), cropping the
// excess equally on both sides. A null target gives a new image that the caller owns;
// a given target is resized keeping its layout and depth. Returns the target.
IntImage* scaleToFill(const IntImage& source, int width, int height, IntImage* target);

// Samples the image at (x, y): an alpha-weighted area average for footprint > 1, the
// nearest pixel for 1, bilinear below. Positions are clamped to the image. When every
// covered pixel is transparent only out[3] is written (0, in an RGBA image).
void sampleArea(const IntImage& image, float x, float y, float footprint, uint16_t out[4]);

// Composites the source over the target with its top-left corner at (x, y); only what
// lands inside the target is touched.
void pasteOver(IntImage& target, const IntImage& source, int x, int y);

// Converts RGB or RGBA pixels in place from the profile of the set to the display
// profile (forward) or back (reverse); alpha is not touched. Nothing happens unless the
// set is ready and its kind converts pixels (not 0, not 2).
void applyColorTransform(IntImage& image, const ColorTransformSet& transforms);
void applyReverseColorTransform(IntImage& image, const ColorTransformSet& transforms);

// Sets every pixel to the colour (colour samples only when colourOnly); a grey image
// takes the red. Samples are trunc(C * 255) or trunc(C * 65535), saturated.
void fill(IntImage& image, const BlendColor& color, bool colourOnly);

void mirrorHorizontally(IntImage& image);
