#pragma once

// ImageModBorder: the base of the border filters. In the geometry stage the first
// enabled border decides the output size (outputSize) and places the cropped, rotated
// picture inside its frame (fitImageFloat), recording the frame widths in the output
// image's margins; in the filter pass its processFloat / processByte paints the frame
// into that area. The base draws no frame: its frame widths are 0.
//
// Crop fractions are the crop filter's left, right, top, bottom margins (or null: no
// crop); angles are the crop filter's straightening in degrees.

#include "filters/engine/imagemod.h"
#include "utilities/colormath.h"
#include "utilities/imagetransforms.h"

struct RenderRegion;

class ImageModBorder : public ImageMod
{
public:
    ImageModBorder(GrowString name, GrowString title); // adds the border tag

    int stage() const override { return kStageOutput; }
    int kind() const override { return kKindBorder; }
    ImageMod* border() override { return this; }
    bool supportsHoverPreview() const override { return false; }

    // The aspect of the border's output, and of the area inside its frame, for an input
    // of the given width / height; the base keeps it.
    virtual float outputAspect(float inputAspect) const;
    virtual float openingAspect(float inputAspect) const;
    // The size of the framed output for a source of that size; the base gives the
    // visible source size.
    virtual void outputSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees,
                            float& width, float& height) const;
    // Renders the visible source into the destination (null: a new image the caller
    // frees) at W x H with stretch, else at the largest size of outputSize's aspect
    // inside W x H, leaving the frame of frameWidths around it, which become the
    // destination's margins. Returns the destination.
    virtual ByteImage* fitImageByte(const ByteImage& source, ByteImage* destination, float width, float height,
                                    const float* cropFractions, float degrees, bool stretch);
    virtual FloatImage* fitImageFloat(const FloatImage& source, FloatImage* destination, float width, float height,
                                      const float* cropFractions, float degrees, bool stretch);

protected:
    // The frame around the picture in a fitted output of width x height, for a source
    // whose visible part has the aspect; the base leaves none.
    virtual ImageInsets frameWidths(float width, float height, float visibleAspect) const;

    // The base's fit, at the visible source's aspect with no frame, whatever a subclass
    // overrides.
    ByteImage* fitUnframed(const ByteImage& source, ByteImage* destination, float width, float height,
                           const float* cropFractions, float degrees, bool stretch);
    FloatImage* fitUnframed(const FloatImage& source, FloatImage* destination, float width, float height,
                            const float* cropFractions, float degrees, bool stretch);

private:
    template <typename Image>
    Image* fit(const Image& source, Image* destination, float width, float height, const float* crop, float degrees,
               bool stretch, bool framed);
};

// The part of a sourceWidth x sourceHeight source that shows after the straightening's
// fill zoom and the crop. withZeroAngle applies the zoom also at angle 0 (where it is 1).
void borderVisibleSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees,
                       bool withZeroAngle, float& width, float& height);

// The size an output of the aspect takes inside W x H: W x H with stretch, else the
// relatively longer side fills and the other is rounded to whole pixels.
void borderFittedSize(float aspect, float W, float H, bool stretch, float& width, float& height);

// A computed size or frame width as whole pixels: truncated, and saturating, so that a
// setting a document stored as NaN or infinity gives 0 or a bounded count.
int borderPixels(float v);

// Paints the frame area of the full output in the colour (red, green, blue, alpha; any
// further channel red; 8-bit samples truncated): every pixel with x < left, x >= W -
// right, y < top or y >= H - bottom. Coordinates are the full output's: with a region
// its full size and the part's offsets, else the image's own size; only pixels inside
// the full output are painted. Rows in parallel.
void paintBorderFrame(FloatImage& image, const ImageInsets& frame, const ColorRGBA& color, const RenderRegion* region);
void paintBorderFrame(ByteImage& image, const ImageInsets& frame, const ColorRGBA& color, const RenderRegion* region);

// Where an image being rendered lies in the full output: the region's full size and
// offsets, or the image itself.
struct BorderOutputPlace
{
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    // The image's columns [first, end) that fall inside the full output.
    int firstColumn = 0;
    int endColumn = 0;

    BorderOutputPlace(int imageWidth, int imageHeight, const RenderRegion* region);
    bool rowInside(int y) const { return offsetY + y >= 0 && offsetY + y < height; }
};
