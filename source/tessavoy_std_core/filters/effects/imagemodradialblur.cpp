#include "filters/effects/imagemodradialblur.h"

#include "filters/effects/radialfalloff.h"
#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/pixelops.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

// The longest reach for a picture of that long side: a few percent of it, at most all
// of it whatever a document stored; 0 when there is none.
float longestReach(int longSide, float amount, int method, int bound)
{
    const float reach = static_cast<float>(longSide) * amount * (method == BlurGaussian ? 1.5f : 1.0f) * 0.025f;
    if (!(reach > 0.0f))
        return 0.0f;
    return std::min(reach, static_cast<float>(std::max(bound, 1)));
}

// Sum of the taps along a line of samples `step` apart, centred on `at` of `count`,
// positions clamped to the line; the taps in their order, each sum in single precision,
// as the shared per-pixel convolutions form it.
template <int CH, typename Sample>
inline void sumAlong(const Sample* line, std::size_t step, int count, int at, const float* taps, int n, int channels,
                     float* acc)
{
    const int first = at - n / 2;
    const int ch = CH > 0 ? CH : channels;
    for (int c = 0; c < ch; ++c)
        acc[c] = 0.0f;
    if (first >= 0 && first + n <= count) {
        const Sample* p = line + static_cast<std::size_t>(first) * step;
        for (int k = 0; k < n; ++k, p += step) {
            const float w = taps[k];
            for (int c = 0; c < ch; ++c)
                acc[c] += w * p[c];
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        const Sample* p = line + static_cast<std::size_t>(std::clamp(first + k, 0, count - 1)) * step;
        const float w = taps[k];
        for (int c = 0; c < ch; ++c)
            acc[c] += w * p[c];
    }
}

// The sums of sumAlong for kGroup pixels whose taps all lie inside their lines, worked
// side by side so that their additions overlap; each pixel's taps still go in order.
constexpr int kGroup = 4;

template <int CH, typename Sample>
inline void sumAlongGroup(const Sample* const* starts, std::size_t step, const float* const* taps, const int* n,
                          float (*acc)[kMaxSampleChannels])
{
    int common = n[0];
    for (int i = 1; i < kGroup; ++i)
        common = std::min(common, n[i]);
    for (int i = 0; i < kGroup; ++i)
        for (int c = 0; c < CH; ++c)
            acc[i][c] = 0.0f;
    for (int k = 0; k < common; ++k)
        for (int i = 0; i < kGroup; ++i) {
            const float w = taps[i][k];
            const Sample* p = starts[i] + static_cast<std::size_t>(k) * step;
            for (int c = 0; c < CH; ++c)
                acc[i][c] += w * p[c];
        }
    for (int i = 0; i < kGroup; ++i)
        for (int k = common; k < n[i]; ++k) {
            const float w = taps[i][k];
            const Sample* p = starts[i] + static_cast<std::size_t>(k) * step;
            for (int c = 0; c < CH; ++c)
                acc[i][c] += w * p[c];
        }
}

// Kernels up to these half widths are summed tap by tap, the quicker way while they are
// short; longer ones come from running sums along their lines (the separable methods)
// or along the disc's rows (Circle), so their cost no longer follows their reach.
constexpr int kLongestTapHalf = 64;
constexpr int kLongestTapDiscHalf = 8;

// ceil(reach) for a usable reach (no picture is wider than this), else -1.
int kernelHalf(float reach)
{
    constexpr float kLongestReach = 1 << 26;
    return reach >= 0.0f && reach <= kLongestReach ? static_cast<int>(std::ceil(reach)) : -1;
}

bool isLongKernel(float reach)
{
    return reach > 0.0f && kernelHalf(reach) > kLongestTapHalf;
}

// The separable kernel of a reach, tap by tap; defined after the kernel builders, since
// a multiversioned builder may not be called before its definition.
void buildKernel(float reach, bool gaussian, GrowArray<float>& kernel);

// The disc's half width: the samples' disc stops at a reach of 1024.
int discHalf(float reach)
{
    return static_cast<int>(std::ceil(clampFloat(reach, 0.0f, 1024.0f)));
}

bool isLongDisc(float reach)
{
    return reach > 0.0f && discHalf(reach) > kLongestTapDiscHalf;
}

// A long separable kernel as at most three runs of taps, offsets first .. last from
// the centre weighing c0 + c1 k + c2 k^2 before they are divided by the total. The ease
// is 1 - 2 (k / s)^2 up to s / 2 and 2 (1 - |k| / s)^2 beyond (s = reach + 1), the box 1
// with its two end taps cut to the reach's fraction: the kernels buildEaseKernel and
// buildBoxKernel make tap by tap.
struct LongKernel
{
    struct Run
    {
        int first;
        int last;
        double c0;
        double c1;
        double c2;
    };
    Run runs[3];
    int count = 0;
    double total = 0.0;
    int level = 0;
};

// The block lengths of the running sums: level L starts its sums again every 512 x 16^L
// positions, and a kernel reads the smallest level whose blocks hold its 2n + 1 taps. Its
// window then spans at most two blocks, and the positions squared in the sums stay within
// a few times its own length squared: the sums keep their precision on any line.
constexpr int kLevels = 6; // 512 x 16^5 holds the longest kernel, 2^26 taps each side
int levelShift(int level)
{
    return 9 + 4 * level;
}

int levelOf(int n)
{
    int level = 0;
    while (2LL * n + 1 > (1LL << levelShift(level)))
        ++level;
    return level;
}

// The sums of k^0, k^1 and k^2 for k = a .. b (a <= b), in double.
inline void powerSums(long long a, long long b, double* out)
{
    const auto upTo = [](double x, double* s) {
        s[0] = x + 1.0;
        s[1] = x * (x + 1.0) * 0.5;
        s[2] = s[1] * (2.0 * x + 1.0) * (1.0 / 3.0);
    };
    double high[3];
    double low[3];
    upTo(static_cast<double>(b), high);
    upTo(static_cast<double>(a - 1), low);
    for (int m = 0; m < 3; ++m)
        out[m] = high[m] - low[m];
}

LongKernel longKernel(float reach, bool gaussian)
{
    LongKernel kernel;
    const int n = kernelHalf(reach);
    const auto add = [&](int first, int last, double c0, double c1, double c2) {
        if (first <= last)
            kernel.runs[kernel.count++] = LongKernel::Run{first, last, c0, c1, c2};
    };
    if (gaussian) {
        const double span = static_cast<double>(reach + 1.0f);
        const int half = std::min(n, static_cast<int>(span * 0.5));
        const double inverse = 1.0 / span;
        const double inverse2 = inverse * inverse;
        add(-half, half, 1.0, 0.0, -2.0 * inverse2);
        add(half + 1, n, 2.0, -4.0 * inverse, 2.0 * inverse2);
        add(-n, -half - 1, 2.0, 4.0 * inverse, 2.0 * inverse2);
        // The centre's taps and the two sides beyond it, k = half + 1 .. n.
        double centre[3];
        powerSums(1, half, centre);
        double side[3] = {0.0, 0.0, 0.0};
        if (half < n)
            powerSums(half + 1, n, side);
        kernel.total = 1.0 + 2.0 * (centre[0] - 2.0 * inverse2 * centre[2]) +
                       4.0 * (side[0] - 2.0 * inverse * side[1] + inverse2 * side[2]);
    } else {
        const double fraction = static_cast<double>(reach - static_cast<float>(n) + 1.0f);
        add(-(n - 1), n - 1, 1.0, 0.0, 0.0);
        add(n, n, fraction, 0.0, 0.0);
        add(-n, -n, fraction, 0.0, 0.0);
        kernel.total = 2.0 * fraction + 2.0 * n - 1.0;
    }
    kernel.level = levelOf(n);
    return kernel;
}

// Running sums along a stretch of a line, positions start .. start + count - 1, for every
// lane (the samples of a position lie side by side): at each position the sums of p,
// t p and t^2 p (the Box needs only the first) from the start of its block, t being the
// offset in the block, in double, at each level the stretch's kernels read.
struct LineSums
{
    std::vector<double> sums;
    int slot[kLevels];
    int start = 0;
    int count = 0;
    int lanes = 0;
    int moments = 1;

    template <typename Sample>
    void build(const Sample* line, std::size_t pitch, int first, int positions, int laneCount, int momentCount,
               const bool* used)
    {
        start = first;
        count = positions;
        lanes = laneCount;
        moments = momentCount;
        const std::size_t stride = static_cast<std::size_t>(moments) * lanes;
        int slots = 0;
        for (int level = 0; level < kLevels; ++level)
            slot[level] = used[level] ? slots++ : -1;
        const std::size_t size = static_cast<std::size_t>(slots) * count * stride;
        if (sums.size() < size)
            sums.resize(size);
        for (int level = 0; level < kLevels; ++level) {
            if (slot[level] < 0)
                continue;
            const long long block = 1LL << levelShift(level);
            double* q = sums.data() + static_cast<std::size_t>(slot[level]) * count * stride;
            long long offset = 0;
            for (int i = 0; i < count; ++i, q += stride, offset = offset + 1 == block ? 0 : offset + 1) {
                const Sample* p = line + static_cast<std::size_t>(first + i) * pitch;
                if (offset == 0) {
                    for (int j = 0; j < lanes; ++j)
                        q[j] = p[j];
                    for (std::size_t j = static_cast<std::size_t>(lanes); j < stride; ++j)
                        q[j] = 0.0;
                    continue;
                }
                const double* previous = q - stride;
                const double t = static_cast<double>(offset);
                const double t2 = t * t;
                for (int j = 0; j < lanes; ++j) {
                    const double v = p[j];
                    q[j] = previous[j] + v;
                    if (moments == 3) {
                        q[lanes + j] = previous[lanes + j] + t * v;
                        q[2 * lanes + j] = previous[2 * lanes + j] + t2 * v;
                    }
                }
            }
        }
    }

    // acc[c] += the sum of (c0 + c1 k + c2 k^2) p over positions lo .. hi of lanes
    // lane .. lane + ch - 1, k the offset of a position from x; lo .. hi lies inside the
    // stretch and within two blocks of the level.
    void addWindow(int level, int lo, int hi, int x, int lane, int ch, double c0, double c1, double c2,
                   double* acc) const
    {
        const int shift = levelShift(level);
        const long long block = 1LL << shift;
        const std::size_t stride = static_cast<std::size_t>(moments) * lanes;
        const double* q = sums.data() + static_cast<std::size_t>(slot[level]) * count * stride + lane;
        const auto part = [&](long long from, long long to, long long blockStart) {
            const double* upper = q + static_cast<std::size_t>(to) * stride;
            const double* lower = from > blockStart ? q + static_cast<std::size_t>(from - 1) * stride : nullptr;
            // The block's offsets are d more than the kernel's.
            const double d = static_cast<double>(start + blockStart - x);
            for (int c = 0; c < ch; ++c) {
                const double s0 = upper[c] - (lower ? lower[c] : 0.0);
                if (moments == 1) {
                    acc[c] += c0 * s0;
                    continue;
                }
                const double s1 = upper[lanes + c] - (lower ? lower[lanes + c] : 0.0);
                const double s2 = upper[2 * lanes + c] - (lower ? lower[2 * lanes + c] : 0.0);
                acc[c] += c0 * s0 + c1 * (s1 + d * s0) + c2 * (s2 + 2.0 * d * s1 + d * d * s0);
            }
        };
        const long long a = lo - start;
        const long long b = hi - start;
        const long long blockStart = a >> shift << shift;
        if (b < blockStart + block) {
            part(a, b, blockStart);
        } else {
            part(a, blockStart + block - 1, blockStart);
            part(blockStart + block, b, blockStart + block);
        }
    }
};

// Per-row scratch of the passes, made once per block of rows.
struct RowScratch
{
    std::vector<float> weights;
    std::vector<float> reaches;
    GrowArray<float> kernel;
    GrowArray<float> group[kGroup];
    LineSums sums;
};

// body(y, scratch) for every row of the image on the parallel helper, the scratch made
// once per block of rows.
template <typename Body>
void forRowsWithScratch(int height, int width, const Body& body)
{
    parallelForBlocks(0, height, [&](int first, int end) {
        RowScratch scratch;
        scratch.weights.resize(static_cast<std::size_t>(width));
        scratch.reaches.resize(static_cast<std::size_t>(width));
        for (int y = first; y < end; ++y)
            body(y, scratch);
    });
}

// Where the reaches come from: the ramp's strength, times the mask's weight read from
// source (the image as the pass found it), times the longest reach.
template <typename Image>
struct ReachSource
{
    const Image& source;
    const RadialFalloff& falloff;
    float longest;
    const ImageModSelector* mask;
    const RenderRegion* region;

    // The reaches of row y into out, the mask's weights through weights.
    void row(int y, float* out, float* weights) const
    {
        const int width = source.width;
        falloff.strengthRow(y, width, out);
        if (mask) {
            mask->maskWeights(source, y, region, weights);
            for (int x = 0; x < width; ++x)
                out[x] *= weights[x];
        }
        for (int x = 0; x < width; ++x)
            out[x] *= longest;
    }
};

// The reaches of rows first .. end - 1 into map, a row of the image's width each, rows
// in parallel.
template <typename Image>
void reachesOfRows(const ReachSource<Image>& reaches, int first, int end, std::vector<float>& map)
{
    const std::size_t width = static_cast<std::size_t>(reaches.source.width);
    map.resize(width * static_cast<std::size_t>(end - first));
    parallelForBlocks(first, end, [&](int a, int b) {
        std::vector<float> weights(reaches.mask ? width : 0);
        for (int y = a; y < b; ++y)
            reaches.row(y, map.data() + static_cast<std::size_t>(y - first) * width, weights.data());
    });
}

// The passes over pictures with long kernels work in bands of rows whose reaches are
// worked out first, at most this many a band.
constexpr std::size_t kBandReaches = std::size_t{1} << 24;

int bandRows(int width, int height)
{
    const std::size_t rows = std::max<std::size_t>(kBandReaches / static_cast<std::size_t>(width), 1);
    return static_cast<int>(std::min<std::size_t>(rows, static_cast<std::size_t>(height)));
}

// The pixels xa .. xb - 1 of row y whose kernels are short, each summed tap by tap along
// the source's row (or the column through it) into the image; reaches[x] is pixel x's
// reach. Long kernels are left for the running sums.
template <int CH, typename Image>
void shortKernelsOfRow(Image& image, const Image& source, int y, int xa, int xb, const float* reaches,
                       bool alongRows, bool gaussian, RowScratch& s)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = image.width;
    const int channels = image.channels;
    Sample* out = image.row(y);
    // The line through pixel x, where its taps start and how many samples it has.
    const auto lineOf = [&](int x) {
        return alongRows ? source.row(y) : source.buffer + static_cast<std::size_t>(x) * channels;
    };
    const std::size_t step = alongRows ? static_cast<std::size_t>(channels) : image.rowLength();
    const int count = alongRows ? width : image.height;
    for (int x = xa; x < xb;) {
        if constexpr (CH > 0) {
            bool inside = x + kGroup <= xb;
            const Sample* starts[kGroup];
            const float* taps[kGroup];
            int n[kGroup];
            for (int i = 0; i < kGroup && inside; ++i) {
                const float reach = reaches[x + i];
                inside = reach > 0.0f && !isLongKernel(reach);
                if (!inside)
                    break;
                buildKernel(reach, gaussian, s.group[i]);
                n[i] = s.group[i].count;
                taps[i] = s.group[i].items;
                const int first = (alongRows ? x + i : y) - n[i] / 2;
                inside = first >= 0 && first + n[i] <= count;
                if (inside)
                    starts[i] = lineOf(x + i) + static_cast<std::size_t>(first) * step;
            }
            if (inside) {
                float acc[kGroup][kMaxSampleChannels];
                sumAlongGroup<CH>(starts, step, taps, n, acc);
                for (int i = 0; i < kGroup; ++i)
                    for (int c = 0; c < CH; ++c)
                        out[static_cast<std::size_t>(x + i) * CH + c] = storeWeightedSum<Sample>(acc[i][c]);
                x += kGroup;
                continue;
            }
        }
        const float reach = reaches[x];
        if (reach > 0.0f && !isLongKernel(reach)) {
            buildKernel(reach, gaussian, s.kernel);
            float acc[kMaxSampleChannels];
            sumAlong<CH>(lineOf(x), step, count, alongRows ? x : y, s.kernel.items, s.kernel.count, channels, acc);
            Sample* p = out + static_cast<std::size_t>(x) * channels;
            for (int c = 0; c < (CH > 0 ? CH : channels); ++c)
                p[c] = storeWeightedSum<Sample>(acc[c]);
        }
        ++x;
    }
}

