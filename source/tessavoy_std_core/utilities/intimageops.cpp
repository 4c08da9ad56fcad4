/*
 * Whole-image operations on integer images: blur, shadow, soft painting, retouching, scaling,
 * compositing, colour conversion, fill and mirror. Many entry points pick the sample type from the
 * depth and hand a typed pointer to row templates that parallelFor spreads over threads. Larger
 * operations build on smaller ones: the shadow blurs an alpha mask, and the retouch paints a
 * brush, then pastes patches through it. The area average exists twice, in sampleArea and in the
 * span version used for shrinking, and both must add the same terms in the same order, so a change
 * to one belongs in the other.
 */
#include "utilities/intimageops.h"

#include "platform/parallel.h"
#include "utilities/colortransformset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void paintColorOverRgba8(uint8_t pixel[4], const BlendColor& color)
{
    blendStandardPixel(pixel, color, 255.0);
}

void paintColorOverRgba16(uint16_t pixel[4], const BlendColor& color)
{
    blendStandardPixel(pixel, color, 65535.0);
}

namespace {

// ---- box blur

// One box pass of radius p over a line of `length` pixels whose samples start at
// `line` and whose pixels lie `stride` samples apart; positions outside read the end
// pixels. `copy` is scratch for the line's original pixels. The window's sums slide
// along the line, and the runs of end pixels a wide window starts with are added at
// once, so a pass costs the same for any radius.
template <typename Sample>
void boxLine(Sample* line, int length, std::size_t stride, int channels, int p, bool alphaAware,
             std::vector<Sample>& copy)
{
    const std::size_t c = static_cast<std::size_t>(channels);
    // Results overwrite the line while later windows still need the original pixels behind them,
    // hence the copy. resize keeps the vector's capacity, so a thread's later lines seldom
    // allocate.
    copy.resize(static_cast<std::size_t>(length) * c);
    for (int i = 0; i < length; ++i) {
        const Sample* from = line + static_cast<std::size_t>(i) * stride;
        std::copy(from, from + c, copy.data() + static_cast<std::size_t>(i) * c);
    }
    const auto at = [&](long long i) {
        return copy.data() + static_cast<std::size_t>(std::clamp<long long>(i, 0, length - 1)) * c;
    };
    // The window holds 2p + 1 positions, end pixels counted as often as they repeat; radius 1
    // gives 3.
    const uint64_t g = static_cast<uint64_t>(2 * p + 1);
    uint64_t sum[4] = {};
    uint64_t count = 0;
    // In alpha-aware mode a fully transparent pixel adds nothing to the sums or the count, so its
    // invisible colour cannot tint its neighbours. Its alpha is 0, so the alpha sum is right
    // without it.
    auto counts = [&](const Sample* px) { return !alphaAware || px[3] != 0; };
    const auto addRun = [&](const Sample* px, uint64_t times) {
        if (times == 0 || !counts(px))
            return;
        count += times;
        for (int k = 0; k < channels; ++k)
            sum[k] += px[k] * times;
    };
    // The window of the first pixel: positions -p .. p.
    addRun(at(0), static_cast<uint64_t>(p));
    // A window wider than the line takes the rest of its right half from the last pixel. With p =
    // 5 and length 3, the first pixel is added 5 times, pixels 0 to 2 once each and the last 3
    // more times: 11 positions, which is 2p + 1.
    const int inside = std::min(p, length - 1);
    for (int i = 0; i <= inside; ++i)
        addRun(at(i), 1);
    addRun(at(length - 1), static_cast<uint64_t>(p - inside));
    for (int k = 0; k < length; ++k) {
        Sample* out = line + static_cast<std::size_t>(k) * stride;
        for (int ch = 0; ch < channels; ++ch) {
            // Colour is averaged over the counted pixels, alpha over the whole window. For radius
            // 1 and alphas 255, 0, 255, the colour sums are divided by 2, while alpha becomes 510
            // / 3 = 170. If nothing counted, the sums are 0 and so is the result.
            const bool colour = alphaAware && ch != 3;
            out[ch] = static_cast<Sample>(colour && count > 0 ? sum[ch] / count : sum[ch] / g);
        }
        // Moving from k to k + 1 drops position k - p and gains k + p + 1. Both go through the
        // clamped lookup, so a repeated end pixel leaves exactly as often as it was added and the
        // unsigned sums cannot fall below zero.
        const Sample* leaving = at(static_cast<long long>(k) - p);
        const Sample* entering = at(static_cast<long long>(k) + p + 1);
        if (counts(leaving)) {
            --count;
            for (int ch = 0; ch < channels; ++ch)
                sum[ch] -= leaving[ch];
        }
        if (counts(entering)) {
            ++count;
            for (int ch = 0; ch < channels; ++ch)
                sum[ch] += entering[ch];
        }
    }
}

template <typename Sample>
void boxPass(IntImage& image, Sample* data, int p, bool alphaAware)
{
    const int w = image.width;
    const int h = image.height;
    const int channels = image.channels;
    const std::size_t rowLength = static_cast<std::size_t>(w) * channels;
    // Rows are blurred first and columns then work on the result, so the second loop must not
    // start before the first has finished. Only the stride differs: one pixel along a row, one
    // full row down a column.
    parallelFor(0, h, [&](int y) {
        thread_local std::vector<Sample> copy;
        boxLine(data + static_cast<std::size_t>(y) * rowLength, w, channels, channels, p, alphaAware, copy);
    });
    parallelFor(0, w, [&](int x) {
        thread_local std::vector<Sample> copy;
        boxLine(data + static_cast<std::size_t>(x) * channels, h, rowLength, channels, p, alphaAware, copy);
    });
}

// ---- pixel compositing of the 16-bit rules

// source over target; both RGBA on 0..maximum, single precision.
template <typename Sample>
inline void compositeOver(Sample* target, const Sample* source, float maximum)
{
    const Sample sa = source[3];
    // Returning here also keeps m above 0 further down, where it would otherwise be 0 for two
    // transparent pixels.
    if (sa == 0)
        return;
    if (static_cast<float>(sa) == maximum) {
        std::copy(source, source + 4, target);
        return;
    }
    // m is the combined alpha, and dividing by it turns the weighted colours back into
    // unpremultiplied ones. On bytes, a source of 100 with alpha 51 (s = 0.2) over an opaque 200
    // has m = 1 and gives 200 * 0.8 + 100 * 0.2, about 180 before truncation.
    const float s = static_cast<float>(sa) / maximum;
    const float t = static_cast<float>(target[3]) / maximum;
    const float m = t * (1.0f - s) + s;
    for (int k = 0; k < 3; ++k)
        target[k] = static_cast<Sample>(
            clampFloat((static_cast<float>(target[k]) * t * (1.0f - s) + static_cast<float>(source[k]) * s) / m,
                       0.0f, maximum));
    target[3] = static_cast<Sample>(clampFloat(maximum * m, 0.0f, maximum));
}

template <typename Sample>
void pasteRows(IntImage& target, const IntImage& source, const Sample* from, Sample* to, int x, int y, int firstRow,
               int rows, int firstColumn, int columns, float maximum)
{
    // Rows and columns are end indices in source coordinates, not counts, and the caller has
    // already clipped them to both images. The fixed step of 4 samples requires RGBA on both
    // sides.
    parallelFor(firstRow, rows, [&](int r) {
        const Sample* s = from + (static_cast<std::size_t>(r) * source.width + firstColumn) * 4;
        Sample* t = to + (static_cast<std::size_t>(r + y) * target.width + firstColumn + x) * 4;
        for (int q = firstColumn; q < columns; ++q, s += 4, t += 4)
            compositeOver(t, s, maximum);
    });
}

// ---- colour conversion

template <typename Sample>
void transformRows(IntImage& image, Sample* data, cmsHTRANSFORM transform)
{
    const int w = image.width;
    const int channels = image.channels;
    parallelFor(0, image.height, [&](int y) {
        Sample* row = data + static_cast<std::size_t>(y) * w * channels;
        // Three-channel rows already have the packed form the transform works on, so they are
        // converted in place. Every other channel count takes the RGBA path below, so grey images
        // must be turned away before this point.
        if (channels == 3) {
            cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(w));
            return;
        }
        // RGBA: the colour samples go through packed RGB; alpha stays.
        thread_local std::vector<Sample> packed;
        packed.resize(static_cast<std::size_t>(w) * 3);
        for (int x = 0; x < w; ++x)
            std::copy(row + static_cast<std::size_t>(x) * 4, row + static_cast<std::size_t>(x) * 4 + 3,
                      packed.data() + static_cast<std::size_t>(x) * 3);
        cmsDoTransform(transform, packed.data(), packed.data(), static_cast<cmsUInt32Number>(w));
        for (int x = 0; x < w; ++x)
            std::copy(packed.data() + static_cast<std::size_t>(x) * 3, packed.data() + static_cast<std::size_t>(x) * 3 + 3,
                      row + static_cast<std::size_t>(x) * 4);
    });
}

