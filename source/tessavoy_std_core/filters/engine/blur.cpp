#include "filters/engine/blur.h"

#include "platform/parallel.h"
#include "utilities/colormath.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Scratch rows of the pass bodies, kept per worker thread so that a pass does not
// allocate once per row.
struct PassScratch
{
    std::vector<float> padded;
    std::vector<float> sums;
    std::vector<float> rowSums;
    std::vector<double> moments;
    std::vector<float> floatRing;
    std::vector<std::uint8_t> byteRing;
};

template <typename Sample>
std::vector<Sample>& ringOf(PassScratch& scratch)
{
    if constexpr (std::is_same_v<Sample, float>)
        return scratch.floatRing;
    else
        return scratch.byteRing;
}

PassScratch& passScratch()
{
    thread_local PassScratch scratch;
    return scratch;
}

float* sized(std::vector<float>& v, std::size_t n)
{
    if (v.size() < n)
        v.resize(n);
    return v.data();
}

template <typename Sample>
inline Sample storeSum(float v)
{
    return storeWeightedSum<Sample>(v);
}

inline int clampIndex(int i, int size) { return i < 0 ? 0 : i >= size ? size - 1 : i; }

// h = ceil(radius - 1), or 0 when that is not a usable positive tap count.
int blurHalfWidth(float radius)
{
    const float h = std::ceil(radius - 1.0f);
    if (!(h > 0.0f) || h > static_cast<float>(INT_MAX / 4))
        return 0;
    return static_cast<int>(h);
}

template <typename Image>
bool hasPixels(const Image& image)
{
    return image.buffer && image.width > 0 && image.height > 0;
}

// out[i] = the taps' weighted sum of in[i], in[i + stride], in[i + 2 stride], ... for
// i < n, every sum started at 0 and formed tap after tap in order. Blocks of samples
// keep their sums in registers through all the taps instead of in memory.
__attribute__((target_clones("avx2", "default"))) void accumulateTaps(const float* in, std::size_t stride, const float* taps, int count, float* out, std::size_t n)
{
    constexpr std::size_t kBlock = 32;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        float acc[kBlock];
        for (std::size_t j = 0; j < kBlock; ++j)
            acc[j] = 0.0f;
        const float* p = in + i;
        for (int k = 0; k < count; ++k, p += stride) {
            const float w = taps[k];
            for (std::size_t j = 0; j < kBlock; ++j)
                acc[j] += w * p[j];
        }
        for (std::size_t j = 0; j < kBlock; ++j)
            out[i + j] = acc[j];
    }
    for (; i < n; ++i) {
        float acc = 0.0f;
        const float* p = in + i;
        for (int k = 0; k < count; ++k, p += stride)
            acc += taps[k] * *p;
        out[i] = acc;
    }
}

// Row pass: each row, padded with copies of its edge pixels, is summed over the taps.
template <typename Sample>
void rowPass(ImageBuffer<Sample>& image, const GrowArray<float>& taps, int h)
{
    const int ch = image.channels;
    const std::size_t rowSamples = image.rowLength();
    parallelForBlocks(0, image.height, [&](int firstRow, int endRow) {
        PassScratch& s = passScratch();
        float* padded = sized(s.padded, (static_cast<std::size_t>(image.width) + 2 * h) * ch);
        float* sums = sized(s.sums, rowSamples);
        for (int y = firstRow; y < endRow; ++y) {
            Sample* row = image.row(y);
            for (int px = -h; px < image.width + h; ++px) {
                const Sample* from = row + static_cast<std::size_t>(clampIndex(px, image.width)) * ch;
                float* to = padded + static_cast<std::size_t>(px + h) * ch;
                for (int c = 0; c < ch; ++c)
                    to[c] = from[c];
            }
            accumulateTaps(padded, static_cast<std::size_t>(ch), taps.items, taps.count, sums, rowSamples);
            for (std::size_t i = 0; i < rowSamples; ++i)
                row[i] = storeSum<Sample>(sums[i]);
        }
    });
}