// A long kernel's sum at position x of a line of n positions, lanes lane .. lane + ch - 1,
// from the running sums; positions outside the line are its end samples, as the taps
// clamp them.
template <typename Sample>
void longKernelSum(const LineSums& sums, const Sample* line, std::size_t pitch, int n, int x, int lane, int ch,
                   const LongKernel& kernel, double* acc)
{
    for (int c = 0; c < ch; ++c)
        acc[c] = 0.0;
    const Sample* firstSample = line + lane;
    const Sample* lastSample = line + static_cast<std::size_t>(n - 1) * pitch + lane;
    for (int i = 0; i < kernel.count; ++i) {
        const LongKernel::Run& run = kernel.runs[i];
        const auto weight = [&](int a, int b) {
            double sums[3];
            powerSums(a, b, sums);
            return run.c0 * sums[0] + run.c1 * sums[1] + run.c2 * sums[2];
        };
        const int lo = std::max(run.first, -x);
        const int hi = std::min(run.last, n - 1 - x);
        if (lo <= hi)
            sums.addWindow(kernel.level, x + lo, x + hi, x, lane, ch, run.c0, run.c1, run.c2, acc);
        if (run.first < -x) {
            const double w = weight(run.first, std::min(run.last, -x - 1));
            for (int c = 0; c < ch; ++c)
                acc[c] += w * firstSample[c];
        }
        if (run.last > n - 1 - x) {
            const double w = weight(std::max(run.first, n - x), run.last);
            for (int c = 0; c < ch; ++c)
                acc[c] += w * lastSample[c];
        }
    }
    const double inverse = 1.0 / kernel.total;
    for (int c = 0; c < ch; ++c)
        acc[c] *= inverse;
}

