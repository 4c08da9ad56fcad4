#pragma once

// Two synthetic photos for tests that judge how a look changes a picture: smooth
// gradients, textures, sky, foliage and skin hues and a full tonal range, with no
// pixel at 0 or at 255 in any channel. Samples are 0 .. 255 floats, RGB.
//
//     FloatImage day = sceneDaylightPortrait(480, 320);
//     FloatImage dusk = sceneEveningStreet(480, 320);

#include "utilities/floatimage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace scenefixtures {

// Smooth value noise in 0 .. 1 with several octaves; the same for the same arguments.
inline float fractalNoise(float x, float y, int octaves, std::uint32_t seed)
{
    auto lattice = [seed](int i, int j) {
        std::uint32_t h =
            static_cast<std::uint32_t>(i) * 374761393u + static_cast<std::uint32_t>(j) * 668265263u + seed;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * sx;
        const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * sx;
        sum += amplitude * (top + (bottom - top) * sy);
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / weight;
}

struct Colour
{
    float r, g, b;
};

inline Colour mix(Colour a, Colour b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Colour scaled(Colour c, float f) { return {c.r * f, c.g * f, c.b * f}; }

inline void store(float* p, Colour c)
{
    // Kept off both ends, so that a look that clips is the one to blame.
    p[0] = std::clamp(c.r, 3.0f, 252.0f);
    p[1] = std::clamp(c.g, 3.0f, 252.0f);
    p[2] = std::clamp(c.b, 3.0f, 252.0f);
}

// Daylight: a blue sky with clouds and the sun, hazy hills, a face in side light with
// dark hair, foliage, a deep shadow and an earth path.
inline FloatImage sceneDaylightPortrait(int width, int height)
{
    FloatImage image(width, height, 3);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        float* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            const float texture = fractalNoise(u * 40, v * 30, 4, 11);
            const float horizon = 0.46f + 0.04f * std::sin(u * 9.0f) + 0.03f * fractalNoise(u * 6, 0.5f, 3, 5);
            Colour c;
            if (v < horizon) {
                c = mix({60, 105, 190}, {190, 212, 236}, v / horizon);
                const float cloud = std::max(0.0f, fractalNoise(u * 5, v * 9, 5, 7) - 0.52f) * 2.6f;
                c = mix(c, {244, 244, 240}, cloud);
                const float sun = std::hypot(u - 0.82f, (v - 0.14f) * h / w);
                c = mix(c, {255, 250, 232}, std::exp(-sun * sun * 900.0f) + 0.3f * std::exp(-sun * 12.0f));
            } else if (v < horizon + 0.1f) {
                const float haze = (v - horizon) / 0.1f;
                c = mix({150, 172, 182}, {80, 118, 92}, haze);
                c = scaled(c, 0.9f + 0.2f * texture);
            } else {
                const float leaves = fractalNoise(u * 60, v * 45, 5, 3);
                c = mix({22, 58, 20}, {118, 168, 62}, leaves * 1.2f - 0.1f);
                c = scaled(c, 0.75f + 0.5f * texture);
                // An earth path towards the lower right.
                const float path = std::abs(u - (0.55f + 0.5f * (v - 0.5f))) - 0.08f * v;
                if (path < 0)
                    c = mix({150, 118, 82}, {98, 74, 50}, texture);
            }
            // Deep shade in the lower left.
            const float shade = std::clamp((0.3f - u) * 4 + (v - 0.7f) * 4, 0.0f, 1.0f);
            c = mix(c, scaled(c, 0.12f), shade);
            // A face lit from the upper left, under dark hair.
            const float fx = (u - 0.36f) / 0.11f, fy = (v - 0.56f) / 0.2f;
            const float face = fx * fx + fy * fy;
            if (face < 1) {
                const float light = std::clamp(0.75f - 0.45f * fx - 0.35f * fy, 0.0f, 1.0f);
                c = mix({112, 70, 52}, {238, 190, 160}, light);
                c = scaled(c, 0.96f + 0.08f * fractalNoise(u * 120, v * 120, 2, 9));
                if (fy < -0.55f + 0.15f * std::sin(fx * 6))
                    c = mix({26, 18, 14}, {82, 58, 40}, fractalNoise(u * 90, v * 20, 3, 13));
            }
            store(row + x * 3, c);
        }
    }
    return image;
}

// Dusk: a sunset sky from orange to violet, dark buildings with lit windows, a brick
// wall, a face in warm light and blue shadows on wet ground.
inline FloatImage sceneEveningStreet(int width, int height)
{
    FloatImage image(width, height, 3);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        float* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            const float texture = fractalNoise(u * 50, v * 35, 4, 21);
            Colour c = mix({70, 52, 118}, {246, 150, 66}, std::pow(v / 0.55f, 1.6f));
            // Building tops: a skyline of blocks.
            const int block = static_cast<int>(u * 9);
            const float top = 0.18f + 0.3f * fractalNoise(static_cast<float>(block) * 1.7f, 0.3f, 1, 31);
            if (v > top) {
                c = mix({16, 18, 30}, {44, 40, 52}, texture);
                const float wx = std::fmod(u * 9 * 5, 1.0f), wy = std::fmod(v * 22, 1.0f);
                if (wx > 0.3f && wx < 0.7f && wy > 0.35f && wy < 0.75f && fractalNoise(u * 45, v * 22, 1, 41) > 0.5f)
                    c = mix({250, 214, 130}, {196, 140, 70}, wy);
            }
            // A brick wall in front on the right.
            if (u > 0.62f && v > 0.38f) {
                const float course = std::fmod(v * 40, 1.0f);
                const float joint = std::fmod(u * 16 + (static_cast<int>(v * 40) % 2) * 0.5f, 1.0f);
                c = (course < 0.12f || joint < 0.06f) ? Colour{128, 118, 104}
                                                      : mix({142, 58, 40}, {188, 96, 66}, texture);
                c = scaled(c, 0.55f + 0.5f * (1 - v));
            }
            // Wet ground in blue shadow, with a warm reflection.
            if (v > 0.8f) {
                c = mix({20, 32, 58}, {62, 76, 104}, texture);
                c = mix(c, {220, 150, 80}, 0.45f * std::exp(-std::pow((u - 0.3f) * 8, 2.0f)) * (1.2f - v));
            }
            // A face in lamplight.
            const float fx = (u - 0.3f) / 0.09f, fy = (v - 0.55f) / 0.16f;
            const float face = fx * fx + fy * fy;
            if (face < 1) {
                const float light = std::clamp(0.7f + 0.5f * fx - 0.2f * fy, 0.0f, 1.0f);
                c = mix({70, 40, 30}, {236, 168, 118}, light);
                if (fy < -0.5f)
                    c = mix({10, 8, 8}, {50, 32, 22}, fractalNoise(u * 80, v * 30, 3, 43));
            }
            store(row + x * 3, c);
        }
    }
    return image;
}

} // namespace scenefixtures