// Column pass over strips of columns, in place: the 2h + 1 source rows an output row
// sums are kept in a ring, each row stored twice so that the rows of every output lie
// one after the other. A source row enters the ring before its output row is written.
template <typename Sample>
void columnPass(ImageBuffer<Sample>& image, const GrowArray<float>& taps, int h)
{
    constexpr int kStripPixels = 32;
    constexpr int kPrefetchRows = 8;
    const int ch = image.channels;
    const int strips = (image.width + kStripPixels - 1) / kStripPixels;
    const int span = 2 * h + 1;
    parallelFor(0, strips, [&](int strip) {
        const int x0 = strip * kStripPixels;
        const int x1 = std::min(image.width, x0 + kStripPixels);
        const std::size_t sw = static_cast<std::size_t>(x1 - x0) * ch;
        PassScratch& s = passScratch();
        float* ring = sized(s.padded, 2 * static_cast<std::size_t>(span) * sw);
        float* sums = sized(s.sums, sw);
        // Source row r (from -h, clamped to the image) sits at (r + h) mod span and span later.
        const std::size_t segmentBytes = sw * sizeof(Sample);
        const auto load = [&](int r) {
            // The rows of a strip lie a whole image row apart, too far for the hardware to
            // see the pattern: the segment a few rows on is asked for ahead.
            if (r + kPrefetchRows < image.height) {
                const char* ahead = reinterpret_cast<const char*>(image.row(std::max(r + kPrefetchRows, 0)) + static_cast<std::size_t>(x0) * ch);
                for (std::size_t b = 0; b < segmentBytes; b += 64)
                    __builtin_prefetch(ahead + b);
            }
            const Sample* from = image.row(clampIndex(r, image.height)) + static_cast<std::size_t>(x0) * ch;
            const std::size_t slot = static_cast<std::size_t>((r + h) % span);
            float* a = ring + slot * sw;
            float* b = ring + (slot + span) * sw;
            for (std::size_t j = 0; j < sw; ++j)
                a[j] = b[j] = from[j];
        };
        for (int r = -h; r < h; ++r)
            load(r);
        for (int y = 0; y < image.height; ++y) {
            load(y + h);
            accumulateTaps(ring + static_cast<std::size_t>(y % span) * sw, sw, taps.items, taps.count, sums, sw);
            Sample* out = image.row(y) + static_cast<std::size_t>(x0) * ch;
            for (std::size_t j = 0; j < sw; ++j)
                out[j] = storeSum<Sample>(clampFloat(sums[j], 0.0f, 255.0f));
        }
    });
}

// Up to these half widths the blurs sum every tap, which is the quicker way for small
// kernels; past them the separable passes slide running sums (the same cost for any
// radius) and the disc sums its rows' insides from running sums.
constexpr int kLargestDirectHalfWidth = 64;
constexpr int kLargestDirectDiscHalfWidth = 32;

// Taps first .. last (offsets from the centre) weigh c0 + c1 k + c2 k^2, normalised.
struct KernelPiece
{
    int first;
    int last;
    double c0;
    double c1;
    double c2;
};

// The separable kernels are polynomials of the offset in at most three pieces: the box
// a constant with its two soft end taps, the Gaussian 1 - 2 (k/r)^2 up to r/2 and
// 2 (1 - |k|/r)^2 beyond.
struct PiecewiseKernel
{
    KernelPiece pieces[3];
    int count = 0;
};

// sum of k^m for k = a .. b (m = 0, 1, 2; a <= b, any signs).
double powerSum(int m, long long a, long long b)
{
    const auto upTo = [m](double x) {
        return m == 0 ? x + 1.0 : m == 1 ? x * (x + 1.0) / 2.0 : x * (x + 1.0) * (2.0 * x + 1.0) / 6.0;
    };
    return upTo(static_cast<double>(b)) - upTo(static_cast<double>(a - 1));
}