// The running sums of a run of long kernels take at most this many doubles; the runs
// are cut to keep within it.
constexpr std::size_t kRunSums = std::size_t{1} << 22;

// The most levels of running sums the kernels up to that half width read.
int levelsUpTo(int longest)
{
    return levelOf(longest) + 1;
}

// The long kernels of positions pa .. pb - 1 of a line of n positions with `pixels`
// pixels side by side at each (pixel j's samples from lane j x ch): reachOf(p, j) is
// its reach, at(p, j) where it is stored. One set of running sums covers the run and
// the longest reach beside it. A run whose sums would not fit in kRunSums (a line
// hundreds of thousands of pixels long) sums its long kernels tap by tap instead,
// slowly but in bounded memory.
template <int CH, typename Sample, typename ReachOf, typename At>
void longKernelsOfRun(const Sample* line, std::size_t pitch, int n, int pa, int pb, int pixels, int ch,
                      bool gaussian, const ReachOf& reachOf, const At& at, RowScratch& s)
{
    bool used[kLevels] = {};
    int reach = 0;
    for (int p = pa; p < pb; ++p)
        for (int j = 0; j < pixels; ++j) {
            const float r = reachOf(p, j);
            if (isLongKernel(r)) {
                used[levelOf(kernelHalf(r))] = true;
                reach = std::max(reach, kernelHalf(r));
            }
        }
    if (reach == 0)
        return;
    const int first = std::max(0, pa - reach);
    const int last = std::min(n - 1, pb - 1 + reach);
    const int moments = gaussian ? 3 : 1;
    const std::size_t levels = static_cast<std::size_t>(std::count(used, used + kLevels, true));
    const bool summed = static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(pixels * ch) *
                            static_cast<std::size_t>(moments) * levels <= kRunSums;
    if (summed)
        s.sums.build(line, pitch, first, last - first + 1, pixels * ch, moments, used);
    for (int p = pa; p < pb; ++p)
        for (int j = 0; j < pixels; ++j) {
            const float r = reachOf(p, j);
            if (!isLongKernel(r))
                continue;
            Sample* out = at(p, j);
            if (summed) {
                double acc[kMaxSampleChannels];
                longKernelSum(s.sums, line, pitch, n, p, j * ch, ch, longKernel(r, gaussian), acc);
                for (int c = 0; c < ch; ++c)
                    out[c] = storeWeightedSum<Sample>(static_cast<float>(acc[c]));
                continue;
            }
            buildKernel(r, gaussian, s.kernel);
            float acc[kMaxSampleChannels] = {};
            sumAlong<CH>(line + static_cast<std::size_t>(j) * ch, pitch, n, p, s.kernel.items, s.kernel.count, ch, acc);
            for (int c = 0; c < ch; ++c)
                out[c] = storeWeightedSum<Sample>(acc[c]);
        }
}

