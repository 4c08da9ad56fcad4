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

// The area average of sample() for pixels of three samples, no alpha: the column
// weights worked out once a pixel instead of once a row, the channels unrolled, and
// the common small spans (Rows x Columns, 0 for any) with fixed loops; the same
// weights, sums and order, so the same results. For spans of at most kMostColumns
// columns; false when nothing is covered.
constexpr int kMostColumns = 32;

// spanWeight of the i-th of count indices from first.
inline float spanWeightAt(int i, int count, int first, float lo, float hi)
{
    const int index = first + i;
    if (i == count - 1)
        return hi - static_cast<float>(index);
    if (i == 0)
        return static_cast<float>(index) + 1.0f - lo;
    return 1.0f;
}

template <int Rows, int Columns, typename In, typename Out>
inline bool averageRgb(const In* buffer, std::size_t rowLength, int firstColumn, int lastColumn, int firstRow,
                       int lastRow, float x0, float x1, float y0, float y1, Out* out)
{
    const int columns = Columns > 0 ? Columns : lastColumn - firstColumn + 1;
    const int rows = Rows > 0 ? Rows : lastRow - firstRow + 1;
    float wx[Columns > 0 ? Columns : kMostColumns];
    for (int j = 0; j < columns; ++j)
        wx[j] = spanWeightAt(j, columns, firstColumn, x0, x1);
    const In* reference = buffer + static_cast<std::size_t>(firstRow) * rowLength + static_cast<std::size_t>(firstColumn) * 3;
    const In r0 = reference[0], r1 = reference[1], r2 = reference[2];
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, total = 0.0f;
    bool d0 = false, d1 = false, d2 = false;
    for (int i = 0; i < rows; ++i) {
        const float wy = spanWeightAt(i, rows, firstRow, y0, y1);
        const In* p = reference + static_cast<std::size_t>(i) * rowLength;
        for (int j = 0; j < columns; ++j, p += 3) {
            const float weight = wy * wx[j];
            total += weight;
            s0 += weight * static_cast<float>(p[0]);
            s1 += weight * static_cast<float>(p[1]);
            s2 += weight * static_cast<float>(p[2]);
            d0 |= p[0] != r0;
            d1 |= p[1] != r1;
            d2 |= p[2] != r2;
        }
    }
    if (!(total > 0.0f))
        return false;
    out[0] = d0 ? convertSample<Out>(s0 / total) : convertSample<Out>(r0);
    out[1] = d1 ? convertSample<Out>(s1 / total) : convertSample<Out>(r1);
    out[2] = d2 ? convertSample<Out>(s2 / total) : convertSample<Out>(r2);
    return true;
}

template <typename In, typename Out>
inline bool averageRgbOfSpan(const In* buffer, std::size_t rowLength, int firstColumn, int lastColumn, int firstRow,
                             int lastRow, float x0, float x1, float y0, float y1, Out* out)
{
#define TL_AVERAGE_RGB(R, C)                                                                                           \
    averageRgb<R, C>(buffer, rowLength, firstColumn, lastColumn, firstRow, lastRow, x0, x1, y0, y1, out)
    switch ((lastRow - firstRow) * 8 + (lastColumn - firstColumn)) {
    case 1 * 8 + 1: return TL_AVERAGE_RGB(2, 2);
    case 1 * 8 + 2: return TL_AVERAGE_RGB(2, 3);
    case 2 * 8 + 1: return TL_AVERAGE_RGB(3, 2);
    case 2 * 8 + 2: return TL_AVERAGE_RGB(3, 3);
    case 2 * 8 + 3: return TL_AVERAGE_RGB(3, 4);
    case 3 * 8 + 2: return TL_AVERAGE_RGB(4, 3);
    case 3 * 8 + 3: return TL_AVERAGE_RGB(4, 4);
    default: return TL_AVERAGE_RGB(0, 0);
    }
#undef TL_AVERAGE_RGB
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
        if (channels == 3 && lastColumn - firstColumn < kMostColumns)
            return averageRgbOfSpan(buffer, rowLength, firstColumn, lastColumn, firstRow, lastRow, x0, x1, y0, y1, out);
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