PiecewiseKernel piecewiseKernel(int method, float radius, int h)
{
    PiecewiseKernel kernel;
    const double r = radius;
    const auto add = [&](int first, int last, double c0, double c1, double c2) {
        if (first <= last)
            kernel.pieces[kernel.count++] = KernelPiece{first, last, c0, c1, c2};
    };
    if (method == BlurBox) {
        add(-(h - 1), h - 1, 1.0, 0.0, 0.0);
        add(-h, -h, r - h, 0.0, 0.0);
        add(h, h, r - h, 0.0, 0.0);
    } else {
        const int half = std::min(h, static_cast<int>(std::floor(r / 2.0)));
        add(-half, half, 1.0, 0.0, -2.0 / (r * r));
        add(half + 1, h, 2.0, -4.0 / r, 2.0 / (r * r));
        add(-h, -half - 1, 2.0, 4.0 / r, 2.0 / (r * r));
    }
    double sum = 0.0;
    for (int p = 0; p < kernel.count; ++p) {
        const KernelPiece& k = kernel.pieces[p];
        sum += k.c0 * powerSum(0, k.first, k.last) + k.c1 * powerSum(1, k.first, k.last)
               + k.c2 * powerSum(2, k.first, k.last);
    }
    for (int p = 0; p < kernel.count; ++p) {
        kernel.pieces[p].c0 /= sum;
        kernel.pieces[p].c1 /= sum;
        kernel.pieces[p].c2 /= sum;
    }
    return kernel;
}