// The positions a run of long kernels covers: as many as its sums have room for beside
// the reach on either side, at least 64.
int runPositions(int lanes, bool gaussian, int longest)
{
    const std::size_t perPosition = static_cast<std::size_t>(lanes) * (gaussian ? 3 : 1) *
                                    static_cast<std::size_t>(levelsUpTo(longest));
    const long long room = static_cast<long long>(kRunSums / perPosition) - 2LL * longest;
    return static_cast<int>(std::clamp<long long>(room, 64, INT_MAX));
}

// The pass along the columns when some kernels are long: in bands of rows whose reaches
// are worked out first, each band in strips of columns and runs of rows, each run summing
// its short kernels tap by tap and its long ones from running sums down its strip.
template <int CH, typename Image>
void longColumnPass(Image& image, const Image& source, bool gaussian, const ReachSource<Image>& reachSource)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = image.width;
    const int height = image.height;
    const int ch = image.channels;
    const std::size_t pitch = image.rowLength();
    const int longest = kernelHalf(reachSource.longest);
    // Strips of up to 16 pixels, fewer where a run about twice the longest reach tall
    // would not fit; runs that tall keep the sums' overlap with the rows above and below
    // a run to about its own length, and leave enough runs to share among the cores.
    const int tall = std::max(64, 2 * longest + 2);
    const std::size_t perPixel = static_cast<std::size_t>(tall + 2 * longest) * ch * (gaussian ? 3 : 1) *
                                 static_cast<std::size_t>(levelsUpTo(longest));
    const int stripPixels = static_cast<int>(std::clamp<std::size_t>(kRunSums / perPixel, 1, std::min(16, width)));
    const int band = bandRows(width, height);
    const int runRows = std::min({band, tall, runPositions(stripPixels * ch, gaussian, longest)});
    std::vector<float> map;
    for (int y0 = 0; y0 < height; y0 += band) {
        const int y1 = std::min(height, y0 + band);
        reachesOfRows(reachSource, y0, y1, map);
        const int runs = (y1 - y0 + runRows - 1) / runRows;
        const int strips = (width + stripPixels - 1) / stripPixels;
        parallelForBlocks(0, runs * strips, [&](int firstTask, int endTask) {
            RowScratch s;
            for (int task = firstTask; task < endTask; ++task) {
                const int ya = y0 + (task / strips) * runRows;
                const int yb = std::min(y1, ya + runRows);
                const int xa = (task % strips) * stripPixels;
                const int xb = std::min(width, xa + stripPixels);
                const auto reachesOf = [&](int y) { return map.data() + static_cast<std::size_t>(y - y0) * width; };
                for (int y = ya; y < yb; ++y)
                    shortKernelsOfRow<CH>(image, source, y, xa, xb, reachesOf(y), false, gaussian, s);
                longKernelsOfRun<CH>(
                    source.buffer + static_cast<std::size_t>(xa) * ch, pitch, height, ya, yb, xb - xa, ch, gaussian,
                    [&](int y, int j) { return reachesOf(y)[xa + j]; },
                    [&](int y, int j) { return image.row(y) + static_cast<std::size_t>(xa + j) * ch; }, s);
                if constexpr (std::is_same_v<Sample, float>)
                    for (int y = ya; y < yb; ++y)
                        clampSamples(image.row(y) + static_cast<std::size_t>(xa) * ch,
                                     static_cast<std::size_t>(xb - xa) * ch, 0.0f, 255.0f);
            }
        });
    }
}