// Serves both directions, choosing the handle that matches the image's depth. Grey images, sets
// that convert nothing and null handles leave the pixels as they are.
void transformImageColors(IntImage& image, const ColorTransformSet& set, bool forward)
{
    if (!image.data || !set.convertsPixels() || (image.channels != 3 && image.channels != 4))
        return;
    if (image.depth == IntImage::Depth16) {
        cmsHTRANSFORM t = forward ? set.forward16 : set.reverse16;
        if (t)
            transformRows(image, image.data16(), t);
    } else {
        cmsHTRANSFORM t = forward ? set.forward8 : set.reverse8;
        if (t)
            transformRows(image, image.data8(), t);
    }
}

// Row or column weight of index i in the covered span [first, last] of [lo, hi].
inline float spanWeight(int i, int first, int last, float lo, float hi)
{
    // The last index is tested first, so a span lying within one pixel takes its weight from hi.
    // For lo = 1.25 and hi = 3.5 the weights are 0.75, 1 and 0.5, which sum to the span's length
    // of 2.25. A hi on a whole number gives the last index weight 0.
    if (i == last)
        return hi - static_cast<float>(i);
    if (i == first)
        return static_cast<float>(i) + 1.0f - lo;
    return 1.0f;
}

// The covered span of one axis for an area sample `c` wide from `centre`, held inside
// [0, maximum], with the weights of its end indices (1 between them).
struct AreaSpan
{
    // The members are initialised in the order they are declared, and each initialiser reads
    // earlier ones (hi needs lo, the weights need all four before them), so this order must stay.
    float lo;
    float hi;
    int first;
    int last;
    float firstWeight;
    float lastWeight;

    // hi is measured from the clamped lo, so a window hanging over the start is moved inside,
    // while one hanging over the end is cut. With c = 3 and maximum 9, centre 2 gives 0.5 to 3.5,
    // centre 0 gives 0 to 3 and centre 9 gives 7.5 to 9.
    AreaSpan(float centre, float c, float maximum)
        : lo(clampFloat(centre - c / 2.0f, 0.0f, maximum)), hi(clampFloat(lo + c, 0.0f, maximum)),
          first(static_cast<int>(lo)), last(static_cast<int>(hi)), firstWeight(spanWeight(first, first, last, lo, hi)),
          lastWeight(spanWeight(last, first, last, lo, hi))
    {
    }
    // The last index wins over the first, as in spanWeight; swapping the tests would change spans
    // of a single pixel.
    float weight(int i) const { return i == last ? lastWeight : i == first ? firstWeight : 1.0f; }
};