// One line of n positions, blurred in place: position p of lane j (lanes contiguous)
// at line[p * pitch + j], positions outside clamped to the ends. For each piece the
// sums of y, k y and k^2 y over its taps slide along the line, a constant number of
// steps per sample whatever the radius; they are kept in double, so they do not drift.
// The originals of the last h + 1 positions written wait in a ring for the taps behind.
template <typename Sample>
void slideLine(Sample* line, std::size_t pitch, int n, int lanes, const PiecewiseKernel& kernel, int h,
               bool clampResult, PassScratch& scratch)
{
    const int ringRows = std::min(h + 1, n);
    const std::size_t width = static_cast<std::size_t>(lanes);
    std::vector<Sample>& ringStore = ringOf<Sample>(scratch);
    if (ringStore.size() < static_cast<std::size_t>(ringRows) * width)
        ringStore.resize(static_cast<std::size_t>(ringRows) * width);
    Sample* ring = ringStore.data();
    const int pieces = kernel.count;
    if (scratch.moments.size() < (static_cast<std::size_t>(pieces) * 3 + 1) * width)
        scratch.moments.resize((static_cast<std::size_t>(pieces) * 3 + 1) * width);
    // moments[(3 q + m) * lanes + j]: piece q's sum of k^m y for lane j; then the outputs.
    double* moments = scratch.moments.data();
    double* values = moments + static_cast<std::size_t>(pieces) * 3 * width;
    const auto at = [&](int p) { return p < 0 ? 0 : p >= n ? n - 1 : p; };
    const auto lineAt = [&](int p) { return line + static_cast<std::size_t>(p) * pitch; };
    // Position p's original samples; those of positions already written are in the ring.
    const auto original = [&](int p, int written) -> const Sample* {
        return p <= written ? ring + static_cast<std::size_t>(p % ringRows) * width : lineAt(p);
    };

    for (int q = 0; q < pieces; ++q) {
        const KernelPiece& k = kernel.pieces[q];
        double* m0 = moments + static_cast<std::size_t>(3 * q) * width;
        double* m1 = m0 + width;
        double* m2 = m1 + width;
        const auto addRun = [&](int a, int b, const Sample* y) {
            if (a > b)
                return;
            const double s0 = powerSum(0, a, b), s1 = powerSum(1, a, b), s2 = powerSum(2, a, b);
            for (std::size_t j = 0; j < width; ++j) {
                m0[j] += y[j] * s0;
                m1[j] += y[j] * s1;
                m2[j] += y[j] * s2;
            }
        };
        for (std::size_t j = 0; j < width; ++j)
            m0[j] = m1[j] = m2[j] = 0.0;
        addRun(k.first, std::min(k.last, -1), lineAt(0));
        for (int t = std::max(k.first, 0); t <= std::min(k.last, n - 1); ++t) {
            const Sample* y = lineAt(t);
            const double t1 = t;
            const double t2 = t1 * t1;
            for (std::size_t j = 0; j < width; ++j) {
                m0[j] += y[j];
                m1[j] += t1 * y[j];
                m2[j] += t2 * y[j];
            }
        }
        addRun(std::max(k.first, n), k.last, lineAt(n - 1));
    }

    for (int i = 0; i < n; ++i) {
        Sample* out = lineAt(i);
        for (std::size_t j = 0; j < width; ++j)
            values[j] = 0.0;
        for (int q = 0; q < pieces; ++q) {
            const KernelPiece& k = kernel.pieces[q];
            const double* m0 = moments + static_cast<std::size_t>(3 * q) * width;
            const double* m1 = m0 + width;
            const double* m2 = m1 + width;
            for (std::size_t j = 0; j < width; ++j)
                values[j] += k.c0 * m0[j] + k.c1 * m1[j] + k.c2 * m2[j];
        }
        std::copy(out, out + width, ring + static_cast<std::size_t>(i % ringRows) * width);
        for (std::size_t j = 0; j < width; ++j) {
            const float sum = static_cast<float>(values[j]);
            out[j] = storeSum<Sample>(clampResult ? clampFloat(sum, 0.0f, 255.0f) : sum);
        }
        if (i + 1 == n)
            break;
        // From the taps of output i to those of output i + 1.
        for (int q = 0; q < pieces; ++q) {
            const KernelPiece& k = kernel.pieces[q];
            const Sample* leaving = original(at(i + k.first), i);
            const Sample* entering = original(at(i + k.last + 1), i);
            const double a = k.first;
            const double a2 = a * a;
            const double b = k.last + 1.0;
            const double b2 = b * b;
            double* m0 = moments + static_cast<std::size_t>(3 * q) * width;
            double* m1 = m0 + width;
            double* m2 = m1 + width;
            for (std::size_t j = 0; j < width; ++j) {
                const double l = leaving[j];
                const double e = entering[j];
                const double s0 = m0[j] - l + e;
                const double s1 = m1[j] - a * l + b * e;
                const double s2 = m2[j] - a2 * l + b2 * e;
                m0[j] = s0;
                m1[j] = s1 - s0;
                m2[j] = s2 - 2.0 * s1 + s0;
            }
        }
    }
}

// Rows are slid in groups, their pixels interleaved position by position, so that the
// sums of a position are updated for many samples at once.
template <typename Sample>
void slidingRowPass(ImageBuffer<Sample>& image, const PiecewiseKernel& kernel, int h)
{
    constexpr int kGroupRows = 8;
    const int ch = image.channels;
    const std::size_t width = static_cast<std::size_t>(image.width);
    parallelForBlocks(0, image.height, [&](int firstRow, int endRow) {
        PassScratch& s = passScratch();
        thread_local std::vector<Sample> group;
        for (int y0 = firstRow; y0 < endRow; y0 += kGroupRows) {
            const int rows = std::min(kGroupRows, endRow - y0);
            const std::size_t lanes = static_cast<std::size_t>(rows) * ch;
            if (group.size() < width * lanes)
                group.resize(width * lanes);
            for (int r = 0; r < rows; ++r) {
                const Sample* from = image.row(y0 + r);
                for (std::size_t x = 0; x < width; ++x)
                    for (int c = 0; c < ch; ++c)
                        group[x * lanes + static_cast<std::size_t>(r) * ch + c] = from[x * ch + c];
            }
            slideLine(group.data(), lanes, image.width, static_cast<int>(lanes), kernel, h, false, s);
            for (int r = 0; r < rows; ++r) {
                Sample* to = image.row(y0 + r);
                for (std::size_t x = 0; x < width; ++x)
                    for (int c = 0; c < ch; ++c)
                        to[x * ch + c] = group[x * lanes + static_cast<std::size_t>(r) * ch + c];
            }
        }
    });
}

