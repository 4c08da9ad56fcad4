/*
 * Adds film grain by building one square tile of random dots and then repeating that tile over the
 * picture. setupFor derives the strength, radius, tile size, frame shift and blur from the
 * settings and the render region, layoutFor spaces the dots, and buildGrainField draws them into
 * fGrainField along with the keys it was built from. applyGrain serves both sample types and adds
 * the tile, blurs, and blends with the mask, in that order. Pass 1 depends on the field that pass
 * 0 left in the same object; with no field it leaves the picture unchanged.
 */
#include "filters/effects/imagemodgrainfast.h"

#include "filters/effects/imagemodgrainlegacy.h"
#include "filters/engine/blendmodes.h"
#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "platform/parallel.h"
#include "platform/random.h"
#include "utilities/byteimage.h"
#include "utilities/colormath.h"
#include "utilities/curve.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"
#include "utilities/startupglobals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

constexpr int kStampCount = 17;

// v mod size in 0 .. size - 1 whatever the sign of v (size > 0).
inline int wrapIndex(int64_t v, int size)
{
    // The remainder takes the sign of v, so -3 with size 10 gives -3 and needs the size added to
    // become 7.
    const int64_t r = v % size;
    return static_cast<int>(r < 0 ? r + size : r);
}

// F(e): a dot's strength at e, 1 inside its core and easing to 0 at its rim.
float dotShape(float e)
{
    if (!(e > 0.0f))
        return 0.0f;
    if (e >= 1.0f)
        return 1.0f;
    // The two pieces meet at 0.36: here (1 - 0.36) x 1.5625 is 1, giving 1 - 0.64 = 0.36, and the
    // lower piece gives 0.36 x 1 at the same point.
    if (e >= 0.36f)
        return 1.0f - 0.64f * std::pow((1.0f - e) * 1.5625f, 1.7f);
    return 0.36f * std::pow(e * 2.7777777f, 1.7f);
}

// A draw mapped onto -range .. range, through the double product, stored as a float.
inline float jitterDraw(double range)
{
    // Takes one draw. With range 1.5, a remainder of 0 gives -1.5, 5000 gives 0 and 9999 gives
    // 1.4997, so the upper end itself is not reached.
    return static_cast<float>(static_cast<double>(nextRandom() % 10000) * 0.0001 * (2.0 * range) - range);
}

// The frame's move of the grain along a side of the full picture: trunc(side x factor x
// frame) mod side, the remainder taking the sign of the dividend.
int frameOffset(int side, double factor, int frame)
{
    if (side <= 0)
        return 0;
    // For side 1920 and factor 0.679, frame 1 gives 1303 and frame 2 gives 2607 mod 1920 = 687. A
    // negative frame gives a negative offset, which wrapIndex brings back into range later.
    return static_cast<int>(std::fmod(std::trunc(side * factor * frame), static_cast<double>(side)));
}

} // namespace

ImageModGrainFast::ImageModGrainFast() : ImageMod(GrowString("Grain"), GrowString(""))
{
    version = 3;
    secondsPerFrame = 0.4f;
    ImageModVariable* a = addVariable(ImageModVariable(GrowString("Amount")).setFloat(25, 0, 100, true, true));
    ImageModVariable* s = addVariable(ImageModVariable(GrowString("Scale")).setFloat(25, 0, 100, true, true));
    ImageModVariable* u = addVariable(ImageModVariable(GrowString("Uniformity")).setFloat(50, 0, 100, true, true));
    setDescription(GrowString("Apply film grain to the image."));
    addFloatAnimatorFrames(a, GrowString("60 20 60"), framesInSeconds(2.348));
    addFloatAnimatorFrames(s, GrowString("30 75 30"), framesInSeconds(3.577));
    addFloatAnimatorFrames(u, GrowString("0 100 0"), framesInSeconds(3.0));
}

ImageModGrainFast::~ImageModGrainFast()
{
    delete fGrainField;
}

ImageMod* ImageModGrainFast::clone() const
{
    ImageMod* copy = new ImageModGrainFast();
    // The constructor sets version 3, so without this a clone of a version 1 filter would switch
    // engines and one of version 2 would switch tone curves.
    copy->setVersion(version);
    return copy;
}

float ImageModGrainFast::grainRadius(int fullWidth, int fullHeight, float scale, bool floor) const
{
    const float longSide = std::max(static_cast<float>(fullWidth) * scale, static_cast<float>(fullHeight) * scale);
    // A long side of 4000 at scale 1 with Scale 25 gives 1.25 + 0.5 = 1.75 pixels. The same
    // picture rendered at 2000 with scale 2 gives half of that, 0.875, so the grain keeps its size
    // relative to the picture.
    const float r = (longSide * floatAt(1) * 1.25e-5f + 0.5f) / scale;
    return floor && !(r >= 0.5f) ? 0.5f : r;
}

