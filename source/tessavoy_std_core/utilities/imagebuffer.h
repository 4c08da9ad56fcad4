#pragma once

#include "utilities/growstring.h"

#include <cstddef>
#include <cstdint>

class FlexImageMetadata;

// Images hold 1, 3 or 4 channels; per-pixel scratch arrays are sized by this.
constexpr int kMaxSampleChannels = 4;

// The common shape of FloatImage and ByteImage: interleaved samples with 1, 3 or 4
// channels, rows packed without gaps; sample k of pixel (x, y) is at index
// (y * width + x) * channels + k. The two image types differ only in the sample type.
//
// Allocation failures never throw: an image whose buffer could not be allocated is
// left empty (0 x 0, buffer null) and the operation reports false.
template <typename Sample>
class ImageBuffer
{
public:
    Sample* buffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 3;
    int32_t colorChannels = 3; // min(channels, 3)
    bool ownsBuffer = true;
    GrowString label;
    int32_t marginLeft = 0; // frame widths that border filters draw around the picture
    int32_t marginRight = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    float scale = 1.0f;                    // full-resolution pixels per pixel of this image
    FlexImageMetadata* metadata = nullptr; // owned

    ImageBuffer() = default;
    ImageBuffer(int width, int height, int channels);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Reallocates when the size or channel count differ (channels -1 keeps the
    // current count); the new contents are undefined except for alpha 255 in a
    // 4-channel image. False when the buffer cannot be allocated (the image is then
    // empty). Margins, scale, label and metadata stay.
    bool resize(int width, int height, int channels = -1);

    // Takes the source's size, channel count, margins and scale as assign does, the
    // samples left undefined: for a kernel that writes every row from the source.
    bool takeShape(const ImageBuffer& source);

    // Samples the image at (x, y) with the footprint c: an area average for c > 1,
    // the nearest pixel for c == 1, bilinear for c < 1. Writes `channels` samples (at
    // most kMaxSampleChannels). False, with nothing written, for an empty image or an
    // area whose weights sum to 0.
    bool sampleArea(float x, float y, float footprint, Sample* out) const;

    // Replaces the metadata record, deleting the old one.
    void attachMetadata(FlexImageMetadata* record);

    std::size_t sampleCount() const; // width * height * channels, 0 without a buffer
    Sample* row(int y) { return buffer + static_cast<std::size_t>(y) * rowLength(); }
    const Sample* row(int y) const { return buffer + static_cast<std::size_t>(y) * rowLength(); }
    std::size_t rowLength() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels); }

protected:
    // The copy rule shared by assign and its converting twins (samples converted by
    // truncation, saturating to the target range).
    template <typename Source>
    bool assignSamples(const ImageBuffer<Source>& source);
    template <typename Source>
    bool takeShapeOf(const ImageBuffer<Source>& source);
    // Nearest-neighbour downscale of a larger source into this image's own size.
    template <typename Source>
    void sampleNearestSamples(const ImageBuffer<Source>& source);
    // Every pixel (red, 0, 0) and alpha 255; images with fewer than 3 channels stay.
    void fillRed(Sample red);
    // Frees the buffer when owned and allocates width * height * channels samples.
    bool allocate(int width, int height, int channels);
    void releaseBuffer();
};

// Allocation sizes: width * height * channels, or 0 when a value is not positive or the
// product would not fit in memory addresses.
std::size_t imageSampleCount(int width, int height, int channels, std::size_t sampleSize);