// A pixel as pixel16 reads it, from its first sample.
template <typename Sample, int Channels>
inline void loadPixel16(const Sample* p, uint16_t out[4])
{
    // Must agree with IntImage::pixel16, since the span average is meant to equal the one that
    // reads through pixel16. Depth and channel count are template arguments, so no format test
    // runs per pixel.
    constexpr unsigned widen = sizeof(Sample) == 1 ? 257u : 1u;
    if constexpr (Channels == 1) {
        out[0] = out[1] = out[2] = static_cast<uint16_t>(p[0] * widen);
        out[3] = 65535;
    } else {
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<uint16_t>(p[k] * widen);
        out[3] = Channels == 4 ? static_cast<uint16_t>(p[3] * widen) : 65535;
    }
}

// The sum of the weights over the spans, added in the order the area average adds them.
inline float spanCoverage(const AreaSpan& columns, const AreaSpan& rows)
{
    // Multiplying the two side lengths would be shorter but could round differently, because float
    // addition depends on its order.
    float coverage = 0.0f;
    for (int r = rows.first; r <= rows.last; ++r) {
        const float wy = rows.weight(r);
        for (int q = columns.first; q <= columns.last; ++q)
            coverage += wy * columns.weight(q);
    }
    return coverage;
}

// sampleArea's area average over the spans, with the same sums in the same order: a
// weight of exactly 1 leaves every product unchanged, so the runs of whole pixels add
// their samples as integers (without alpha, their stored samples, widened once), and
// the coverage, which depends on the spans alone, is only worked out when it is used.
template <typename Sample, int Channels>
void sampleAreaSpans(const Sample* data, std::size_t stride, const AreaSpan& columns, const AreaSpan& rows,
                     uint16_t out[4])
{
    // The window's first pixel serves as the yardstick: as long as same[k] holds, the result is
    // this value itself and a flat area comes out without rounding drift.
    uint16_t reference[4];
    loadPixel16<Sample, Channels>(data + rows.first * stride + static_cast<std::size_t>(columns.first) * Channels,
                                  reference);
    uint64_t sums[4] = {};
    bool same[4] = {true, true, true, true};
    float alphaTotal = 0.0f;
    // Every term is at most 1e18, so the conversion through a signed 64-bit integer is exact.
    const auto term = [](float v) { return static_cast<uint64_t>(static_cast<int64_t>(clampFloat(v, 0.0f, 1.0e18f))); };
    const auto addWeighted = [&](const Sample* pixel, float weight) {
        uint16_t p[4];
        loadPixel16<Sample, Channels>(pixel, p);
        // A transparent pixel has no say in the colours. It only rules out a uniform alpha, and
        // only when the yardstick is not transparent as well.
        if (p[3] == 0) {
            if (reference[3] != 0)
                same[3] = false;
            return;
        }
        const float alpha = static_cast<float>(p[3]) / 65535.0f;
        for (int k = 0; k < 3; ++k)
            sums[k] += term(static_cast<float>(p[k]) * alpha * weight);
        // Colours are weighted by alpha and coverage, alpha by coverage alone, which is why the
        // two need different divisors at the end.
        sums[3] += term(static_cast<float>(p[3]) * weight);
        alphaTotal += static_cast<float>(p[3]) * weight / 65535.0f;
        for (int k = 0; k < 4; ++k)
            if (p[k] != reference[k])
                same[k] = false;
    };
    // Whole pixels of weight 1.
    const auto addWhole = [&](const Sample* pixel, std::size_t count) {
        uint64_t run[4] = {};
        // XOR collects every bit in which a sample departs from the yardstick, so the value is 0
        // at the end only if the whole run is equal.
        unsigned differs[4] = {};
        if constexpr (Channels == 4) {
            for (std::size_t i = 0; i < count; ++i, pixel += Channels) {
                uint16_t p[4];
                loadPixel16<Sample, Channels>(pixel, p);
                differs[3] |= p[3] ^ reference[3];
                if (p[3] == 0)
                    continue;
                const float alpha = static_cast<float>(p[3]) / 65535.0f;
                for (int k = 0; k < 3; ++k) {
                    run[k] += term(static_cast<float>(p[k]) * alpha);
                    differs[k] |= p[k] ^ reference[k];
                }
                run[3] += p[3];
                alphaTotal += alpha;
            }
        } else {
            // The samples as stored, widened once for the whole run.
            constexpr unsigned widen = sizeof(Sample) == 1 ? 257u : 1u;
            // Division undoes the widening exactly (32896 / 257 is 128), so samples are compared
            // in their stored form.
            Sample stored[Channels];
            for (int k = 0; k < Channels; ++k)
                stored[k] = static_cast<Sample>(reference[k] / widen);
            for (std::size_t i = 0; i < count; ++i, pixel += Channels)
                for (int k = 0; k < Channels; ++k) {
                    run[k] += pixel[k];
                    differs[k] |= static_cast<unsigned>(pixel[k] ^ stored[k]);
                }
            // Widening the sum once equals summing widened samples, since integer arithmetic loses
            // nothing here.
            for (int k = 0; k < Channels; ++k)
                run[k] *= widen;
            if constexpr (Channels == 1) {
                run[1] = run[2] = run[0];
                differs[1] = differs[2] = differs[0];
            }
            // Without an alpha channel each pixel counts as opaque, as does the yardstick, so
            // differs[3] can stay 0.
            run[3] = 65535u * count;
            // The ones are added singly because alphaTotal may already hold a fraction; adding the
            // count in one step could round differently from sampleArea's pixel-by-pixel sum.
            for (std::size_t i = 0; i < count; ++i)
                alphaTotal += 1.0f;
        }
        for (int k = 0; k < 4; ++k) {
            sums[k] += run[k];
            same[k] = same[k] && differs[k] == 0;
        }
    };
    for (int r = rows.first; r <= rows.last; ++r) {
        const float wy = rows.weight(r);
        const Sample* pixel = data + r * stride + static_cast<std::size_t>(columns.first) * Channels;
        addWeighted(pixel, wy * columns.weight(columns.first));
        // A span of one column has been added in full by the call above; going on would count it
        // twice.
        if (columns.first == columns.last)
            continue;
        // Columns 2 to 6 have three inside pixels, 3 to 5, each of column weight 1; the last
        // column then sits at offset inside + 1. The integer run applies only if the row weight is
        // exactly 1 as well.
        const std::size_t inside = static_cast<std::size_t>(columns.last - columns.first - 1);
        if (wy == 1.0f) {
            addWhole(pixel + Channels, inside);
        } else {
            for (std::size_t q = 1; q <= inside; ++q)
                addWeighted(pixel + q * Channels, wy);
        }
        addWeighted(pixel + (inside + 1) * Channels, wy * columns.weight(columns.last));
    }
    // Colour is divided by the summed alpha and alpha by the covered area: one opaque and one
    // transparent pixel of equal weight keep the opaque colour at about half alpha. If nothing
    // visible was added, the colours in `out` stay as the caller left them and only RGBA gets
    // alpha 0, so callers load `out` beforehand.
    if (alphaTotal > 0.0f) {
        for (int k = 0; k < 3; ++k)
            out[k] = same[k] ? reference[k] : saturateToWord(static_cast<double>(sums[k]) / alphaTotal);
        out[3] = same[3] ? reference[3] : saturateToWord(static_cast<double>(sums[3]) / spanCoverage(columns, rows));
    } else if (Channels == 4) {
        out[3] = 0;
    }
}

