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
