/*
 * Draws grain as a grid of overlapping dots, each painted in a colour picked from the untouched
 * picture and made lighter or darker by a random amount. stampGrain does the work for both sample
 * types: it sizes the dots through grainRadius, prepares three opacity stamps, then walks the
 * cells in row order and blends one dot for each. CellDraws supplies the random numbers, from a
 * table for coarse grain near the image edges and from the thread's generator elsewhere. Later
 * dots partly cover earlier ones, so the result depends on the order of the cells.
 */
#include "filters/effects/imagemodgrainlegacy.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/renderregion.h"
#include "platform/random.h"
#include "utilities/byteimage.h"
#include "utilities/colormath.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"
#include "utilities/startupglobals.h"


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

// The stamps have radii of 1, 0.85 and 0.7 times u, so a grain radius of 2.5 gives 3, 2.55 and
// 2.1.
constexpr int kStampCount = 3;

// B(e): the dot's opacity at e, 1 at the centre falling to 0 at its rim.
float dotShape(float e)
{
    if (!(e > 0.0f))
        return 0.0f;
    if (e >= 1.0f)
        return 1.0f;
    // Both pieces give 0.3 at e = 0.3, so the profile has no step there.
    if (e >= 0.3f) {
        const float f = (1.0f - e) * 1.4285715f;
        return 1.0f - 0.7f * (f * f);
    }
    const float f = e * 3.3333333f;
    return 0.3f * (f * f);
}

// Less grain in deep shadows and bright highlights.
float toneWeight(float l)
{
    // The weight rises from 0 at black through 0.75 at 0.07 to 1 at 0.14. The bright end mirrors
    // it, with 0.75 at 0.93 and 0 at 1.
    if (l < 0.14f) {
        const float f = l * 7.142857f - 1.0f;
        return 1.0f - f * f;
    }
    if (l > 0.86f) {
        const double f = (static_cast<double>(l) - 0.72) * 7.142857142857142 - 1.0;
        return static_cast<float>(1.0 - f * f);
    }
    return 1.0f;
}

// The five draws of one cell: from the thread's generator, or from the noise table
// after the cell's key when the cell lies near an edge.
class CellDraws
{
public:
    CellDraws(const GrowArray<float>& table, bool fromTable, int key)
        : table(table), fromTable(fromTable && table.count > 0), key(key)
    {
    }
    float next()
    {
        if (fromTable) {
            // The key moves on before the read, so a cell with key 10 starts at entry 11. The sum
            // is formed in 64 bits so that the largest int cannot overflow, and the key must not
            // be negative.
            key = static_cast<int>((static_cast<int64_t>(key) + 1) % table.count);
            return table[key];
        }
        return static_cast<float>(static_cast<double>(nextRandom() % 10000) * 0.0001);
    }
    // The last draw of a cell reads the table one on without moving the key.
    float last()
    {
        if (fromTable)
            return table[static_cast<int>((static_cast<int64_t>(key) + 1) % table.count)];
        return next();
    }

private:
    const GrowArray<float>& table;
    const bool fromTable;
    int key;
};