// Calls body.template operator()<Sample, Channels>(samples) for the image's format.
template <typename Body>
void withPixelFormat(const IntImage& image, Body&& body)
{
    // The run-time format becomes template arguments once per image instead of once per pixel. The
    // body has to compile for both sample types with 4, 3 and 1 channels; any channel count other
    // than 4 or 3 is handled as 1.
    const auto channels = [&]<typename Sample>(const Sample* samples) {
        if (image.channels == 4)
            body.template operator()<Sample, 4>(samples);
        else if (image.channels == 3)
            body.template operator()<Sample, 3>(samples);
        else
            body.template operator()<Sample, 1>(samples);
    };
    if (image.depth == IntImage::Depth16)
        channels(image.data16());
    else
        channels(image.data8());
}

template <typename Sample>
void mirrorRows(IntImage& image, Sample* data)
{
    const int w = image.width;
    const int channels = image.channels;
    // Each swap settles two columns, so only half the width is walked; going further would swap
    // pixels back. A width of 5 gives 2 swaps and the middle column stays.
    const int half = static_cast<int>(w * 0.5);
    parallelFor(0, image.height, [&](int y) {
        Sample* row = data + static_cast<std::size_t>(y) * w * channels;
        for (int i = 0; i < half; ++i)
            std::swap_ranges(row + static_cast<std::size_t>(i) * channels, row + static_cast<std::size_t>(i + 1) * channels,
                             row + static_cast<std::size_t>(w - 1 - i) * channels);
    });
}

// Samples from index `count` on keep their values, which is how a fill can leave alpha alone.
template <typename Sample>
void fillRows(IntImage& image, Sample* data, const Sample value[4], int count)
{
    const int w = image.width;
    const int channels = image.channels;
    parallelFor(0, image.height, [&](int y) {
        Sample* p = data + static_cast<std::size_t>(y) * w * channels;
        for (int x = 0; x < w; ++x, p += channels)
            for (int k = 0; k < count; ++k)
                p[k] = value[k];
    });
}

} // namespace

void boxBlur3(IntImage& image, int radius)
{
    if (image.width <= 0 || image.height <= 0 || !image.data || radius < 1)
        return;
    // Decided once before the first pass, so all passes follow the same rule. Images that are
    // opaque throughout take the plain average.
    const bool alphaAware = image.channels == 4 && image.hasTransparency();
    int passes[3] = {1, 1, 1};
    int passCount = 3;
    // The pass radii add up to the requested radius, so the blur reaches that many pixels: 10
    // becomes 3, 3 and 4, and 4 becomes 1, 1 and 2. Below 4 it runs `radius` passes of radius 1.
    if (radius >= 4) {
        const int d = static_cast<int>(radius * 0.3333333333333333);
        passes[0] = d;
        passes[1] = d;
        passes[2] = radius - 2 * d;
    } else {
        passCount = radius;
    }
    // The passes run one after another, because each blurs the result of the one before.
    for (int i = 0; i < passCount; ++i) {
        if (image.depth == IntImage::Depth16)
            boxPass(image, image.data16(), passes[i], alphaAware);
        else
            boxPass(image, image.data8(), passes[i], alphaAware);
    }
}

