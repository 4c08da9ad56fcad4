#pragma once

// The compositing routines the filters share: the blend modes of the overlay filters
// on one RGBA pixel (alpha last; float and 8-bit samples 0..255, 16-bit 0..65535),
// the mask blend of a processed image with its input, adding a small image into a
// larger one, and the rounded inner corners of a frame. BlendColor and the integer
// "Standard" operator (paintColorOverRgba8/16) come with the integer image operations.
//
// Callers that hold three-channel images pass a four-sample copy with full alpha and
// copy the colour samples back.

#include "utilities/growarray.h"
#include "utilities/growstring.h"
#include "utilities/intimageops.h"

#include <cstdint>

class ByteImage;
class FloatImage;
class ImageModSelector;
struct RenderRegion;

// The order of the overlay filters' "Blend Mode" choice; any other value is Standard.
enum BlendMode : int
{
    kBlendStandard = 0,
    kBlendScreen = 1,
    kBlendOverlay = 2,
    kBlendAdd = 3,
    kBlendMultiply = 4,
    kBlendSoftLight = 5,
    kBlendHardLight = 6,
    kBlendDarken = 7,
    kBlendLighten = 8,
    kBlendErase = 9,
    kBlendOpacityMask = 10,
};

// The names of the modes in that order, as the "Blend Mode" choices show them.
GrowArray<GrowString> blendModeNames();

void blendPixelFloat(float pixel[4], const BlendColor& color, int mode);
void blendPixelByte(uint8_t pixel[4], const BlendColor& color, int mode);
void blendPixel16(uint16_t pixel[4], const BlendColor& color, int mode);

// Every sample of processed becomes unprocessed * (1 - w) + processed * w with w the
// mask's weight at the pixel. False, with nothing changed, when the two images differ
// in size or channels. Runs on the calling thread.
bool maskBlendFloat(const ImageModSelector& mask, const FloatImage& unprocessed, FloatImage& processed,
                    const RenderRegion* region);
bool maskBlendByte(const ImageModSelector& mask, const ByteImage& unprocessed, ByteImage& processed,
                   const RenderRegion* region);

// Adds the source's samples into the destination at (dx, dy), for the first
// min(source, destination) channels; only pixels inside the destination. Float sums
// are not clamped, 8-bit sums stop at 255. Source rows run in parallel; several calls
// on one destination must be serialised by the caller.
void addImageAt(FloatImage& destination, const ByteImage& source, int dx, int dy);
void addImageAt(ByteImage& destination, const ByteImage& source, int dx, int dy);

// Paints the corners outside quarter circles of the radius at the inner corners of a
// frame of the given widths with the colour (red, green, blue, alpha), with a soft edge
// about one pixel wide. With a region the widths are those of the full image.
void roundInnerCorners(FloatImage& image, int left, int right, int top, int bottom, int radius,
                       const float color[4], const RenderRegion* region);
void roundInnerCorners(ByteImage& image, int left, int right, int top, int bottom, int radius,
                       const float color[4], const RenderRegion* region);