// One separable pass: every pixel of the image with a reach above 0 becomes its own
// kernel applied to the source along the row (or the column) through it.
template <int CH, typename Image>
void separablePass(Image& image, const Image& source, bool alongRows, bool gaussian, const RadialFalloff& falloff,
                   float longest, const ImageModSelector* mask, const RenderRegion* region)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const ReachSource<Image> reaches{source, falloff, longest, mask, region};
    if (!alongRows && isLongKernel(longest)) {
        longColumnPass<CH>(image, source, gaussian, reaches);
        return;
    }
    const int width = image.width;
    forRowsWithScratch(image.height, width, [&](int y, RowScratch& s) {
        reaches.row(y, s.reaches.data(), s.weights.data());
        shortKernelsOfRow<CH>(image, source, y, 0, width, s.reaches.data(), alongRows, gaussian, s);
        if (alongRows) {
            const int run = runPositions(image.channels, gaussian, kernelHalf(longest));
            const float* r = s.reaches.data();
            Sample* out = image.row(y);
            for (int pa = 0; pa < width; pa += run)
                longKernelsOfRun<CH>(
                    source.row(y), static_cast<std::size_t>(image.channels), width, pa, std::min(width, pa + run), 1,
                    image.channels, gaussian, [&](int x, int) { return r[x]; },
                    [&](int x, int) { return out + static_cast<std::size_t>(x) * image.channels; }, s);
        } else if constexpr (std::is_same_v<Sample, float>) {
            clampSamples(image.row(y), image.rowLength(), 0.0f, 255.0f);
        }
    });
}

template <typename Image>
void separableBlur(Image& image, Image& copy, bool gaussian, const RadialFalloff& falloff, float longest,
                   const ImageModSelector* mask, const RenderRegion* region)
{
    const auto passes = [&](auto channels) {
        constexpr int CH = decltype(channels)::value;
        separablePass<CH>(image, copy, true, gaussian, falloff, longest, mask, region);
        if (!copy.assign(image))
            return;
        separablePass<CH>(image, copy, false, gaussian, falloff, longest, mask, region);
    };
    switch (image.channels) {
    case 1: passes(std::integral_constant<int, 1>()); break;
    case 3: passes(std::integral_constant<int, 3>()); break;
    case 4: passes(std::integral_constant<int, 4>()); break;
    default: passes(std::integral_constant<int, 0>()); break;
    }
}

