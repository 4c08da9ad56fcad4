#pragma once

#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/matrix4.h"

// Margins in destination pixels inside which a transform places the picture (a border
// filter passes its frame thickness).
struct ImageInsets
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Zoom factor >= 1 that keeps a width x height frame covered after rotating the picture
// by `degrees` about its centre.
float rotationFillScale(float width, float height, float degrees);

// Crops the source by the fractions {left, right, top, bottom} of its width and height
// (null: no crop), fits the crop centrally to the aspect of the area inside the insets
// (null: none), rotates it by `degrees` with the fill zoom and resamples it into the
// destination at width x height (0 or less: the crop's own size at scale 1). The
// destination is resized and cleared to opaque black; a null destination gives a new
// image that the caller frees with deleteImage. The destination's scale becomes the
// source pixels per destination pixel times the source's scale. Rows run in parallel.
// Returns null only when the destination could not be allocated.
//
// transformImage takes `nearest` for symmetry and does not act on it; in
// transformByteImage it forces nearest-pixel sampling.
FloatImage* transformImage(const FloatImage& source, int width, int height, const float* cropFractions,
                           float degrees, const ImageInsets* insets, FloatImage* destination, bool nearest = false);
ByteImage* transformByteImage(const ByteImage& source, int width, int height, const float* cropFractions,
                              float degrees, const ImageInsets* insets, ByteImage* destination, bool nearest = false);