int ImageModGrainFast::pixelMargin(int fullWidth, int fullHeight, float scale) const
{
    // The margin has to come from the engine that will do the drawing, which for version 1 is the
    // legacy one.
    if (version == 1)
        return ImageModGrainLegacy(floatAt(0), floatAt(1), floatAt(2)).pixelMargin(fullWidth, fullHeight, scale);
    const float r = grainRadius(fullWidth, fullHeight, usablePixelScale(scale), true);
    if (!(r > 1.0f))
        return 0;
    // This is the softening radius of setupFor rounded up: radius 1.75 gives 0.8225 and so a
    // margin of 1. setupFor may shrink the blur for small amounts, which this ignores, so the
    // margin is an upper bound. If the blur formula changes there, it must change here too.
    return std::min(saturateToInt(std::ceil((static_cast<double>(r) - 1.0) * 0.43 + 0.5)),
                    std::max({fullWidth, fullHeight, 1}));
}

ImageModGrainFast::Setup ImageModGrainFast::setupFor(int width, int height, float imageScale,
                                                     const FilterRenderContext* ctx) const
{
    const RenderRegion* region = contextRegion(ctx);
    const int frame = ctx ? ctx->frame : 0;
    const int fullWidth = region ? region->fullWidth : width;
    const int fullHeight = region ? region->fullHeight : height;
    const float s = usablePixelScale(region ? region->scale : imageScale);

    Setup setup;
    const float a = floatAt(0) * 0.01f;
    // The power of 1.5 makes low amounts gentler: Amount 25 gives 0.25 x 0.5 = 0.125.
    float k = a * std::sqrt(a);
    setup.frameOffsetX = frameOffset(fullWidth, 0.679, frame);
    setup.frameOffsetY = frameOffset(fullHeight, 0.433, frame);
    // The radius without its floor is needed here because it tells how far the grain has shrunk
    // below one pixel.
    const float r0 = grainRadius(fullWidth, fullHeight, s, false);
    if (s > 1.0f) {
        // Weakens the grain on reduced renders: scale 2 gives 1 - (0.5 - 0.2) = 0.7, and very
        // large scales approach 0.5. Grain finer than a pixel is weakened further, so an unfloored
        // radius of 0.64 multiplies by another 0.8.
        double m = 1.0 - (0.5 - 0.5 / (1.0 + (s - 1.0) * 1.5));
        if (r0 < 1.0f)
            m *= std::sqrt(static_cast<double>(r0));
        k = static_cast<float>(k * m);
    }
    setup.amountFactor = k;
    setup.radius = grainRadius(fullWidth, fullHeight, s, true);
    // Follows the image in hand rather than the full picture: a longer side of 1000 asks for a
    // field of 397.
    setup.requestedSide = saturateToInt(std::max(width, height) * 0.397);
    if (setup.radius > 1.0f) {
        float rb = static_cast<float>((static_cast<double>(setup.radius) - 1.0) * 0.43 + 0.5);
        // Fades the blur out with the strength. The factor is 1 at k = 0.25, so there is no jump,
        // and at k = 0.125 it halves the blur.
        if (k < 0.25f)
            rb = rb * (4.0f * k);
        setup.softeningRadius = rb;
    }
    return setup;
}

ImageModGrainFast::Layout ImageModGrainFast::layoutFor(float radius, int requestedSide)
{
    Layout layout;
    if (!(radius > 0.0f))
        return layout;
    const double n = requestedSide;
    // With radius 2.5, a request for 397 gives side 395, stamp size 7 and 159 cells. A radius
    // larger than the request leaves side 0, which callers take to mean no field.
    layout.side = std::max(saturateToInt(n - std::fmod(n, static_cast<double>(radius))), 0);
    if (layout.side == 0)
        return layout;
    // The side is a whole multiple of the radius, so the stamp stays within it.
    layout.stampSize = 2 * saturateToInt(std::ceil(radius)) + 1;
    layout.step = radius;
    layout.cells = saturateToInt(static_cast<float>(layout.side) / layout.step + 1.0f);
    // Radii of 1 or less would put more cells than samples along a side. For radius 0.5 and side
    // 397 the count would be 795, so it falls back to one cell per sample.
    if (layout.cells > layout.side) {
        layout.step = 1.0f;
        layout.cells = layout.side;
    }
    return layout;
}