// A long disc of the samples' shape (a weight of 1 inside the reach, a one-pixel linear
// rim) row by row: for each distance |dy| from the centre row, the half width of its run
// of full taps (-1 for none) and the weights of its rim taps beyond, dx from that half
// width + 1 on; the same weights as the disc built tap by tap.
struct DiscRows
{
    float reach = -1.0f;
    int half = 0;
    std::vector<int> inside;
    std::vector<int> rimStart; // into rim, one more than half + 1
    std::vector<float> rim;
    double total = 0.0;

    void build(float r)
    {
        if (r == reach)
            return;
        reach = r;
        const float clamped = clampFloat(r, 0.0f, 1024.0f);
        half = discHalf(r);
        const float outer = clamped + 1.0f;
        const float full = outer - 1.0f;
        inside.resize(static_cast<std::size_t>(half) + 1);
        rimStart.resize(static_cast<std::size_t>(half) + 2);
        rim.resize(0);
        total = 0.0;
        // Both ends only move inward as the rows leave the centre row.
        int m = half;
        int end = half;
        for (int dy = 0; dy <= half; ++dy) {
            const float fy = static_cast<float>(dy);
            const float fy2 = fy * fy;
            const auto distance = [fy2](int dx) {
                const float fx = static_cast<float>(dx);
                return std::sqrt(fx * fx + fy2);
            };
            while (m >= 0 && !(distance(m) < full))
                --m;
            while (end > m && !(distance(end) < outer))
                --end;
            inside[static_cast<std::size_t>(dy)] = m;
            const std::size_t from = rim.size();
            rimStart[static_cast<std::size_t>(dy)] = static_cast<int>(from);
            rim.resize(from + static_cast<std::size_t>(end - m));
            float* weights = rim.data() + from;
            for (int dx = m + 1; dx <= end; ++dx)
                weights[dx - m - 1] = outer - distance(dx);
            double row = m >= 0 ? 2.0 * m + 1.0 : 0.0;
            for (int dx = m + 1; dx <= end; ++dx)
                row += (dx == 0 ? 1.0 : 2.0) * static_cast<double>(weights[dx - m - 1]);
            total += (dy == 0 ? 1.0 : 2.0) * row;
        }
        rimStart[static_cast<std::size_t>(half) + 1] = static_cast<int>(rim.size());
    }
};

// The sums of a long disc around (x, y) for NC channels: each disc row's run of full taps
// from prefix (running sums of its source row over columns left on), its rim tap by tap;
// rows and columns outside the picture are its edge ones.
template <int NC, typename Image>
void longDiscSum(const Image& source, int x, int y, const DiscRows& disc, const double* prefix, int top, int left,
                 std::size_t prefixRow, double* out)
{
    using Sample = std::remove_reference_t<decltype(*source.buffer)>;
    const int width = source.width;
    const int height = source.height;
    const std::size_t ch = static_cast<std::size_t>(source.channels);
    // Away from the side edges no column needs clamping.
    const bool inside = x - disc.half >= 0 && x + disc.half < width;
    double spans[NC] = {};
    double rims[NC] = {};
    for (int dy = -disc.half; dy <= disc.half; ++dy) {
        const int row = std::clamp(y + dy, 0, height - 1);
        const Sample* samples = source.row(row);
        const int ady = dy < 0 ? -dy : dy;
        const int m = disc.inside[static_cast<std::size_t>(ady)];
        if (m >= 0) {
            const int a = x - m;
            const int b = x + m;
            const double* p = prefix + static_cast<std::size_t>(row - top) * prefixRow;
            if (inside) {
                const double* upper = p + static_cast<std::size_t>(b + 1 - left) * NC;
                const double* lower = p + static_cast<std::size_t>(a - left) * NC;
                for (int c = 0; c < NC; ++c)
                    spans[c] += upper[c] - lower[c];
            } else {
                const int lo = std::max(a, 0);
                const int hi = std::min(b, width - 1);
                const double* upper = p + static_cast<std::size_t>(hi + 1 - left) * NC;
                const double* lower = p + static_cast<std::size_t>(lo - left) * NC;
                const Sample* last = samples + static_cast<std::size_t>(width - 1) * ch;
                const double before = a < 0 ? -a : 0;
                const double after = b > width - 1 ? b - (width - 1) : 0;
                for (int c = 0; c < NC; ++c)
                    spans[c] += upper[c] - lower[c] + before * samples[c] + after * last[c];
            }
        }
        const float* weights = disc.rim.data() + disc.rimStart[static_cast<std::size_t>(ady)];
        const int count = disc.rimStart[static_cast<std::size_t>(ady) + 1] - disc.rimStart[static_cast<std::size_t>(ady)];
        int k = 0;
        if (m < 0 && count > 0) {
            // The centre column is the row's first rim tap and is counted once.
            const Sample* centre = samples + static_cast<std::size_t>(x) * ch;
            for (int c = 0; c < NC; ++c)
                rims[c] += static_cast<double>(weights[0]) * centre[c];
            k = 1;
        }
        for (; k < count; ++k) {
            const int dx = m + 1 + k;
            const int l = inside ? x - dx : std::max(x - dx, 0);
            const int r = inside ? x + dx : std::min(x + dx, width - 1);
            const Sample* sl = samples + static_cast<std::size_t>(l) * ch;
            const Sample* sr = samples + static_cast<std::size_t>(r) * ch;
            const double w = weights[k];
            for (int c = 0; c < NC; ++c)
                rims[c] += w * (static_cast<double>(sl[c]) + sr[c]);
        }
    }
    for (int c = 0; c < NC; ++c)
        out[c] = spans[c] + rims[c];
}