template <typename Sample>
void slidingColumnPass(ImageBuffer<Sample>& image, const PiecewiseKernel& kernel, int h)
{
    constexpr int kStripPixels = 32;
    const int strips = (image.width + kStripPixels - 1) / kStripPixels;
    parallelFor(0, strips, [&](int strip) {
        const int x0 = strip * kStripPixels;
        const int x1 = std::min(image.width, x0 + kStripPixels);
        slideLine(image.buffer + static_cast<std::size_t>(x0) * image.channels, image.rowLength(), image.height,
                  (x1 - x0) * image.channels, kernel, h, true, passScratch());
    });
}

// The disc's rows: a run of equal taps (the inside, weight 1 before normalising), summed
// from running sums of the source row, and the soft rim taps on either side of it, a
// handful per row. A pixel then costs a few steps per disc row instead of one per tap.
struct DiscRow
{
    int spanLeft = 0; // the run of equal taps, offsets from the centre; empty when
    int spanRight = -1; // spanRight < spanLeft
    float spanWeight = 0.0f;
    std::vector<std::pair<int, float>> rim; // offset, weight
};

std::vector<DiscRow> discRows(const FloatImage& kernel)
{
    const int n = kernel.width;
    const int h = n / 2;
    const float inside = kernel.buffer[h + h * n]; // the centre tap
    std::vector<DiscRow> rows(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const float* weights = kernel.buffer + static_cast<std::size_t>(j) * n;
        DiscRow& row = rows[static_cast<std::size_t>(j)];
        int first = h;
        int last = h - 1;
        if (weights[h] == inside) {
            first = last = h;
            while (first > 0 && weights[first - 1] == inside)
                --first;
            while (last < n - 1 && weights[last + 1] == inside)
                ++last;
        }
        row.spanLeft = first - h;
        row.spanRight = last - h;
        row.spanWeight = inside;
        for (int i = 0; i < n; ++i)
            if ((i < first || i > last) && weights[i] != 0.0f)
                row.rim.emplace_back(i - h, weights[i]);
    }
    return rows;
}

// The convolution with the disc kernel into destination (same size and channels), edges
// clamped, rows in parallel.
template <typename Image>
void discConvolve(const Image& source, const FloatImage& kernel, Image& destination)
{
    const std::vector<DiscRow> rows = discRows(kernel);
    const int h = kernel.width / 2;
    const int width = source.width;
    const int ch = source.channels;
    const std::size_t padded = static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(h) + 1;
    parallelFor(0, source.height, [&](int y) {
        thread_local std::vector<double> prefix;
        thread_local std::vector<double> acc;
        prefix.resize(padded * ch);
        acc.assign(static_cast<std::size_t>(width) * ch, 0.0);
        for (int j = -h; j <= h; ++j) {
            const DiscRow& disc = rows[static_cast<std::size_t>(j + h)];
            const auto* line = source.row(clampIndex(y + j, source.height));
            const auto sample = [&](int x, int c) {
                return static_cast<double>(line[static_cast<std::size_t>(clampIndex(x, width)) * ch + c]);
            };
            const bool span = disc.spanRight >= disc.spanLeft;
            if (span) {
                // prefix[t] sums padded positions 0 .. t - 1, position t being column t - h.
                for (int c = 0; c < ch; ++c)
                    prefix[c] = 0.0;
                for (std::size_t t = 1; t < padded; ++t)
                    for (int c = 0; c < ch; ++c)
                        prefix[t * ch + c] = prefix[(t - 1) * ch + c] + sample(static_cast<int>(t) - 1 - h, c);
            }
            for (int x = 0; x < width; ++x) {
                double* out = acc.data() + static_cast<std::size_t>(x) * ch;
                if (span) {
                    const std::size_t to = static_cast<std::size_t>(x + h + disc.spanRight + 1) * ch;
                    const std::size_t from = static_cast<std::size_t>(x + h + disc.spanLeft) * ch;
                    for (int c = 0; c < ch; ++c)
                        out[c] += disc.spanWeight * (prefix[to + c] - prefix[from + c]);
                }
                for (const auto& [offset, weight] : disc.rim)
                    for (int c = 0; c < ch; ++c)
                        out[c] += weight * sample(x + offset, c);
            }
        }
        auto* out = destination.row(y);
        using Sample = std::remove_reference_t<decltype(*out)>;
        for (std::size_t i = 0; i < acc.size(); ++i)
            out[i] = storeSum<Sample>(static_cast<float>(acc[i]));
    });
}

