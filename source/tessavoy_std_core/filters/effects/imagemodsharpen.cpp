#include "filters/effects/imagemodsharpen.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

// The kernel's half size at pixel scale p: 1 at full resolution and below it, more
// only for enlarged renders; never more than the picture's long side.
int halfSize(float p, int longSide)
{
    return std::min(saturateToInt(std::ceil(0.5f / p)), std::max(longSide, 1));
}

// Rows per block: the parallel helper's length, never fewer rows than the kernel
// reaches, so a block only ever reads original rows of itself and of its two neighbours.
int blockRows(int height, int reach)
{
    return std::max(reach, parallelBlockLength(height));
}

// The kernel's cells are all k but the centre, which is -(n^2 - 1) k. The high-pass
// response is worked out as |k| x (n^2 x centre - sum of the n x n cells): the same
// sum, in an order that gives exactly 0 on flat whole-number samples at every scale.
template <typename Image>
void sharpen(Image& image, float strength, float cell, int u, const ImageModSelector* mask,
             const RenderRegion* region)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = image.width;
    const int height = image.height;
    const int channels = image.channels;
    const std::size_t rowLength = image.rowLength();
    const int n = 2 * u + 1;
    const float cells = static_cast<float>(n) * static_cast<float>(n);
    const int rowsPerBlock = blockRows(height, u);
    const int blocks = (height + rowsPerBlock - 1) / rowsPerBlock;

    // Before any row changes: the first and last u rows of every block, which its
    // neighbours read.
    const std::size_t haloRows = static_cast<std::size_t>(std::min(u, height));
    std::vector<Sample> halo(blocks > 1 ? static_cast<std::size_t>(blocks) * 2 * haloRows * rowLength : 0);
    const auto headOf = [&](int b) { return halo.data() + static_cast<std::size_t>(2 * b) * haloRows * rowLength; };
    const auto tailOf = [&](int b) { return headOf(b) + haloRows * rowLength; };
    if (blocks > 1) {
        parallelFor(0, blocks, [&](int b) {
            const int first = b * rowsPerBlock;
            const int end = std::min(height, first + rowsPerBlock);
            const int kept = std::min(u, end - first);
            for (int j = 0; j < kept; ++j) {
                std::copy_n(image.row(first + j), rowLength, headOf(b) + j * rowLength);
                std::copy_n(image.row(end - kept + j), rowLength, tailOf(b) + j * rowLength);
            }
        });
    }

    parallelFor(0, blocks, [&](int b) {
        const int first = b * rowsPerBlock;
        const int end = std::min(height, first + rowsPerBlock);
        // Rows of this block already sharpened, as they were: row r in slot (r - first) mod u.
        std::vector<Sample> ring(static_cast<std::size_t>(u) * rowLength);
        std::vector<float> columnSums((static_cast<std::size_t>(width) + 2 * u) * channels);
        std::vector<float> boxSums(rowLength);
        std::vector<Sample> out(rowLength);
        std::vector<float> weights(mask ? static_cast<std::size_t>(width) : 0);
        const auto original = [&](int y, int r) -> const Sample* {
            r = std::clamp(r, 0, height - 1);
            if (r < first)
                return tailOf(b - 1) + static_cast<std::size_t>(r - (first - u)) * rowLength;
            if (r < y)
                return ring.data() + static_cast<std::size_t>((r - first) % u) * rowLength;
            if (r < end)
                return image.row(r);
            return headOf(b + 1) + static_cast<std::size_t>(r - end) * rowLength;
        };
        for (int y = first; y < end; ++y) {
            // Sums down the n rows for every sample, padded with the edge pixels, then
            // across n pixels: the sum of the n x n cells around each sample.
            float* sums = columnSums.data() + static_cast<std::size_t>(u) * channels;
            const Sample* top = original(y, y - u);
            for (std::size_t i = 0; i < rowLength; ++i)
                sums[i] = static_cast<float>(top[i]);
            for (int j = 1; j < n; ++j) {
                const Sample* r = original(y, y - u + j);
                for (std::size_t i = 0; i < rowLength; ++i)
                    sums[i] += static_cast<float>(r[i]);
            }
            for (int x = 1; x <= u; ++x)
                for (int c = 0; c < channels; ++c) {
                    sums[-x * channels + c] = sums[c];
                    sums[(width - 1 + x) * channels + c] = sums[(width - 1) * channels + c];
                }
            float* box = boxSums.data();
            const float* padded = columnSums.data();
            for (std::size_t i = 0; i < rowLength; ++i)
                box[i] = padded[i];
            for (int k = 1; k < n; ++k) {
                const float* shifted = padded + static_cast<std::size_t>(k) * channels;
                for (std::size_t i = 0; i < rowLength; ++i)
                    box[i] += shifted[i];
            }
            const Sample* centre = image.row(y);
            if (mask) {
                mask->maskWeights(image, y, region, weights.data());
                for (int x = 0; x < width; ++x) {
                    const float g = strength * weights[x];
                    for (int c = 0; c < channels; ++c) {
                        const std::size_t i = static_cast<std::size_t>(x) * channels + c;
                        const float v = static_cast<float>(centre[i]);
                        out[i] = static_cast<Sample>(clampFloat(v + g * (cell * (cells * v - box[i])), 0.0f, 255.0f));
                    }
                }
            } else {
                for (std::size_t i = 0; i < rowLength; ++i) {
                    const float v = static_cast<float>(centre[i]);
                    out[i] = static_cast<Sample>(clampFloat(v + strength * (cell * (cells * v - box[i])), 0.0f, 255.0f));
                }
            }
            Sample* row = image.row(y);
            std::copy_n(row, rowLength, ring.data() + static_cast<std::size_t>((y - first) % u) * rowLength);
            std::copy_n(out.data(), rowLength, row);
        }
    });
}

} // namespace

ImageModSharpen::ImageModSharpen() : ImageMod(GrowString("Sharpen"), GrowString(""))
{
    version = 2;
    ImageModVariable* a = addVariable(ImageModVariable(GrowString("Amount")).setFloat(50, 0, 100, true, true));
    setDescription(GrowString("Sharpen the image using the specified amount."));
    addFloatAnimatorFrames(a, GrowString("0 100 0"), framesInSeconds(3.0));
}

ImageMod* ImageModSharpen::clone() const
{
    return new ImageModSharpen();
}

int ImageModSharpen::pixelMargin(int fullWidth, int fullHeight, float scale) const
{
    return halfSize(usablePixelScale(scale), std::max(fullWidth, fullHeight));
}

namespace {

template <typename Image>
void processSharpen(const ImageModSharpen& filter, Image& image, const FilterRenderContext* ctx)
{
    float strength = filter.floatAt(0) * 0.01f;
    if (filter.version > 1)
        strength = std::pow(strength, 1.5f);
    if (strength == 0.0f || !image.buffer || image.width <= 0 || image.height <= 0)
        return;
    const RenderRegion* region = contextRegion(ctx);
    const float p = renderPixelScale(image, region);
    int longSide = std::max(image.width, image.height);
    if (region)
        longSide = std::max({longSide, region->fullWidth, region->fullHeight});
    const float cell = filter.version > 1 ? 1.0f / p : 1.0f;
    sharpen(image, strength, cell, halfSize(p, longSide), contextMask(ctx), region);
}

} // namespace

void ImageModSharpen::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    processSharpen(*this, image, ctx);
}

void ImageModSharpen::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    processSharpen(*this, image, ctx);
}