// The long discs of a tile of the Circle method, from running sums of the source rows
// over the tile's columns and the longest disc's reach beside them.
template <int NC, typename Image>
void longDiscsOfTile(Image& image, const Image& source, int xa, int xb, int ya, int yb, const float* map, int mapY,
                     std::vector<double>& prefix, DiscRows& disc)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = image.width;
    const int height = image.height;
    const int ch = image.channels;
    const auto reachAt = [&](int x, int y) { return map[static_cast<std::size_t>(y - mapY) * width + x]; };
    int reach = 0;
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x)
            if (isLongDisc(reachAt(x, y)))
                reach = std::max(reach, discHalf(reachAt(x, y)));
    if (reach == 0)
        return;
    const int top = std::max(0, ya - reach);
    const int bottom = std::min(height - 1, yb - 1 + reach);
    const int left = std::max(0, xa - reach);
    const int right = std::min(width - 1, xb - 1 + reach);
    // Row `row`'s entry i holds channel c of columns left .. left + i - 1 summed.
    const std::size_t columns = static_cast<std::size_t>(right - left + 1);
    const std::size_t prefixRow = (columns + 1) * NC;
    prefix.resize(static_cast<std::size_t>(bottom - top + 1) * prefixRow);
    for (int row = top; row <= bottom; ++row) {
        double* p = prefix.data() + static_cast<std::size_t>(row - top) * prefixRow;
        const Sample* from = source.row(row) + static_cast<std::size_t>(left) * ch;
        for (int c = 0; c < NC; ++c)
            p[c] = 0.0;
        for (std::size_t i = 0; i < columns; ++i)
            for (int c = 0; c < NC; ++c)
                p[(i + 1) * NC + c] = p[i * NC + c] + static_cast<double>(from[i * ch + c]);
    }
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            const float r = reachAt(x, y);
            if (!isLongDisc(r))
                continue;
            disc.build(r);
            double acc[NC];
            longDiscSum<NC>(source, x, y, disc, prefix.data(), top, left, prefixRow, acc);
            Sample* out = image.row(y) + static_cast<std::size_t>(x) * ch;
            for (int c = 0; c < NC; ++c)
                out[c] = storeWeightedSum<Sample>(static_cast<float>(acc[c] / disc.total));
            if constexpr (std::is_same_v<Sample, float>)
                for (int c = 0; c < image.colorChannels; ++c)
                    out[c] = clampFloat(out[c], 0.0f, 255.0f);
        }
}

// The Circle method: a disc of its own reach around every pixel, tap by tap while short,
// else from running sums along the disc's rows; in bands of rows whose reaches are worked
// out first, each band in tiles, when some discs are long.
template <typename Image>
void discBlur(Image& image, const Image& copy, const ReachSource<Image>& reaches)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = image.width;
    const int height = image.height;
    const int channels = image.channels;
    const auto shortDisc = [&](int x, int y, float reach, RowScratch& s) {
        if (!(reach > 0.0f) || isLongDisc(reach))
            return;
        Sample* p = image.row(y) + static_cast<std::size_t>(x) * channels;
        if constexpr (std::is_same_v<Sample, float>)
            discBlurPixelFloat(copy, x, y, reach, p, s.kernel);
        else
            discBlurPixelByte(copy, x, y, reach, p, s.kernel);
    };
    if (!isLongDisc(reaches.longest)) {
        forRowsWithScratch(height, width, [&](int y, RowScratch& s) {
            reaches.row(y, s.reaches.data(), s.weights.data());
            for (int x = 0; x < width; ++x)
                shortDisc(x, y, s.reaches[x], s);
        });
        return;
    }
    constexpr int kTile = 64;
    const int band = bandRows(width, height);
    std::vector<float> map;
    for (int y0 = 0; y0 < height; y0 += band) {
        const int y1 = std::min(height, y0 + band);
        reachesOfRows(reaches, y0, y1, map);
        const int columns = (width + kTile - 1) / kTile;
        const int rows = (y1 - y0 + kTile - 1) / kTile;
        parallelForBlocks(0, columns * rows, [&](int firstTile, int endTile) {
            RowScratch s;
            std::vector<double> prefix;
            DiscRows disc;
            for (int tile = firstTile; tile < endTile; ++tile) {
                const int xa = (tile % columns) * kTile;
                const int xb = std::min(width, xa + kTile);
                const int ya = y0 + (tile / columns) * kTile;
                const int yb = std::min(y1, ya + kTile);
                for (int y = ya; y < yb; ++y)
                    for (int x = xa; x < xb; ++x)
                        shortDisc(x, y, map[static_cast<std::size_t>(y - y0) * width + x], s);
                if (channels == 1)
                    longDiscsOfTile<1>(image, copy, xa, xb, ya, yb, map.data(), y0, prefix, disc);
                else if (channels == 2)
                    longDiscsOfTile<2>(image, copy, xa, xb, ya, yb, map.data(), y0, prefix, disc);
                else
                    longDiscsOfTile<3>(image, copy, xa, xb, ya, yb, map.data(), y0, prefix, disc);
            }
        });
    }
}