void addShadow(IntImage& image, int radius, const BlendColor& color)
{
    // Besides skipping opaque images, this guarantees four samples per pixel, which the indexing
    // by 4 below depends on.
    if (!image.hasTransparency())
        return;
    const bool deep = image.depth == IntImage::Depth16;
    const double maximum = deep ? 65535.0 : 255.0;
    const float fmax = static_cast<float>(maximum);
    const float inverse = 1.0f / fmax;
    const int w = image.width;
    IntImage mask(w, image.height, IntImage::Grey, image.depth);
    if (!mask.data)
        return;
    // The mask takes over the image's alpha, pixel for pixel. It has to be a separate image, as
    // blurring needs the whole original alpha while the image itself is overwritten later.
    parallelFor(0, image.height, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (deep)
                mask.data16()[i] = static_cast<uint16_t>(static_cast<float>(image.data16()[i * 4 + 3]) * inverse * fmax);
            else
                mask.data8()[i] = static_cast<uint8_t>(static_cast<float>(image.data8()[i * 4 + 3]) * inverse * fmax);
        }
    });
    // The blur carries alpha past the picture's outline by up to `radius` pixels, and that rim
    // becomes the visible shadow. The image is not enlarged, so the shadow ends at its borders.
    boxBlur3(mask, radius);
    const uint16_t shadowColour[3] = {saturateToWord(color.red * maximum), saturateToWord(color.green * maximum),
                                      saturateToWord(color.blue * maximum)};
    parallelFor(0, image.height, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const double maskValue = deep ? mask.data16()[i] : mask.data8()[i];
            // On bytes, a mask value of 200 with opacity 0.5 gives a shadow alpha of 100.
            const double shadowAlpha = std::min(maximum, std::trunc(maskValue * color.opacity));
            double v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = deep ? image.data16()[i * 4 + k] : image.data8()[i * 4 + k];
            const double imageAlpha = v[3] / maximum;
            const double s = shadowAlpha / maximum;
            double out[4];
            // A fully transparent pixel has no colour of its own to keep and becomes pure shadow;
            // a fully opaque one hides the shadow and keeps its colour.
            if (imageAlpha == 0.0) {
                out[0] = shadowColour[0];
                out[1] = shadowColour[1];
                out[2] = shadowColour[2];
                out[3] = shadowAlpha;
            } else if (imageAlpha == 1.0) {
                for (int k = 0; k < 3; ++k)
                    out[k] = std::trunc(v[k] * (1.0 / maximum) * maximum);
                out[3] = maximum;
            } else {
                // The picture lies over the shadow. With s = 0.4 and an image alpha of 0.5, m is
                // 0.7; the shadow's colour weighs 0.4 * 0.5 = 0.2 and the picture's 0.5, and
                // dividing by m makes this a true average. m cannot be 0 here, because the image
                // alpha is above 0.
                const double m = s + imageAlpha - s * imageAlpha;
                for (int k = 0; k < 3; ++k)
                    out[k] = (shadowColour[k] * s * (1.0 - imageAlpha) + (v[k] / maximum) * imageAlpha * maximum) / m;
                out[3] = m * maximum;
            }
            for (int k = 0; k < 4; ++k) {
                if (deep)
                    image.data16()[i * 4 + k] = saturateToWord(out[k]);
                else
                    image.data8()[i * 4 + k] = saturateToByte(out[k]);
            }
        }
    });
}

void paintSoftEllipse(IntImage& image, int cx, int cy, const BlendColor& color, float rx, float ry,
                      float innerFraction)
{
    if (!image.data)
        return;
    // The box is the integer parts of the centre +- rx, rows included: with ry above rx
    // the ellipse is cut at that height.
    const auto integerPart = [](float v) { return static_cast<long long>(clampFloat(v, -1e9f, 1e9f)); };
    const long long left = integerPart(static_cast<float>(cx) - rx);
    const long long right = integerPart(static_cast<float>(cx) + rx);
    const long long top = integerPart(static_cast<float>(cy) - rx);
    const long long bottom = integerPart(static_cast<float>(cy) + rx);
    if (right < 0 || bottom < 0 || left >= image.width || top >= image.height)
        return;
    const int firstRow = static_cast<int>(std::max(0LL, top));
    const int lastRow = static_cast<int>(std::min<long long>(image.height - 1, bottom));
    const int firstColumn = static_cast<int>(std::max(0LL, left));
    const int lastColumn = static_cast<int>(std::min<long long>(image.width - 1, right));
    // Scaling the squared vertical distance turns the ellipse into a circle of radius rx: with rx
    // = 20 and ry = 10 the factor is 4, so a point 10 rows from the centre gets t = 400, exactly
    // rx squared. ry must not be 0.
    const float stretch = (rx / ry) * (rx / ry);
    const float inner = rx * innerFraction;
    const float ca = static_cast<float>(color.opacity);
    parallelFor(firstRow, lastRow + 1, [&](int y) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const float dy = static_cast<float>(cy - y);
            const float dx = static_cast<float>(cx - x);
            const float t = dy * dy * stretch + dx * dx;
            // Full opacity inside the inner radius, then a linear fall to 0 at rx. With rx = 20
            // and innerFraction 0.5, a distance of 15 gives 1 - 5 / 10, half the opacity. At
            // innerFraction 1 the first test already takes everything up to rx, so the division by
            // rx - inner is not reached.
            float u;
            if (t <= inner * inner)
                u = ca;
            else if (t <= rx * rx)
                u = std::max(0.0f, 1.0f - (std::sqrt(t) - inner) / (rx - inner)) * ca;
            else
                continue;
            // Skips the blend and the round trip through 16 bits for pixels that would receive no
            // paint.
            if (u == 0.0f)
                continue;
            uint16_t pixel[4];
            image.pixel16(x, y, pixel);
            paintColorOverRgba16(pixel, BlendColor{color.red, color.green, color.blue, u});
            image.setPixel16(x, y, pixel);
        }
    });
}

