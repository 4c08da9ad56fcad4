#pragma once

// The geometry the vignette and the circular blur share: a centre, which is the point
// placed with the centre picker or else the middle of the visible picture, and a
// strength that ramps from 0 there toward the edges, eased by a falloff exponent.

#include "utilities/colormath.h"

#include <algorithm>
#include <cmath>

class ByteImage;
class FloatImage;
class ImageModVariableDataPixel;
struct RenderRegion;

struct RadialFalloff
{
    int centerX = 0; // in pixels of the image in hand
    int centerY = 0;
    int visibleWidth = 0; // the picture inside its frame, in pixels of the full picture
    int visibleHeight = 0;
    float halfDiagonal = 0.0f; // sqrt((visibleWidth / 2)^2 + (visibleHeight / 2)^2)
    float exponent = 1.0f;     // (1 - falloff / 100)^-1.68
    float outerRadius = 0.0f;  // where the ramp is measured to; each filter sets it

    // min(powerEaseInOut(1.05 t, exponent), 1) for t = distance / outerRadius > 0, else
    // 0: the centre itself never changes.
    float strength(int x, int y) const
    {
        const double dx = static_cast<double>(x) - centerX;
        const double dy = static_cast<double>(y) - centerY;
        const float t = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / outerRadius;
        return t > 0.0f ? std::min(powerEaseInOut(1.05f * t, exponent), 1.0f) : 0.0f;
    }

    // The strengths of row y, width of them; a pixel mirrored about the centre column
    // has the same distance, so its value is taken rather than worked out again.
    void strengthRow(int y, int width, float* out) const
    {
        for (int x = 0; x < width; ++x) {
            const long long mirror = 2LL * centerX - x;
            out[x] = mirror >= 0 && mirror < x ? out[mirror] : strength(x, y);
        }
    }
};

// The falloff of an image being rendered, its region (or none) and the centre picker's
// value (or none). A point is in full-resolution pixels of the uncropped picture; one
// with a coordinate of -1 is not placed.
RadialFalloff radialFalloff(const FloatImage& image, const RenderRegion* region,
                            const ImageModVariableDataPixel* center, float falloffPercent);
RadialFalloff radialFalloff(const ByteImage& image, const RenderRegion* region,
                            const ImageModVariableDataPixel* center, float falloffPercent);
