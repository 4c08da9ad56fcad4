#pragma once

#include "utilities/areasample.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/matrix4.h"

#include <cstdint>
#include <functional>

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

// 8-bit packed rows read as the float samples that converting them to a FloatImage gives
// (v becomes v.0), while a decoder may still be writing them: waitForRows(n) returns once
// rows 0 .. n - 1 (at least) can be read, with the number that can. Null: all can.
struct StreamedRows
{
    const std::uint8_t* buffer = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
    float scale = 1.0f;
    std::function<int(int rows)> waitForRows;
    // Called on the transform's thread once destination rows first .. end - 1 are laid
    // (in order, each row once), so their next step can start beside the decoder.
    std::function<void(int first, int end)> rowsLaid;
    // Called on the worker that laid destination row y (at `row`), right after it, while
    // the row is in its cache (rows in any order, each once, on several threads at once);
    // before the rowsLaid that holds the row.
    std::function<void(int y, float* row)> rowFinished;
    // Above 0 (with waitForRows and rowsLaid): the destination holds only the band being
    // laid, at most bandRows rows, destination row y at row y - first of the band until
    // rowsLaid(first, end) returns; every row is laid, however little the source gives.
    int bandRows = 0;

    const std::uint8_t* row(int y) const { return buffer + static_cast<std::size_t>(y) * width * channels; }
    bool sampleArea(float x, float y, float c, float* out) const
    {
        return areasample::sample(buffer, width, height, channels, x, y, c, out);
    }
};

// transformImage of the rows as the FloatImage they would convert to, the same pixels:
// each band of destination rows is resampled as soon as the source rows it reads are
// there, so the work runs beside the decoder that writes them.
FloatImage* transformImageFromRows(const StreamedRows& source, int width, int height, const float* cropFractions,
                                   float degrees, const ImageInsets* insets, FloatImage* destination);