void ImageModGrainFast::buildGrainField(float a, float b, int n)
{
    // Half the amount factor is both the peak of a stamp and the final limit of the field in
    // either direction.
    const float d = b * 0.5f;
    const float size = static_cast<float>(n);
    // Runs against the setting: Uniformity 100 gives 0 and Uniformity 0 gives 1.
    const float v = 1.0f - floatAt(2) * 0.01f;
    if (fGrainField && a == fFieldRadius && d == fFieldAmount && size == fFieldSize && v == fFieldUniformity)
        return;
    // The old field goes, and the pointer is cleared, before any of the early returns below. A
    // build that stops there leaves a null pointer, so the next call tries again although its keys
    // match.
    delete fGrainField;
    fGrainField = nullptr;
    fFieldRadius = a;
    fFieldAmount = d;
    fFieldSize = size;
    fFieldUniformity = v;
    const Layout layout = layoutFor(a, n);
    if (layout.side == 0)
        return;
    auto* field = new FloatImage(layout.side, layout.side, 1);
    if (!field->buffer) {
        delete field;
        return;
    }
    field->clear();

    // Seventeen stamps of two soft dots each, the dots drawn off the centre.
    const int m = (layout.stampSize - 1) / 2;
    const int stampSize = layout.stampSize;
    const std::size_t cells = static_cast<std::size_t>(stampSize) * stampSize;
    std::vector<float> stamps(cells * kStampCount, 0.0f);
    const float o = a + 0.5f;
    const float t0 = static_cast<float>(static_cast<double>(o) * 0.7);
    for (int i = 0; i < kStampCount; ++i) {
        float* stamp = stamps.data() + cells * i;
        // The dots shrink from 0.7 of the outer radius o at i = 0 to 0.49 of it at i = 16. For
        // radius 2.5, o is 3 and t runs from 2.1 down to 1.47.
        const float t = i == 0 ? t0 : static_cast<float>(t0 - (i * 0.0625) * (static_cast<double>(t0) * 0.3));
        const float inverse = 1.0f / t;
        for (int dot = 0; dot < 2; ++dot) {
            float ox = 0.0f;
            float oy = 0.0f;
            if (t < o) {
                // The room left between the dot's radius and o bounds its shift along each axis,
                // so smaller dots wander further from the centre.
                const double reach = static_cast<double>(o) - t;
                const int r1 = nextRandom();
                const int r2 = nextRandom();
                ox = static_cast<float>((r1 % 10000) * 0.0002 * reach - reach);
                oy = static_cast<float>((r2 % 10000) * 0.0002 * reach - reach);
            }
            for (int y = 0; y < stampSize; ++y)
                for (int x = 0; x < stampSize; ++x) {
                    const float dx = static_cast<float>(x - m) + ox;
                    const float dy = static_cast<float>(y - m) + oy;
                    const float q = std::sqrt(dx * dx + dy * dy);
                    const float e = std::max((t - q) * inverse, 0.0f);
                    stamp[static_cast<std::size_t>(y) * stampSize + x] += dotShape(e) * d;
                }
        }
        // Where the two dots overlap their sum can exceed d, so it is capped to keep each stamp at
        // the strength of one dot.
        for (std::size_t j = 0; j < cells; ++j)
            stamp[j] = clampFloat(stamp[j], 0.0f, d);
    }

    // Uniformity 100 spreads the dots' intensities evenly; less makes most of them faint.
    Curve intensity;
    // The third point bends the curve. At Uniformity 100 it lies on the diagonal at 0.5625; at
    // Uniformity 50 it moves to (0.78125, 0.34375), so a draw of about 0.78 yields an intensity of
    // only about 0.34.
    intensity.points.clear();
    intensity.points.append(CurvePoint{0.0f, 0.0f});
    intensity.points.append(CurvePoint{0.125f, 0.125f});
    intensity.points.append(CurvePoint{0.5625f + 0.4375f * v, 0.5625f - 0.4375f * v});
    intensity.points.append(CurvePoint{1.0f, 1.0f});
    intensity.smooth();

    // Sweep 0 darkens, sweep 1 lightens; positions are offset by the side so that they
    // stay positive before the wrap. The draws are taken here, in order, a chunk of cell
    // rows at a time; the chunk is then laid by bands of field columns in parallel, each
    // band laying the cells that reach it in their order, so every field sample gets its
    // additions in the order of one serial sweep.
    const int side = layout.side;
    const int perSide = layout.cells;
    const float step = layout.step;
    const float jitter = static_cast<float>(std::max(static_cast<double>(a), 1.5));
    // At most one band per column, so no band is empty. The number of bands decides only who
    // writes a column and not what is written there, so the field does not depend on the number of
    // threads.
    const int bands = std::min(side, 4 * hardwareThreads());
    std::vector<std::vector<int>> bandCells(static_cast<std::size_t>(bands));
    for (int band = 0; band < bands; ++band) {
        const double first = static_cast<double>(band) * side / bands;
        const double end = static_cast<double>(band + 1) * side / bands;
        for (int h = 0; h < perSide; ++h) {
            // Every column the cell can reach before the wrap, with a pixel to spare.
            const double lo = static_cast<double>(h) * step + side - jitter - 1.0;
            const double hi = static_cast<double>(h) * step + side + jitter + stampSize + 1.0;
            bool reaches = false;
            // Cell positions are offset by the side and wrap, so the band is tried at each
            // multiple of the side up to the cell's far end. Listing a cell too many only costs
            // time, because layBand checks the real columns; missing one would leave a gap in the
            // grain.
            for (double shift = 0.0; !reaches && first + shift <= hi; shift += side)
                reaches = lo < end + shift;
            if (reaches)
                bandCells[band].push_back(h);
        }
    }

    // What one cell drew from the generator, kept so that the parallel bands need no draws of
    // their own.
    struct CellDraw
    {
        float jy;
        float jx;
        float level;
        int stamp;
    };
    // Bounds the memory for draws: with 800 cells a side, 102400 are held at once instead of
    // 640000.
    constexpr int kChunkRows = 128;
    std::vector<CellDraw> chunk(static_cast<std::size_t>(std::min(kChunkRows, perSide)) * perSide);
    for (int sweep = 0; sweep < 2; ++sweep) {
        const float sign = sweep == 0 ? -1.0f : 1.0f;
        for (int g0 = 0; g0 < perSide; g0 += kChunkRows) {
            const int g1 = std::min(perSide, g0 + kChunkRows);
            for (CellDraw* cell = chunk.data(); cell != chunk.data() + static_cast<std::size_t>(g1 - g0) * perSide;
                 ++cell) {
                // Each cell takes four draws in the order row shift, column shift, stamp, level.
                // Changing the order or the count would change the grain that follows from a given
                // generator state.
                cell->jy = jitterDraw(jitter);
                cell->jx = jitterDraw(jitter);
                cell->stamp = nextRandom() % kStampCount;
                cell->level = intensity.lookup(static_cast<float>(nextRandom() % 1000) * 0.001f);
            }
            // Lays the chunk's cells on the columns of one band, in their order.
            const auto layBand = [&](int band, std::vector<int>& columns) {
                // Neighbouring bands share this division, so each column falls in exactly one
                // band: with side 395 and 32 bands, band 0 holds columns 0 to 11 and band 1 starts
                // at 12.
                const int first = band * side / bands;
                const int end = (band + 1) * side / bands;
                for (int g = g0; g < g1; ++g)
                    for (int h : bandCells[band]) {
                        const CellDraw& cell = chunk[static_cast<std::size_t>(g - g0) * perSide + h];
                        const float columnAt = static_cast<float>(h) * step + static_cast<float>(side) + cell.jx;
                        bool any = false;
                        for (int w = 0; w < stampSize; ++w) {
                            const int column = wrapIndex(saturateToInt(columnAt + static_cast<float>(w)), side);
                            const bool inBand = column >= first && column < end;
                            // A stamp that straddles a band's edge or wraps round the field is
                            // written in part by each band it touches; -1 marks the columns that
                            // belong to another.
                            columns[w] = inBand ? column : -1;
                            any = any || inBand;
                        }
                        if (!any)
                            continue;
                        const float rowAt = static_cast<float>(g) * step + static_cast<float>(side) + cell.jy;
                        const float* stamp = stamps.data() + cells * cell.stamp;
                        for (int l = 0; l < stampSize; ++l) {
                            // Bands can write to the same field row at once, but not to the same
                            // sample, because their columns do not overlap.
                            float* row = field->row(wrapIndex(saturateToInt(rowAt + static_cast<float>(l)), side));
                            const float* weights = stamp + static_cast<std::size_t>(l) * stampSize;
                            for (int w = 0; w < stampSize; ++w)
                                if (columns[w] >= 0)
                                    row[columns[w]] += sign * (cell.level * weights[w]);
                        }
                    }
            };
            parallelForBlocks(0, bands, [&](int firstBand, int endBand) {
                // Scratch space for each block, since concurrent bands would overwrite each
                // other's columns in a shared one.
                std::vector<int> columns(static_cast<std::size_t>(stampSize));
                for (int band = firstBand; band < endBand; ++band)
                    layBand(band, columns);
            });
        }
    }
    // Overlapping dots can add up beyond the strength of one, so the total is limited as well.
    clampSamples(field->buffer, field->sampleCount(), -d, d);
    // The field is published only once it is complete; until here fGrainField stays null.
    fGrainField = field;
}