void retouchSpot(IntImage& image, int x, int y, float size)
{
    // The patch side is the whole part of the size, and sizes below 1 do nothing. The offsets
    // further down still use the unrounded size.
    const int n = static_cast<int>(size);
    if (n < 1 || !image.data)
        return;
    const float h = static_cast<float>(n) * 0.5f;
    IntImage brush(n, n, IntImage::RGBA, IntImage::Depth16);
    IntImage patch(n, n, IntImage::RGBA, IntImage::Depth16);
    if (!brush.data || !patch.data)
        return;
    // The allocation leaves the pixels undefined and the ellipse touches only its own area, so the
    // brush must be cleared first. Only its alpha is used later: full up to half the radius, then
    // fading out towards the edge.
    std::memset(brush.data, 0, brush.byteCount());
    paintSoftEllipse(brush, static_cast<int>(h), static_cast<int>(h), BlendColor{1.0, 1.0, 1.0, 1.0}, h, h, 0.5f);

    const float s = size;
    // Diagonal steps use size / sqrt(2) on each axis, so all eight source spots lie the same
    // distance from the centre.
    const float d = 0.707107f * s;
    const float directions[8][2] = {{-s, 0}, {s, 0}, {0, -s}, {0, s}, {-d, -d}, {d, -d}, {-d, d}, {d, d}};
    const std::size_t pixels = static_cast<std::size_t>(n) * n;
    // Two rounds of the eight directions: each copies surroundings from a full size away and
    // pastes them at an eighth of that offset, then at half. For size 16 and the left direction,
    // the source centre is x - 16 and the target centre x - 2, later x - 8. Each step reads what
    // earlier steps have painted, so the steps cannot run in parallel or change places.
    for (int step = 0; step < 16; ++step) {
        const float* dir = directions[step % 8];
        const float share = step < 8 ? 0.125f : 0.5f;
        const float sourceX = static_cast<float>(x) + dir[0];
        const float sourceY = static_cast<float>(y) + dir[1];
        const float targetX = static_cast<float>(x) + dir[0] * share;
        const float targetY = static_cast<float>(y) + dir[1] * share;
        // Parts of the patch outside the work region stay transparent.
        std::memset(patch.data, 0, patch.byteCount());
        image.copyRegion16(patch, static_cast<int>(sourceX - h), static_cast<int>(sourceY - h));
        uint16_t* p = patch.data16();
        const uint16_t* b = brush.data16();
        // Multiplying the patch's alpha by the brush's gives the pasted patch a soft round edge.
        // Pixels that were not copied have alpha 0 and stay invisible.
        for (std::size_t i = 0; i < pixels; ++i)
            p[i * 4 + 3] = static_cast<uint16_t>(static_cast<float>(p[i * 4 + 3]) * (1.0f / 65535.0f) *
                                                 static_cast<float>(b[i * 4 + 3]));
        const int dy = static_cast<int>(targetY - h);
        if (dy < image.height)
            pasteOver(image, patch, static_cast<int>(targetX - h), dy);
    }
}

void resampleNearest(IntImage& target, const IntImage& source)
{
    if (!target.data || !source.data)
        return;
    // Only identical formats can be copied as raw bytes; equal sizes with different depth or
    // layout go through the pixel conversion below.
    if (target.width == source.width && target.height == source.height && target.depth == source.depth &&
        target.layout == source.layout) {
        std::memcpy(target.data, source.data, source.byteCount());
        return;
    }
    const float sx = static_cast<float>(source.width) / static_cast<float>(target.width);
    const float sy = static_cast<float>(source.height) / static_cast<float>(target.height);
    // Half a step, cut to whole pixels, moves the pick towards the middle of the source block:
    // shrinking by 4 adds 2, so target column 1 reads column 6 of the block 4 to 7. When
    // enlarging, the offset is 0. The minimum below holds the index inside the source.
    const float halfX = std::trunc(sx * 0.5f);
    const float halfY = std::trunc(sy * 0.5f);
    const bool sameSize = sx == 1.0f && sy == 1.0f;
    parallelFor(0, target.height, [&](int j) {
        const int row = sameSize ? j : std::min(source.height - 1, static_cast<int>(j * sy + halfY));
        uint16_t pixel[4];
        for (int i = 0; i < target.width; ++i) {
            const int column = sameSize ? i : std::min(source.width - 1, static_cast<int>(i * sx + halfX));
            source.pixel16(column, row, pixel);
            target.setPixel16(i, j, pixel);
        }
    });
}

