#pragma once

// Whole-image blurs and the convolutions the filters share. Coordinates outside the
// source are clamped to its nearest edge; sums are formed in single precision.

#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/growarray.h"
#include "utilities/sampleconvert.h"

#include <cstdint>
#include <type_traits>

// A weighted sum stored as a sample the way the convolutions store theirs: a float as
// it is; a byte truncated after a slack of 1/256, saturating. Normalised taps sum to 1
// only up to rounding, so a sum that should be a whole level can fall a hair short of
// it, and truncating that would darken a constant 8-bit picture by one level.
template <typename Sample>
inline Sample storeWeightedSum(float v)
{
    if constexpr (std::is_same_v<Sample, uint8_t>)
        return saturateToByte(static_cast<double>(v + 1.0f / 256.0f));
    else
        return v;
}

// The order of the Blur filter's "Blur Method" choice; any other value blurs nothing.
enum BlurMethod : int { BlurGaussian = 0, BlurBox = 1, BlurCircle = 2 };

// Blurs in place by the method and radius (> 0), then mixes with the input by mix.
// A radius up to 1 or a mix of 0 leaves the image as it is.
void blurImageFloat(FloatImage& image, int method, float radius, float mix);
void blurImageByte(ByteImage& image, int method, float radius, float mix);

// The normalised taps of the separable methods (2h + 1 of them, h = ceil(radius - 1));
// empty when the method is not separable or h is not positive.
GrowArray<float> separableBlurKernel(int method, float radius);
// The normalised (2h + 1) x (2h + 1) disc of the "Circle" method as a one-channel image;
// false (image untouched) when h is not positive.
bool discBlurKernel(float radius, FloatImage& kernel);

// Convolves with a kw x kh kernel (row-major, centre at (kw/2, kh/2)) into the
// destination, which takes the source's size and keeps its own channel count; the first
// min(channel counts) channels are written. Rows run in parallel. Byte sums saturate.
void convolveImage(const FloatImage& source, const float* kernel, int kw, int kh, FloatImage& destination);
void convolveImage(const ByteImage& source, const float* kernel, int kw, int kh, ByteImage& destination);

// The kernel sum around (x, y) for the first min(channels, 3) channels into out.
void convolvePixelFloat(const FloatImage& source, int x, int y, const float* kernel, int kw, int kh, float* out);
void convolvePixelByte(const ByteImage& source, int x, int y, const float* kernel, int kw, int kh, uint8_t* out);

// Destination pixel (x, y) = the 1D kernel (centre n/2) along the source's row or
// column around (x, y), for the channels both images have.
void convolvePixelAlongRowFloat(const FloatImage& source, int x, int y, FloatImage& destination,
                                const GrowArray<float>& kernel);
void convolvePixelAlongColumnFloat(const FloatImage& source, int x, int y, FloatImage& destination,
                                   const GrowArray<float>& kernel);
void convolvePixelAlongRowByte(const ByteImage& source, int x, int y, ByteImage& destination,
                               const GrowArray<float>& kernel);
void convolvePixelAlongColumnByte(const ByteImage& source, int x, int y, ByteImage& destination,
                                  const GrowArray<float>& kernel);