namespace {

template <typename Image>
void applyGrain(ImageModGrainFast& grain, Image& image, const FilterRenderContext* ctx)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    if (!image.buffer || image.width <= 0 || image.height <= 0)
        return;
    const ImageModGrainFast::Setup setup = grain.setupFor(image.width, image.height, image.scale, ctx);
    const int pass = ctx ? ctx->pass : -1;
    if (pass == 0 || pass == -1)
        grain.buildGrainField(setup.radius, setup.amountFactor, setup.requestedSide);
    if ((pass != 1 && pass != -1) || !grain.fGrainField)
        return;

    const ImageModSelector* mask = contextMask(ctx);
    const RenderRegion* region = contextRegion(ctx);
    Image before;
    // The copy is taken before anything is changed, so if it fails the picture is left as it was.
    if (mask && !before.assign(image))
        return;

    const Curve& curve = grain.version >= 3 ? grainLuminanceCurveV3() : grainLuminanceCurve();
    const FloatImage& field = *grain.fGrainField;
    const int side = field.width;
    const int64_t ox = region ? region->offsetX : 0;
    const int64_t oy = region ? region->offsetY : 0;
    // Counting from the full picture's origin lets adjoining parts of a render continue the same
    // tiling. With offset 1000, side 395 and frame 0, the first column is 210.
    const int firstColumn = wrapIndex(ox + setup.frameOffsetX, side);
    const int channels = image.channels;
    const int colorChannels = image.colorChannels;
    parallelFor(0, image.height, [&](int y) {
        const float* grainRow = field.row(wrapIndex(y + setup.frameOffsetY + oy, field.height));
        Sample* p = image.row(y);
        int fx = firstColumn;
        for (int x = 0; x < image.width; ++x, p += channels) {
            const float t = grainRow[fx];
            if (++fx == side)
                fx = 0;
            // The same amount goes to every colour channel, so the grain itself has no hue. A
            // field value of 0.0625 with a curve value of 1 adds about 16 levels.
            const float added = t * 255.0f * curve.lookup(pixelLuminance(p, channels) * 0.003921569f);
            for (int k = 0; k < colorChannels; ++k) {
                if constexpr (std::is_same_v<Sample, float>)
                    p[k] += added;
                else
                    p[k] = saturateToByte(static_cast<double>(p[k]) + added);
            }
        }
        if constexpr (std::is_same_v<Sample, float>)
            clampSamples(image.row(y), image.rowLength(), 0.0f, 255.0f);
    });