template <typename Image>
void stampGrain(const ImageModGrainLegacy& filter, Image& image, const FilterRenderContext* ctx)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    if (!image.buffer || image.width <= 0 || image.height <= 0)
        return;
    const float amount = filter.floatAt(0);
    const float scale = filter.floatAt(1);
    const float uniformity = filter.floatAt(2);
    const RenderRegion* region = contextRegion(ctx);
    const int frame = ctx ? ctx->frame : 0;
    int fullWidth = image.width;
    int fullHeight = image.height;
    // Without a region the image counts as the whole picture at scale 1.
    float s = 1.0f;
    int ox = 0;
    int oy = 0;
    if (region) {
        fullWidth = region->fullWidth;
        fullHeight = region->fullHeight;
        s = usablePixelScale(region->scale);
        ox = region->offsetX;
        oy = region->offsetY;
    }

    float h = 0.0f;
    const float radius = filter.grainRadius(fullWidth, fullHeight, s, &h);
    // A stamp never outgrows the picture, whatever a document stored.
    const int longSide = std::max({fullWidth, fullHeight, image.width, image.height});
    // Half the stamp's width: radius 2.5 gives 2 and so a 5 by 5 stamp. The cap keeps 2v + 1
    // within the longer side.
    const int v = std::min(saturateToInt(std::ceil(radius - 0.5f)), (longSide - 1) / 2);
    const int size = 2 * v + 1;
    float c = amount * 0.01f;
    // A radius raised to the floor would make fine grain too heavy, so the strength drops in the
    // same ratio: 0.25 raised to 0.5 halves it.
    if (h < radius)
        c = c / (radius / h);

    const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    std::vector<float> stamps(cells * kStampCount);
    const float u = radius + 0.5f;
    for (int i = 0; i < kStampCount; ++i) {
        const float w = i == 0 ? u : static_cast<float>(u - (i * 0.5) * (static_cast<double>(u) * 0.3));
        const float inverse = 1.0f / w;
        float* stamp = stamps.data() + cells * static_cast<std::size_t>(i);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = static_cast<float>(x - v);
                const float dy = static_cast<float>(y - v);
                const float q = std::sqrt(dx * dx + dy * dy);
                const float e = std::max((w - q) * inverse, 0.0f);
                // The opacity peaks at c, so Amount limits how far a dot can cover the picture as
                // well as how far its colour moves.
                stamp[static_cast<std::size_t>(y) * size + x] = dotShape(e) * c;
            }
    }

    // Colours are picked from this copy. Reading the image itself would pick up dots already
    // painted and let the grain feed on itself.
    const Image source(image);
    if (!source.buffer)
        return;
    const int channels = image.channels;
    const float step = radius;
    // A dot may move by 0.4 of the radius either way, which is one pixel for radius 2.5.
    const float jitter = static_cast<float>(2.0 * radius * 0.2);
    const float jitterRange = 2.0f * jitter;
    const float edgeBand = static_cast<float>(filter.pixelMargin(fullWidth, fullHeight, s) * 1.05);
    const float k = uniformity * 0.01f;
    const float strength = c * 200.0f;
    const bool tableNearEdges = radius > 1.0f;
    const GrowArray<float>& table = grainNoiseTable();
    const float lastRow = static_cast<float>(image.height) - edgeBand - static_cast<float>(size);
    const float lastColumn = static_cast<float>(image.width) - edgeBand - static_cast<float>(size);
    const float keyTerms = k * 200.0f;

    // Lines the grid up with the full picture and starts one step early, for dots that reach in
    // from outside. With offset 10 and radius 4 the first cell is at -6, which is 4 in the full
    // picture, a multiple of the radius.
    const float firstY = static_cast<float>(-std::fmod(static_cast<double>(oy), step) - step);
    const float firstX = static_cast<float>(-std::fmod(static_cast<double>(ox), step) - step);
    // The step is at least 0.5 because grainRadius has that floor; a step of zero would keep these
    // loops from ending.
    for (float cellY = firstY; cellY < static_cast<float>(image.height); cellY += step) {
        const int yi = saturateToInt(cellY + 0.5f);
        for (float cellX = firstX; cellX < static_cast<float>(image.width); cellX += step) {
            const int xi = saturateToInt(cellX + 0.5f);
            // The cell's row-major position in the full picture, in 64 bits because width times
            // height can exceed an int.
            const int64_t position = static_cast<int64_t>(ox) +
                                     static_cast<int64_t>(fullWidth) * (static_cast<int64_t>(oy) + yi) + xi;
            const float keyValue = static_cast<float>(position) + keyTerms + strength + 2.0f * scale +
                                   static_cast<float>(3 * static_cast<int64_t>(frame));
            // Cells before the picture's first pixel can give a negative sum, which could not
            // index the table.
            const int key = std::max(saturateToInt(keyValue), 0);
            const bool nearEdge = static_cast<float>(yi) < edgeBand || static_cast<float>(yi) > lastRow ||
                                  static_cast<float>(xi) < edgeBand || static_cast<float>(xi) > lastColumn;
            // A cell takes its values in the order column shift, row shift, intensity, sign,
            // stamp. Near an edge they follow from place, settings and frame, not from the state
            // of the generator.
            CellDraws draws(table, tableNearEdges && nearEdge, key);

            const float qx = draws.next();
            const float qy = draws.next();
            const int xd = saturateToInt((static_cast<float>(xi) - jitter) + jitterRange * qx);
            const int yd = saturateToInt(jitterRange * qy + (static_cast<float>(yi) - jitter));
            // xd and yd are the stamp's corner, so adding v gives its centre. The centre can lie
            // outside the image and is clamped to the nearest pixel for picking the colour.
            const int sx = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(xd) + v, 0, image.width - 1));
            const int sy = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(yd) + v, 0, image.height - 1));
            const Sample* picked = source.row(sy) + static_cast<std::size_t>(sx) * channels;
            const float l = pixelLuminance(picked, channels) * 0.003921569f;

            const float z = draws.next();
            float dot;
            // Above 50 the intensities close in on half the strength, and at 100 they are all
            // equal to it. At 50 they spread evenly from 0.15 to 1 times the strength, and towards
            // 0 the power rises to 3, making most dots faint.
            if (k > 0.5f) {
                const float k2 = 2.0f * k - 1.0f;
                dot = (z * 0.85f + 0.15f) * strength * (1.0f - k2) + strength * 0.5f * k2;
            } else {
                dot = (std::pow(z, 3.0f - 4.0f * k) * 0.85f + 0.15f) * strength;
            }
            dot = dot * toneWeight(l);
            if (draws.next() > 0.5f)
                dot = -dot;
            float color[kMaxSampleChannels];
            for (int ch = 0; ch < channels; ++ch)
                color[ch] = static_cast<float>(picked[ch]) + dot;
            // A draw of 1 gives 2.997 and so stamp 2; the clamp catches table entries outside 0 to
            // 1.
            const int which = std::clamp(static_cast<int>(static_cast<double>(draws.last() * 3.0f) * 0.999), 0,
                                         kStampCount - 1);
            const float* stamp = stamps.data() + cells * static_cast<std::size_t>(which);

            // Only the part of the dot inside the image is written.
            const int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(yd));
            // For a stamp of 5 rows in an image 100 high, yd = 98 leaves rows 0 and 1, while yd =
            // -2 leaves rows 2 to 4.
            const int64_t j1 = std::min<int64_t>(size, static_cast<int64_t>(image.height) - yd);
            const int64_t k0 = std::max<int64_t>(0, -static_cast<int64_t>(xd));
            const int64_t k1 = std::min<int64_t>(size, static_cast<int64_t>(image.width) - xd);
            for (int64_t j = j0; j < j1; ++j) {
                const float* opacity = stamp + j * size;
                Sample* p = image.row(static_cast<int>(yd + j)) + (xd + k0) * channels;
                for (int64_t i = k0; i < k1; ++i, p += channels) {
                    const float a = opacity[i];
                    for (int ch = 0; ch < channels; ++ch) {
                        if constexpr (std::is_same_v<Sample, float>)
                            p[ch] = (1.0f - a) * p[ch] + a * color[ch];
                        else
                            p[ch] = saturateToByte(static_cast<double>(1.0f - a) * p[ch] +
                                                   static_cast<double>(a * color[ch]));
                    }
                }
            }
        }
    }
    // Float samples may pass the limits while dots are being laid and are brought back once at the
    // end; bytes are saturated at each blend.
    if constexpr (std::is_same_v<Sample, float>)
        image.clamp(0.0f, 255.0f);
}

} // namespace

