#pragma once

#include <cstddef>
#include <cstdint>

// The integer image of files, masks, overlays and output renders: 8- or 16-bit samples
// in the layouts RGBA, RGB or grey. Every pixel operation of any format goes through
// pixel16 / setPixel16: 8 to 16 bits multiplies by 257, 16 to 8 keeps the high byte.
//
// Allocation failures never throw: the image is left empty (0 x 0, data null, layout
// and depth kept) and the operation reports false.
class IntImage
{
public:
    enum Layout : int32_t { RGBA = 0, RGB = 1, Grey = 2 };
    enum Depth : int32_t { Depth8 = 0, Depth16 = 1 };

    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 4;      // fixed by the layout: 4, 3 or 1
    int32_t colorChannels = 3; // 3, 3 or 1
    void* data = nullptr;      // owned; bytes (depth 0) or host-order 16-bit words (depth 1)
    int32_t depth = Depth8;
    int32_t layout = RGBA;

    IntImage(int width = 0, int height = 0, int layout = RGBA, int depth = Depth8);
    IntImage(const IntImage& source);
    IntImage& operator=(const IntImage& source);
    ~IntImage();

    // Sets the fields and allocates when both sizes are positive and the depth is 0 or
    // 1. Does not free a previous buffer (callers free it first). False when the
    // buffer cannot be allocated.
    bool init(int width, int height, int layout, int depth);

    // The same result as operator=, rows copied in parallel.
    bool copyFrom(const IntImage& source);
    // Exchanges the two images, pixels and all, without copying.
    void swap(IntImage& other) noexcept;

    // Keep the contents when nothing changes, else reallocate (contents undefined).
    bool resize(int width, int height);
    bool resize(int width, int height, int layout);
    bool resize(int width, int height, int layout, int depth);

    void pixel16(int x, int y, uint16_t out[4]) const;
    void setPixel16(int x, int y, const uint16_t value[4]);
    // The pixel as fractions 0..1; samples beyond the channel count read (0, 0, 0, 1).
    void pixelNormalized(int x, int y, double out[4]) const;
    bool hasTransparency() const;

    // Copies the rectangle of the destination's size at (x, y) of this image into the
    // destination, converting depth and layout; parts outside this image are left alone.
    void copyRegion16(IntImage& destination, int x, int y) const;

    uint8_t* data8() { return static_cast<uint8_t*>(data); }
    const uint8_t* data8() const { return static_cast<const uint8_t*>(data); }
    uint16_t* data16() { return static_cast<uint16_t*>(data); }
    const uint16_t* data16() const { return static_cast<const uint16_t*>(data); }
    std::size_t sampleCount() const; // width * height * channels, 0 without data
    std::size_t byteCount() const;   // sampleCount times the sample size

private:
    void release();
    std::size_t sampleIndex(int x, int y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
               static_cast<std::size_t>(channels);
    }
};

// Multiplies the colour of every pixel of one row of an RGBA image by its alpha.
void premultiplyRowBody(IntImage& image, int row);

// Copies row `row` of the source into the target at (dx + i, dy + row); columns and
// rows outside the target are skipped.
void pasteRegionRowBody(IntImage& target, const IntImage& source, int dx, int dy, int row);
