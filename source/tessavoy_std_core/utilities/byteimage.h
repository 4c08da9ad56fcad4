#pragma once

#include "utilities/imagebuffer.h"

class FloatImage;

// The 8-bit twin of FloatImage: the same fields with byte samples.
class ByteImage : public ImageBuffer<uint8_t>
{
public:
    ByteImage() = default;
    ByteImage(int width, int height, int channels);
    ByteImage(const ByteImage& source);
    ByteImage& operator=(const ByteImage& source);
    ~ByteImage() = default;

    // Loads a picture through the program's still-image loader into an image with the
    // given channel count; `flag` is passed on to the loader. Without a loader, or
    // when loading fails, the image is a 10 x 10 placeholder (red and opaque without a
    // loader) and the success value is false. Use the picture only when it is true.
    explicit ByteImage(const char* path, bool* success = nullptr, int channels = 3, bool flag = false);

    bool assign(const ByteImage& source);
    // Samples truncated toward zero and saturated to 0..255 (NaN gives 0).
    bool assignFromFloat(const FloatImage& source);

    // Every pixel (trunc(value), 0, 0), alpha 255; rows in parallel.
    void fill(float value);

    void sampleNearest(const ByteImage& source);

    // Paints a soft red elliptical spot around the centre of this 3-channel image:
    // 190 inside innerRadius, falling linearly in squared distance to 0 at
    // outerRadius, stretched by yScale along y before the rotation by degrees.
    // The third argument is not used.
    void paintEllipticalSpot(int innerRadius, int outerRadius, float unused, float yScale, float degrees);
};

void deleteImage(ByteImage* image);