// image = clamp(blurred * mix + input * (1 - mix), 0, 255), rows in parallel.
template <typename Sample>
void mixWithInput(ImageBuffer<Sample>& image, const ImageBuffer<Sample>& blurred, const ImageBuffer<Sample>& input,
                  float mix)
{
    const std::size_t rowSamples = image.rowLength();
    parallelFor(0, image.height, [&](int y) {
        const Sample* b = blurred.row(y);
        const Sample* in = input.row(y);
        Sample* out = image.row(y);
        for (std::size_t i = 0; i < rowSamples; ++i)
            out[i] = storeSum<Sample>(clampFloat(static_cast<float>(b[i]) * mix + static_cast<float>(in[i]) * (1.0f - mix),
                                                 0.0f, 255.0f));
    });
}

template <typename Image>
void blurImage(Image& image, int method, float radius, float mix)
{
    if (method < BlurGaussian || method > BlurCircle || !hasPixels(image))
        return;
    const int h = blurHalfWidth(radius);
    if (h == 0 || mix == 0.0f)
        return;
    if (method == BlurCircle) {
        FloatImage kernel;
        if (!discBlurKernel(radius, kernel))
            return;
        Image convolved(image.width, image.height, image.channels);
        if (!convolved.buffer)
            return;
        if (kernel.width / 2 <= kLargestDirectDiscHalfWidth)
            convolveImage(image, kernel.buffer, kernel.width, kernel.height, convolved);
        else
            discConvolve(image, kernel, convolved);
        mixWithInput(image, convolved, image, mix);
        return;
    }
    Image input;
    if (mix < 1.0f && !input.assign(image))
        return;
    if (h <= kLargestDirectHalfWidth) {
        const GrowArray<float> taps = separableBlurKernel(method, radius);
        rowPass(image, taps, h);
        columnPass(image, taps, h);
    } else {
        const PiecewiseKernel kernel = piecewiseKernel(method, radius, h);
        slidingRowPass(image, kernel, h);
        slidingColumnPass(image, kernel, h);
    }
    if (mix < 1.0f)
        mixWithInput(image, image, input, mix);
}

