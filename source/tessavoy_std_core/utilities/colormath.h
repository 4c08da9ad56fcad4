#pragma once

// Colour conversions, shaping curves and value noise shared by the filters. All pure
// and safe on any thread; single precision throughout.

#include <cmath>
#include <cstdint>

// A colour on the 0..255 scale of the kernels; the default is opaque black.
struct ColorRGBA
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 255.0f;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
};

// Rec.601 luminance: weights and sum in double precision, stored as single; an image
// with fewer than three channels uses its first sample.
inline float pixelLuminance(const float* p, int channels)
{
    if (channels < 3)
        return p[0];
    return static_cast<float>(0.299 * static_cast<double>(p[0]) + 0.587 * static_cast<double>(p[1]) +
                              0.114 * static_cast<double>(p[2]));
}

inline float pixelLuminance(const uint8_t* p, int channels)
{
    if (channels < 3)
        return p[0];
    return static_cast<float>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
}

// rgb: three consecutive floats on 0..255. Hue in degrees 0 <= hue < 360, saturation
// and value on 0..1. Returns the hue, which is also written to `hue`. A hue that
// would not be a finite number becomes 0, and its saturation 0 with it.
float rgbToHsv(const float* rgb, float& hue, float& saturation, float& value);

// The same without the final check for a hue that is not a finite number.
void rgbToHsvUnchecked(const float* rgb, float& hue, float& saturation, float& value);

// Writes three floats on 0..255 to rgb. Any hue is brought into 0..360 first; a
// saturation or value outside 0..1 gives channels outside 0..255 (nothing is clamped).
void hsvToRgb(float* rgb, float hue, float saturation, float value);

// fmod(a, 360) in single precision. For 0 <= a < 720, where a hue plus 360 minus an
// offset in 0..360 falls, it is a itself or a - 360, both exact, so the division is
// needed only outside it.
inline float remainder360(float a)
{
    if (a >= 0.0f && a < 720.0f)
        return a >= 360.0f ? a - 360.0f : a;
    return std::fmod(a, 360.0f);
}

// Ease in and out on 0..1 with exponent p, symmetric about (0.5, 0.5).
float powerEaseInOut(float a, float p);

// Power curve on 0..1 through (b, b): exponent p below the pivot b, q above it.
float pivotPowerCurve(float a, float b, float p, float q);

// Two-dimensional value noise in [-1, 1], cosine-interpolated between integer lattice
// points; deterministic for the same input on every thread.
float valueNoise2D(float x, float y);

// The integer hash behind the noise lattice: a 31-bit value of n, in wrapping 32-bit
// arithmetic. The lattice point (i, j) hashes i + 2939 j.
inline std::uint32_t latticeHash(std::uint32_t n)
{
    n = (n << 13) ^ n;
    return (n * (n * n * 60493u + 19990303u) - 771171059u) & 0x7FFFFFFFu;
}

namespace noise_detail {

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
inline int latticeIndex(float v)
{
    if (v != v)
        return 0;
    if (!(v > -2147483648.0f))
        return INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int>(v);
}

// The lattice value at (i, j) in -1 .. 1.
inline float latticeValue(std::uint32_t i, std::uint32_t j)
{
    return 1.0f - static_cast<float>(latticeHash(i + 2939u * j)) * 9.313226e-10f;
}

// cos(pi * i / 1000), i = 0 .. 999, for the interpolation weights.
const float* noiseCosines();

// The weight of the fraction of a position past its lattice point (clamped to 0 .. 1):
// 0 at the point, near 1 at the next.
inline float latticeWeight(const float* cosines, float fraction)
{
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    else if (fraction > 1.0f)
        fraction = 1.0f;
    const int index = static_cast<int>(static_cast<double>(fraction) * 999.9);
    return (1.0f - cosines[index]) / 2.0f;
}

} // namespace noise_detail

// valueNoise2D along a row of constant y: at(x) gives valueNoise2D(x, y) to the bit, and
// keeps the lattice values of the last cell, so the samples that fall in one cell hash
// only once.
class ValueNoiseRow
{
public:
    explicit ValueNoiseRow(float y);

    float at(float x)
    {
        const int x0 = noise_detail::latticeIndex(x);
        if (x0 != cell || !loaded)
            load(x0);
        const float wx = noise_detail::latticeWeight(cosines, x - static_cast<float>(x0));
        return (1.0f - wy) * ((1.0f - wx) * v00 + wx * v10) + wy * ((1.0f - wx) * v01 + wx * v11);
    }

private:
    void load(int x0);

    const float* cosines;
    std::uint32_t y0;
    float wy;
    bool loaded = false;
    int cell = 0;
    float v00 = 0.0f;
    float v10 = 0.0f;
    float v01 = 0.0f;
    float v11 = 0.0f;
};