template <typename Image>
void circularBlur(const ImageModRadialBlur& filter, Image& image, const FilterRenderContext* ctx)
{
    const int method = filter.choiceAt(3);
    const float amount = filter.floatAt(0);
    if (amount == 0.0f || !image.buffer || image.width <= 0 || image.height <= 0)
        return;
    const RenderRegion* region = contextRegion(ctx);
    const ImageModSelector* mask = contextMask(ctx);
    RadialFalloff falloff = radialFalloff(image, region, filter.valueAt<ImageModVariableDataPixel>(4), filter.floatAt(1));
    falloff.outerRadius = falloff.halfDiagonal * (filter.floatAt(2) * 1.85f);
    const int visibleLong = std::max(falloff.visibleWidth, falloff.visibleHeight);
    const float longest = longestReach(visibleLong, amount, method, std::max({visibleLong, image.width, image.height}));
    if (longest == 0.0f)
        return;
    Image copy;
    if (!copy.assign(image))
        return;
    if (method == BlurGaussian || method == BlurBox) {
        separableBlur(image, copy, method == BlurGaussian, falloff, longest, mask, region);
        return;
    }
    discBlur(image, copy, ReachSource<Image>{copy, falloff, longest, mask, region});
}

// Makes the list hold 2n + 1 taps, growing it by doubling as a list grows; the taps'
// values are for the caller to write.
float* sizeKernel(GrowArray<float>& kernel, int n)
{
    const int taps = 2 * n + 1;
    while (kernel.capacity < taps)
        kernel.grow();
    kernel.count = taps;
    return kernel.items;
}

} // namespace

// Built for every pixel, and its divisions are most of its time: wider vectors where
// the processor has them (the same results, no fused operations).
__attribute__((target_clones("avx2", "default"))) void buildEaseKernel(float reach, GrowArray<float>& kernel)
{
    const int n = kernelHalf(reach);
    kernel.count = 0;
    if (n < 0)
        return;
    float* taps = sizeKernel(kernel, n);
    float* outer = taps + n + 1; // distance k at outer[k - 1]
    const float span = reach + 1.0f;
    // c > 0 for every tap; both shapes are worked out and picked so that the loop
    // vectorises.
    for (int k = 0; k < n; ++k) {
        const float c = static_cast<float>(k + 1) / span;
        const float u = 1.0f - c;
        const float far = 2.0f * u * u;
        const float near = 1.0f - 2.0f * c * c;
        outer[k] = selectFloat(c >= 1.0f, 0.0f, selectFloat(c > 0.5f, far, near));
    }
    // Four running sums from the centre outward, so the additions overlap.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int k = 0;
    for (; k + 4 <= n; k += 4)
        for (int j = 0; j < 4; ++j)
            sums[j] += outer[k + j];
    for (; k < n; ++k)
        sums[0] += outer[k];
    const float total = 1.0f + 2.0f * ((sums[0] + sums[1]) + (sums[2] + sums[3]));
    for (int j = 0; j < n; ++j)
        outer[j] = outer[j] / total;
    taps[n] = 1.0f / total;
    for (int j = 0; j < n; ++j)
        taps[n - 1 - j] = outer[j];
}

void buildBoxKernel(float reach, GrowArray<float>& kernel)
{
    const int n = kernelHalf(reach);
    kernel.count = 0;
    if (n < 0)
        return;
    float* taps = sizeKernel(kernel, n);
    const float fraction = reach - static_cast<float>(n) + 1.0f;
    const float total = 2.0f * fraction + 2.0f * static_cast<float>(n) - 1.0f;
    const float tap = 1.0f / total;
    for (int k = 1; k < 2 * n; ++k)
        taps[k] = tap;
    taps[0] = taps[2 * n] = fraction / total;
}

namespace {

void buildKernel(float reach, bool gaussian, GrowArray<float>& kernel)
{
    if (gaussian)
        buildEaseKernel(reach, kernel);
    else
        buildBoxKernel(reach, kernel);
}

} // namespace

ImageModRadialBlur::ImageModRadialBlur(float amount, float radius, int method)
    : ImageMod(GrowString("Radial Blur"), GrowString("Circular Blur"))
{
    ImageModVariable* a = addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(amount, 0, 1, true, true).setDisplayRange(0, 100));
    ImageModVariable* f = addVariable(ImageModVariable(GrowString("Falloff")).setFloat(50, 0, 100, true, true));
    ImageModVariable* r = addVariable(ImageModVariable(GrowString("Radius")).setFloat(radius, 0, 2, true, true));
    const GrowArray<GrowString> methods{GrowString("Gaussian"), GrowString("Box"), GrowString("Circle")};
    ImageModVariable* m = addVariable(ImageModVariable(GrowString("Blur Method")).setChoice(methods, method, -1));
    centerVariable = addVariable(ImageModVariable(GrowString("Center")).setPixel(-1, -1, true, true));
    centerVariable->controlStyle = 14;
    setDescription(GrowString("Blur in a circle around the edges of an image. Falloff affects how quickly the blur "
                              "intensity grows as it gets further from the center of the image."));
    addFloatAnimatorFrames(a, GrowString("1 .25 1"), framesInSeconds(2.348));
    addFloatAnimatorFrames(f, GrowString("35 80 35"), framesInSeconds(3.343));
    addFloatAnimatorFrames(r, GrowString(".75 1.2 .75"), framesInSeconds(2.844));
    addFloatAnimatorValues(m, methods, 3 * 1.91f);
}

ImageMod* ImageModRadialBlur::clone() const
{
    return new ImageModRadialBlur(0.5f, 1, 0);
}

int ImageModRadialBlur::pixelMargin(int fullWidth, int fullHeight, float) const
{
    const int longSide = std::max(fullWidth, fullHeight);
    return saturateToInt(longestReach(longSide, floatAt(0), choiceAt(3), longSide) + 1.0f);
}

void ImageModRadialBlur::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    circularBlur(*this, image, ctx);
}

void ImageModRadialBlur::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    circularBlur(*this, image, ctx);
}
