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

class ByteImage;
class FloatImage;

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
    // frees) at W x H with stretch, else at the largest size of its own aspect inside
    // W x H. Returns the destination.
    virtual ByteImage* fitImageByte(const ByteImage& source, ByteImage* destination, float width, float height,
                                    const float* cropFractions, float degrees, bool stretch);
    virtual FloatImage* fitImageFloat(const FloatImage& source, FloatImage* destination, float width, float height,
                                      const float* cropFractions, float degrees, bool stretch);
};

// The part of a sourceWidth x sourceHeight source that shows after the straightening's
// fill zoom and the crop. withZeroAngle applies the zoom also at angle 0 (where it is 1).
void borderVisibleSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees,
                       bool withZeroAngle, float& width, float& height);