    // The blur covers picture and grain together. It has to come before the mask blend, which
    // would otherwise have its restored areas softened too.
    if (setup.softeningRadius > 0.0f) {
        if constexpr (std::is_same_v<Sample, float>)
            blurImageFloat(image, BlurBox, setup.softeningRadius, 1.0f);
        else
            blurImageByte(image, BlurBox, setup.softeningRadius, 1.0f);
    }
    if (mask) {
        if constexpr (std::is_same_v<Sample, float>)
            maskBlendFloat(*mask, before, image, region);
        else
            maskBlendByte(*mask, before, image, region);
    }
}

} // namespace

void ImageModGrainFast::applyGrainFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    applyGrain(*this, image, ctx);
}

void ImageModGrainFast::applyGrainByte(ByteImage& image, const FilterRenderContext* ctx)
{
    applyGrain(*this, image, ctx);
}

void ImageModGrainFast::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // The legacy engine is built for this one call from the current settings and keeps nothing
    // afterwards.
    if (version == 1) {
        ImageModGrainLegacy legacy(floatAt(0), floatAt(1), floatAt(2));
        legacy.processFloat(image, ctx);
        return;
    }
    applyGrainFloat(image, ctx);
}

void ImageModGrainFast::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    if (version == 1) {
        ImageModGrainLegacy legacy(floatAt(0), floatAt(1), floatAt(2));
        legacy.processByte(image, ctx);
        return;
    }
    applyGrainByte(image, ctx);
}