IntImage* scaleToFill(const IntImage& source, int width, int height, IntImage* target)
{
    // A missing width or height replaces both with the source's size.
    const bool replaced = width < 1 || height < 1;
    if (replaced) {
        width = source.width;
        height = source.height;
    }
    // A new image belongs to the caller and takes the source's layout and depth. A supplied target
    // keeps its own format and changes only its size.
    if (!target)
        target = new IntImage(width, height, source.layout, source.depth);
    else
        target->resize(width, height);
    if (!target->data || !source.data)
        return target;
    // Opaque black is the value a pixel keeps wherever the area average leaves its colours
    // untouched, so the fill has to come before sampling.
    fill(*target, BlendColor{0.0, 0.0, 0.0, 1.0}, false);
    if (target->width == source.width && target->height == source.height) {
        resampleNearest(*target, source);
        return target;
    }
    const float w = static_cast<float>(source.width);
    const float h = static_cast<float>(source.height);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    float cx;
    float cy;
    float visible;
    // The source is cropped centrally to the target's aspect. For 400 x 300 into 200 x 200, the
    // height is the limit: 300 columns are visible, starting at cx = 50, and each target pixel
    // steps e = 1.5 source pixels, so column 10 samples around 65.
    if (w / h <= aspect) {
        cx = 0.0f;
        cy = (h - w / aspect) / 2.0f;
        visible = w;
    } else {
        cx = (w - h * aspect) / 2.0f;
        cy = 0.0f;
        visible = h * aspect;
    }
    float e = visible / static_cast<float>(width);
    // When the visible width is within one pixel of the target's, the step snaps to 1 and pixels
    // are copied whole instead of being blurred by a tiny rescale.
    if (std::fabs(visible - static_cast<float>(width)) < 1.0f || replaced)
        e = 1.0f;
    // Beyond a halving, the averaged window becomes 18 percent wider than the step, so
    // neighbouring windows overlap: e = 3 averages 3.54 source pixels.
    const float footprint = e > 2.0f ? e * 1.18f : e;
    IntImage& out = *target;
    if (footprint > 1.0f) {
        // The column spans are the same on every row.
        std::vector<AreaSpan> columns;
        columns.reserve(static_cast<std::size_t>(out.width));
        for (int i = 0; i < out.width; ++i)
            columns.emplace_back(cx + e * static_cast<float>(i), footprint, static_cast<float>(source.width - 1));
        withPixelFormat(source, [&]<typename Sample, int Channels>(const Sample* samples) {
            const std::size_t stride = static_cast<std::size_t>(source.width) * Channels;
            parallelFor(0, out.height, [&](int j) {
                const AreaSpan rows(cy + e * static_cast<float>(j), footprint, static_cast<float>(source.height - 1));
                uint16_t pixel[4];
                for (int i = 0; i < out.width; ++i) {
                    // Loading the target's pixel first gives the sampler defined colours to leave
                    // in place when the window has nothing visible.
                    out.pixel16(i, j, pixel);
                    sampleAreaSpans<Sample, Channels>(samples, stride, columns[static_cast<std::size_t>(i)],
                                                      rows, pixel);
                    out.setPixel16(i, j, pixel);
                }
            });
        });
        return target;
    }
    parallelFor(0, out.height, [&](int j) {
        uint16_t pixel[4];
        for (int i = 0; i < out.width; ++i) {
            const float px = cx + e * static_cast<float>(i);
            const float py = cy + e * static_cast<float>(j);
            // At a footprint of exactly 1 one source pixel is taken whole. The half pixel is added
            // here because sampleArea's own branch for 1 does not add it. Smaller footprints, met
            // when enlarging, go to its bilinear branch.
            if (footprint == 1.0f) {
                source.pixel16(clampToIndex(px + 0.5f, source.width), clampToIndex(py + 0.5f, source.height), pixel);
            } else {
                out.pixel16(i, j, pixel);
                sampleArea(source, px, py, footprint, pixel);
            }
            out.setPixel16(i, j, pixel);
        }
    });
    return target;
}

