#pragma once

#include "utilities/imagebuffer.h"

class ByteImage;
class IntImage;

// The filters' working image: float samples on the nominal scale 0..255.
class FloatImage : public ImageBuffer<float>
{
public:
    FloatImage() = default;
    FloatImage(int width, int height, int channels);
    FloatImage(const FloatImage& source);
    FloatImage& operator=(const FloatImage& source);
    ~FloatImage() = default;

    // Pixel copies of the source: size, channels, margins and scale; not label or
    // metadata. A 3-channel source gives a 4-channel target alpha 255. False when the
    // buffer could not be allocated.
    bool assign(const FloatImage& source);
    bool assignFromBytes(const ByteImage& source);

    void clear();                  // every sample 0
    void clamp(float lo, float hi); // NaN becomes hi
    void clearOpaque();            // every pixel (0, 0, 0), alpha 255; rows in parallel

    // Copies the rectangle of the destination's size at (x, y) of this image into the
    // destination; parts outside this image are left alone.
    void copyRegion(FloatImage& destination, int x, int y) const;

    // Fills this image, at its own size, from a larger source by nearest-neighbour
    // sampling; the margins are divided by the ratio, the scale is left to the caller.
    void sampleNearest(const FloatImage& source);
    void sampleNearestFromBytes(const ByteImage& source);

    // Conversions to and from the integer image. The target of toIntImage keeps its
    // depth and takes the layout of this image's channel count; samples saturate.
    bool toIntImage(IntImage& target) const;
    bool fromIntImage(const IntImage& source);

    // Exchanges the pictures: buffers (with their ownership), sizes, channels, margins
    // and scale; label and metadata stay. Hands a whole picture over without a copy.
    void swapPixels(FloatImage& other) noexcept;
};

// A run of samples (a row, say) clamped as FloatImage::clamp does, NaN becoming hi.
inline void clampSamples(float* samples, std::size_t count, float lo, float hi)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        samples[i] = v > hi || v != v ? hi : v < lo ? lo : v;
    }
}

void deleteImage(FloatImage* image);

// Copies row `row` of the source into the target at (dx + i, dy + row), the first
// min(channels) samples of each pixel; columns and rows outside the target are skipped.
// The body of a parallel loop over the source's rows.
void pasteRegionRowBody(FloatImage& target, const FloatImage& source, int dx, int dy, int row);