template <typename Image>
void convolve(const Image& source, const float* kernel, int kw, int kh, Image& destination)
{
    using Sample = std::remove_reference_t<decltype(*source.buffer)>;
    if (&source == &destination) {
        Image copy;
        if (copy.assign(source))
            convolve(copy, kernel, kw, kh, destination);
        return;
    }
    if (!destination.resize(source.width, source.height) || !hasPixels(source) || kw < 1 || kh < 1)
        return;
    const int sc = source.channels;
    const int nc = std::min(sc, destination.channels);
    const int dc = destination.channels;
    const int left = kw / 2;
    const std::size_t sums = static_cast<std::size_t>(source.width) * nc;
    parallelFor(0, source.height, [&](int y) {
        PassScratch& s = passScratch();
        float* padded = sized(s.padded, (static_cast<std::size_t>(source.width) + kw) * nc);
        float* acc = sized(s.sums, sums);
        for (std::size_t i = 0; i < sums; ++i)
            acc[i] = 0.0f;
        float* partial = sized(s.rowSums, sums);
        for (int j = 0; j < kh; ++j) {
            const Sample* row = source.row(clampIndex(y - kh / 2 + j, source.height));
            for (int px = -left; px < source.width + kw - left; ++px) {
                const Sample* from = row + static_cast<std::size_t>(clampIndex(px, source.width)) * sc;
                float* to = padded + static_cast<std::size_t>(px + left) * nc;
                for (int c = 0; c < nc; ++c)
                    to[c] = from[c];
            }
            for (std::size_t k = 0; k < sums; ++k)
                partial[k] = 0.0f;
            for (int i = 0; i < kw; ++i) {
                const float w = kernel[i + j * kw];
                if (w == 0.0f)
                    continue;
                const float* in = padded + static_cast<std::size_t>(i) * nc;
                for (std::size_t k = 0; k < sums; ++k)
                    partial[k] += w * in[k];
            }
            for (std::size_t k = 0; k < sums; ++k)
                acc[k] += partial[k];
        }
        auto* out = destination.row(y);
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < nc; ++c)
                out[static_cast<std::size_t>(x) * dc + c] =
                    storeSum<Sample>(acc[static_cast<std::size_t>(x) * nc + c]);
    });
}

// Same tap order as convolve, so a pixel and the whole image agree bit for bit. Both
// sum each kernel row first: one running sum over thousands of disc taps drifts.
template <typename Image, typename Out>
void convolvePixel(const Image& source, int x, int y, const float* kernel, int kw, int kh, Out* out)
{
    using Sample = std::remove_reference_t<decltype(*source.buffer)>;
    if (!hasPixels(source))
        return;
    const int nc = std::min(source.channels, 3);
    const int left = x - kw / 2;
    // Away from the borders no position needs clamping.
    const bool inside = left >= 0 && left + kw <= source.width;
    float acc[3] = {0.0f, 0.0f, 0.0f};
    for (int j = 0; j < kh; ++j) {
        const Sample* row = source.row(clampIndex(y - kh / 2 + j, source.height));
        float partial[3] = {0.0f, 0.0f, 0.0f};
        const float* weights = kernel + static_cast<std::size_t>(j) * kw;
        if (inside) {
            const Sample* p = row + static_cast<std::size_t>(left) * source.channels;
            for (int i = 0; i < kw; ++i, p += source.channels) {
                const float w = weights[i];
                if (w == 0.0f)
                    continue;
                for (int c = 0; c < nc; ++c)
                    partial[c] += w * p[c];
            }
            for (int c = 0; c < nc; ++c)
                acc[c] += partial[c];
            continue;
        }
        for (int i = 0; i < kw; ++i) {
            const float w = weights[i];
            if (w == 0.0f)
                continue;
            const Sample* p = row + static_cast<std::size_t>(clampIndex(left + i, source.width)) * source.channels;
            for (int c = 0; c < nc; ++c)
                partial[c] += w * p[c];
        }
        for (int c = 0; c < nc; ++c)
            acc[c] += partial[c];
    }
    for (int c = 0; c < nc; ++c)
        out[c] = storeSum<Out>(acc[c]);
}

template <typename Image>
void convolvePixelAlong(const Image& source, int x, int y, Image& destination, const GrowArray<float>& kernel,
                        bool alongRow)
{
    using Sample = std::remove_reference_t<decltype(*source.buffer)>;
    if (!hasPixels(source) || !hasPixels(destination) || x < 0 || y < 0 || x >= destination.width ||
        y >= destination.height)
        return;
    const int n = kernel.count;
    const int nc = std::min(source.channels, destination.channels);
    float acc[kMaxSampleChannels] = {};
    for (int k = 0; k < n; ++k) {
        const int sx = alongRow ? clampIndex(x - n / 2 + k, source.width) : clampIndex(x, source.width);
        const int sy = alongRow ? clampIndex(y, source.height) : clampIndex(y - n / 2 + k, source.height);
        const Sample* p = source.row(sy) + static_cast<std::size_t>(sx) * source.channels;
        for (int c = 0; c < nc; ++c)
            acc[c] += kernel[k] * p[c];
    }
    Sample* out = destination.row(y) + static_cast<std::size_t>(x) * destination.channels;
    for (int c = 0; c < nc; ++c)
        out[c] = storeSum<Sample>(acc[c]);
}

} // namespace

