#pragma once

// The geometry stage of every render: how big the result is, and how the source is
// laid into it through the first enabled crop (tag 0), border (tag 4) and output-size
// (tag 1) filters of a list, searched depth first.

#include "utilities/growarray.h"

class FloatImage;
class ImageMod;
struct RenderRegion;
struct StreamedRows;

// The output size (whole pixels, at least 1 x 1), whether the source must be
// resampled and the output scale (source pixels per output pixel) for a source of
// sourceWidth x sourceHeight. Maxima of 0 or less mean no limit; the limits only
// shrink. Any out pointer may be null.
void computeOutputGeometry(int* outWidth, int* outHeight, bool* needsResampling, float* scale, int sourceWidth,
                           int sourceHeight, const GrowArray<ImageMod*>& list, int maximumWidth, int maximumHeight);

// Renders the source through crop, straightening, border and size into the
// destination; exact with both maxima positive gives exactly that size. Fills info when
// given (crop in pixels, destination size, offsets 0, frame widths, pixel scale) and
// sets the destination's scale. The list is consumed (its filters are not).
void applyGeometryFilters(const FloatImage& source, FloatImage& destination, GrowArray<ImageMod*> list,
                          int maximumWidth, int maximumHeight, bool exact, RenderRegion* info);

// applyGeometryFilters of 8-bit rows read as the FloatImage they convert to, taken as a
// decoder writes them (see StreamedRows): the same pixels. False, with nothing done,
// when the list holds an enabled border, which needs the whole picture as floats.
bool applyGeometryFiltersToRows(const StreamedRows& source, FloatImage& destination, GrowArray<ImageMod*> list,
                                int maximumWidth, int maximumHeight, bool exact, RenderRegion* info);

// The first filter with the tag when it is enabled, else null.
ImageMod* enabledFilterByTag(const GrowArray<ImageMod*>& list, int tag);