// The footprint c selects the method: above 1 an area average, exactly 1 a single pixel, below 1 a
// bilinear mix. An image without pixels leaves `out` unchanged.
void sampleArea(const IntImage& image, float x, float y, float c, uint16_t out[4])
{
    if (!image.data || image.width <= 0 || image.height <= 0)
        return;
    const int w = image.width;
    const int h = image.height;
    const float maxX = static_cast<float>(w - 1);
    const float maxY = static_cast<float>(h - 1);
    uint16_t p[4];
    if (c > 1.0f) {
        // The same window as AreaSpan builds, with the second edge measured from the clamped first
        // one. The two have to stay equal, down to the order of the operations.
        const float x0 = clampFloat(x - c / 2.0f, 0.0f, maxX);
        const float x1 = clampFloat(x0 + c, 0.0f, maxX);
        const float y0 = clampFloat(y - c / 2.0f, 0.0f, maxY);
        const float y1 = clampFloat(y0 + c, 0.0f, maxY);
        const int firstColumn = static_cast<int>(x0);
        const int lastColumn = static_cast<int>(x1);
        const int firstRow = static_cast<int>(y0);
        const int lastRow = static_cast<int>(y1);
        uint16_t reference[4];
        image.pixel16(firstColumn, firstRow, reference);
        uint64_t sums[4] = {};
        bool same[4] = {true, true, true, true};
        float coverage = 0.0f;
        float alphaTotal = 0.0f;
        for (int r = firstRow; r <= lastRow; ++r) {
            const float wy = spanWeight(r, firstRow, lastRow, y0, y1);
            for (int q = firstColumn; q <= lastColumn; ++q) {
                const float weight = wy * spanWeight(q, firstColumn, lastColumn, x0, x1);
                // Coverage grows before the transparency test, so transparent pixels still lower
                // the averaged alpha although they add no colour.
                coverage += weight;
                image.pixel16(q, r, p);
                if (p[3] == 0) {
                    if (reference[3] != 0)
                        same[3] = false;
                    continue;
                }
                const float alpha = static_cast<float>(p[3]) / 65535.0f;
                for (int k = 0; k < 3; ++k)
                    sums[k] += static_cast<uint64_t>(clampFloat(static_cast<float>(p[k]) * alpha * weight, 0.0f, 1.0e18f));
                sums[3] += static_cast<uint64_t>(clampFloat(static_cast<float>(p[3]) * weight, 0.0f, 1.0e18f));
                alphaTotal += static_cast<float>(p[3]) * weight / 65535.0f;
                for (int k = 0; k < 4; ++k)
                    if (p[k] != reference[k])
                        same[k] = false;
            }
        }
        if (alphaTotal > 0.0f) {
            for (int k = 0; k < 3; ++k)
                out[k] = same[k] ? reference[k] : saturateToWord(static_cast<double>(sums[k]) / alphaTotal);
            out[3] = same[3] ? reference[3] : saturateToWord(static_cast<double>(sums[3]) / coverage);
        } else if (image.channels == 4) {
            out[3] = 0;
        }
        return;
    }
    if (c == 1.0f) {
        image.pixel16(clampToIndex(x, w), clampToIndex(y, h), out);
        return;
    }
    // Bilinear, the position held inside the image; a one-pixel side repeats itself.
    x = clampFloat(x, 0.0f, maxX);
    y = clampFloat(y, 0.0f, maxY);
    // The left index stops at w - 2 so that a right neighbour exists; at the last column, fx is
    // then 1 and the neighbour supplies the whole value. An image one pixel wide gets index 0 for
    // both.
    const int q = std::max(0, std::min(static_cast<int>(x), w - 2));
    const int r = std::max(0, std::min(static_cast<int>(y), h - 2));
    const int q1 = std::min(q + 1, w - 1);
    const int r1 = std::min(r + 1, h - 1);
    const float fx = x - static_cast<float>(q);
    const float fy = y - static_cast<float>(r);
    uint16_t p00[4], p10[4], p01[4], p11[4];
    image.pixel16(q, r, p00);
    image.pixel16(q1, r, p10);
    image.pixel16(q, r1, p01);
    image.pixel16(q1, r1, p11);
    auto mix = [&](float a00, float a10, float a01, float a11) {
        return ((1.0f - fx) * a00 + fx * a10) * (1.0f - fy) + ((1.0f - fx) * a01 + fx * a11) * fy;
    };
    // Colours are mixed multiplied by their alpha and divided by the mixed alpha afterwards.
    // Halfway between an opaque 60000 and a transparent pixel, the mix is 30000 and a is 0.5,
    // which gives 60000 again instead of a darkened edge.
    if (image.channels == 4) {
        const float a00 = p00[3] / 65535.0f, a10 = p10[3] / 65535.0f, a01 = p01[3] / 65535.0f, a11 = p11[3] / 65535.0f;
        const float a = mix(a00, a10, a01, a11);
        if (!(a > 0.0f)) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        for (int k = 0; k < 3; ++k)
            out[k] = saturateToWord(mix(p00[k] * a00, p10[k] * a10, p01[k] * a01, p11[k] * a11) / a);
        out[3] = saturateToWord(a * 65535.0f);
        return;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = saturateToWord(mix(p00[k], p10[k], p01[k], p11[k]));
}

void pasteOver(IntImage& target, const IntImage& source, int x, int y)
{
    if (!target.data || !source.data)
        return;
    // The limits are end indices in source coordinates: a target 100 wide with x = 90 takes source
    // columns up to 10, and x = -5 starts at source column 5. If nothing overlaps, the test below
    // returns.
    const int rows = std::min(target.height - y, source.height);
    const int columns = std::min(target.width - x, source.width);
    const int firstRow = std::max(0, -y);
    const int firstColumn = std::max(0, -x);
    if (columns <= firstColumn || rows <= firstRow)
        return;
    // Two RGBA images of equal depth are composited at that depth. Every other pairing goes
    // through 16-bit pixels, which brings mixed layouts and depths to one scale.
    if (target.layout == IntImage::RGBA && source.layout == IntImage::RGBA && target.depth == source.depth) {
        if (target.depth == IntImage::Depth16)
            pasteRows(target, source, source.data16(), target.data16(), x, y, firstRow, rows, firstColumn, columns,
                      65535.0f);
        else
            pasteRows(target, source, source.data8(), target.data8(), x, y, firstRow, rows, firstColumn, columns,
                      255.0f);
        return;
    }
    const bool sourceAlpha = source.channels == 4;
    parallelFor(firstRow, rows, [&](int r) {
        uint16_t s[4];
        uint16_t t[4];
        for (int q = firstColumn; q < columns; ++q) {
            source.pixel16(q, r, s);
            // A source without alpha is opaque, so it replaces the target and the old pixel need
            // not be read.
            if (sourceAlpha) {
                target.pixel16(q + x, r + y, t);
                compositeOver(t, s, 65535.0f);
                target.setPixel16(q + x, r + y, t);
            } else {
                target.setPixel16(q + x, r + y, s);
            }
        }
    });
}

void applyColorTransform(IntImage& image, const ColorTransformSet& transforms)
{
    transformImageColors(image, transforms, true);
}

void applyReverseColorTransform(IntImage& image, const ColorTransformSet& transforms)
{
    transformImageColors(image, transforms, false);
}

void fill(IntImage& image, const BlendColor& color, bool colourOnly)
{
    if (!image.data)
        return;
    const double c[4] = {color.red, color.green, color.blue, color.opacity};
    // With colourOnly an RGBA image keeps its alpha. A grey image has a single sample and takes
    // the red component as its value.
    const int count = colourOnly ? image.colorChannels : image.channels;
    if (image.depth == IntImage::Depth16) {
        uint16_t value[4];
        for (int k = 0; k < 4; ++k)
            value[k] = saturateToWord(c[k] * 65535.0);
        fillRows(image, image.data16(), value, count);
    } else {
        uint8_t value[4];
        for (int k = 0; k < 4; ++k)
            value[k] = saturateToByte(c[k] * 255.0);
        fillRows(image, image.data8(), value, count);
    }
}

void mirrorHorizontally(IntImage& image)
{
    if (!image.data)
        return;
    // Whole pixels change places, so only the sample type matters here; the row code handles any
    // channel count.
    if (image.depth == IntImage::Depth16)
        mirrorRows(image, image.data16());
    else
        mirrorRows(image, image.data8());
}