GrowArray<float> separableBlurKernel(int method, float radius)
{
    GrowArray<float> taps;
    const int h = blurHalfWidth(radius);
    if (h == 0 || (method != BlurGaussian && method != BlurBox))
        return taps;
    float sum = 0.0f;
    for (int k = 0; k <= 2 * h; ++k) {
        const float o = static_cast<float>(std::abs(k - h));
        float w;
        if (method == BlurGaussian) {
            const float u = o / radius;
            w = u > 1.0f ? 0.0f : powerEaseInOut(1.0f - u, 2.0f);
        } else {
            w = o < radius - 1.0f ? 1.0f : o < radius ? radius - o : 0.0f;
        }
        taps.append(w);
        sum += w;
    }
    const float inverse = 1.0f / sum;
    for (float& w : taps)
        w *= inverse;
    return taps;
}

bool discBlurKernel(float radius, FloatImage& kernel)
{
    const int h = blurHalfWidth(radius);
    const int n = 2 * h + 1;
    if (h == 0 || !kernel.resize(n, n, 1))
        return false;
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) {
        float rowSum = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float dx = static_cast<float>(i - h);
            const float dy = static_cast<float>(j - h);
            const float d = std::sqrt(dx * dx + dy * dy);
            const float w = d < radius - 1.0f ? 1.0f : d < radius ? radius - d : 0.0f;
            kernel.buffer[i + j * n] = w;
            rowSum += w;
        }
        sum += rowSum;
    }
    const float inverse = 1.0f / sum;
    for (int i = 0; i < n * n; ++i)
        kernel.buffer[i] *= inverse;
    return true;
}

void blurImageFloat(FloatImage& image, int method, float radius, float mix) { blurImage(image, method, radius, mix); }

void blurImageByte(ByteImage& image, int method, float radius, float mix) { blurImage(image, method, radius, mix); }

void convolveImage(const FloatImage& source, const float* kernel, int kw, int kh, FloatImage& destination)
{
    convolve(source, kernel, kw, kh, destination);
}

void convolveImage(const ByteImage& source, const float* kernel, int kw, int kh, ByteImage& destination)
{
    convolve(source, kernel, kw, kh, destination);
}

void convolvePixelFloat(const FloatImage& source, int x, int y, const float* kernel, int kw, int kh, float* out)
{
    convolvePixel(source, x, y, kernel, kw, kh, out);
}

void convolvePixelByte(const ByteImage& source, int x, int y, const float* kernel, int kw, int kh, uint8_t* out)
{
    convolvePixel(source, x, y, kernel, kw, kh, out);
}

void convolvePixelAlongRowFloat(const FloatImage& source, int x, int y, FloatImage& destination,
                                const GrowArray<float>& kernel)
{
    convolvePixelAlong(source, x, y, destination, kernel, true);
}

void convolvePixelAlongColumnFloat(const FloatImage& source, int x, int y, FloatImage& destination,
                                   const GrowArray<float>& kernel)
{
    convolvePixelAlong(source, x, y, destination, kernel, false);
}

void convolvePixelAlongRowByte(const ByteImage& source, int x, int y, ByteImage& destination,
                               const GrowArray<float>& kernel)
{
    convolvePixelAlong(source, x, y, destination, kernel, true);
}

void convolvePixelAlongColumnByte(const ByteImage& source, int x, int y, ByteImage& destination,
                                  const GrowArray<float>& kernel)
{
    convolvePixelAlong(source, x, y, destination, kernel, false);
}