ImageModGrainLegacy::ImageModGrainLegacy(float amount, float scale, float uniformity)
    : ImageMod(GrowString("Grain Legacy"), GrowString(""))
{
    secondsPerFrame = 0.4f;
    ImageModVariable* a = addVariable(ImageModVariable(GrowString("Amount")).setFloat(amount, 0, 100, true, true));
    ImageModVariable* s = addVariable(ImageModVariable(GrowString("Scale")).setFloat(scale, 0, 100, true, true));
    ImageModVariable* u =
        addVariable(ImageModVariable(GrowString("Uniformity")).setFloat(uniformity, 0, 100, true, true));
    setDescription(GrowString("Apply film grain to the image."));
    addFloatAnimatorFrames(a, GrowString("60 20 60"), framesInSeconds(2.348));
    addFloatAnimatorFrames(s, GrowString("30 75 30"), framesInSeconds(3.577));
    addFloatAnimatorFrames(u, GrowString("0 100 0"), framesInSeconds(3.0));
}

ImageMod* ImageModGrainLegacy::clone() const
{
    // The settings start from these fixed values and only the version is carried over.
    ImageMod* copy = new ImageModGrainLegacy(25, 25, 50);
    copy->setVersion(version);
    return copy;
}

float ImageModGrainLegacy::grainRadius(int fullWidth, int fullHeight, float scale, float* unfloored) const
{
    const float longSide = static_cast<float>(static_cast<double>(std::max(fullWidth, fullHeight)) * scale);
    // With a long side of 4000 at scale 1, Scale 50 gives 0.045 x 50 + 0.5 = 2.75. At 400 the
    // bracket is about zero and Scale has almost no effect; below that a higher Scale makes h
    // smaller, and the floor takes over.
    const float h = ((longSide * 1.25e-5f - 0.005f) * floatAt(1) + 0.5f) / scale;
    // Callers that pass a pointer get the value before the floor, which stampGrain uses to weaken
    // grain finer than the floor.
    if (unfloored)
        *unfloored = h;
    return h > 0.5f ? h : 0.5f;
}

int ImageModGrainLegacy::pixelMargin(int fullWidth, int fullHeight, float scale) const
{
    const float r = grainRadius(fullWidth, fullHeight, usablePixelScale(scale));
    // Radius 2.75 gives 6 + 1 = 7 pixels. stampGrain also bases its edge band on this margin, so
    // changing it moves the border between table and generator draws.
    const int margin = saturateToInt(std::ceil(2.0 * r) + 1.0);
    return std::min(margin, std::max({fullWidth, fullHeight, 1}));
}

void ImageModGrainLegacy::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    stampGrain(*this, image, ctx);
}

void ImageModGrainLegacy::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    stampGrain(*this, image, ctx);
}
