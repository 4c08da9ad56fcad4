#pragma once

// The area sample of packed rows (width x height pixels of `channels` samples), read as
// In and written as Out: the picture's own samples for an image buffer, or 8-bit rows
// read straight as the floats a conversion would give them (the same sums in the same
// order, so the same results).

#include "utilities/imagebuffer.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace areasample {

// Row or column weight of index i in the covered span [first, last] of [lo, hi].
inline float spanWeight(int i, int first, int last, float lo, float hi)
{
    if (i == last)
        return hi - static_cast<float>(i);
    if (i == first)
        return static_cast<float>(i) + 1.0f - lo;
    return 1.0f;
}

// An alpha-weighted area average for footprint c > 1, the nearest pixel for 1, bilinear
// below; positions clamped to the picture. False when nothing is covered.
template <typename In, typename Out>
bool sample(const In* buffer, int width, int height, int channels, float x, float y, float c, Out* out)
{
    if (!buffer || width <= 0 || height <= 0)
        return false;
    const int n = std::min(channels, kMaxSampleChannels);
    const std::size_t stride = static_cast<std::size_t>(channels);
    const std::size_t rowLength = static_cast<std::size_t>(width) * stride;
    const auto row = [&](int r) { return buffer + static_cast<std::size_t>(r) * rowLength; };
    const float maxX = static_cast<float>(width - 1);
    const float maxY = static_cast<float>(height - 1);

    if (c > 1.0f) {
        const float x0 = clampFloat(x - c / 2.0f, 0.0f, maxX);
        const float x1 = clampFloat(x0 + c, 0.0f, maxX);
        const float y0 = clampFloat(y - c / 2.0f, 0.0f, maxY);
        const float y1 = clampFloat(y0 + c, 0.0f, maxY);
        const int firstColumn = static_cast<int>(x0);
        const int lastColumn = static_cast<int>(x1);
        const int firstRow = static_cast<int>(y0);
        const int lastRow = static_cast<int>(y1);
        const In* reference = row(firstRow) + static_cast<std::size_t>(firstColumn) * stride;
        const bool hasAlpha = channels == 4;

        float sum[kMaxSampleChannels] = {};
        bool same[kMaxSampleChannels];
        for (int k = 0; k < n; ++k)
            same[k] = true;
        float total = 0.0f;
        for (int r = firstRow; r <= lastRow; ++r) {
            const float wy = spanWeight(r, firstRow, lastRow, y0, y1);
            const In* p = row(r) + static_cast<std::size_t>(firstColumn) * stride;
            for (int q = firstColumn; q <= lastColumn; ++q, p += stride) {
                const float weight = wy * spanWeight(q, firstColumn, lastColumn, x0, x1);
                total += weight;
                if (hasAlpha && p[3] == In(0)) {
                    // A transparent pixel's colour says nothing: only its alpha counts.
                    if (reference[3] != In(0))
                        same[3] = false;
                    continue;
                }
                for (int k = 0; k < n; ++k) {
                    sum[k] += weight * static_cast<float>(p[k]);
                    if (p[k] != reference[k])
                        same[k] = false;
                }
            }
        }
        if (!(total > 0.0f))
            return false;
        for (int k = 0; k < n; ++k)
            out[k] = same[k] ? convertSample<Out>(reference[k]) : convertSample<Out>(sum[k] / total);
        return true;
    }

    if (c == 1.0f) {
        const int q = static_cast<int>(clampFloat(x, 0.0f, maxX));
        const int r = static_cast<int>(clampFloat(y, 0.0f, maxY));
        const In* p = row(r) + static_cast<std::size_t>(q) * stride;
        for (int k = 0; k < n; ++k)
            out[k] = convertSample<Out>(p[k]);
        return true;
    }

    // Bilinear; a one-pixel-wide image repeats its single column or row.
    const int q = static_cast<int>(clampFloat(std::trunc(x), 0.0f, std::max(maxX - 1.0f, 0.0f)));
    const int r = static_cast<int>(clampFloat(std::trunc(y), 0.0f, std::max(maxY - 1.0f, 0.0f)));
    const int q1 = std::min(q + 1, width - 1);
    const int r1 = std::min(r + 1, height - 1);
    const float fx = x - static_cast<float>(q);
    const float fy = y - static_cast<float>(r);
    const In* p00 = row(r) + static_cast<std::size_t>(q) * stride;
    const In* p10 = row(r) + static_cast<std::size_t>(q1) * stride;
    const In* p01 = row(r1) + static_cast<std::size_t>(q) * stride;
    const In* p11 = row(r1) + static_cast<std::size_t>(q1) * stride;
    for (int k = 0; k < n; ++k) {
        const float top = static_cast<float>(p00[k]) * (1.0f - fx) + static_cast<float>(p10[k]) * fx;
        const float bottom = static_cast<float>(p01[k]) * (1.0f - fx) + static_cast<float>(p11[k]) * fx;
        out[k] = convertSample<Out>(top * (1.0f - fy) + bottom * fy);
    }
    return true;
}

} // namespace areasample
