/*
 * Applies a 3 × 3 colour matrix to each pixel of an image, row by row. Both public functions enter
 * one template, which gets every row as floats together with its mask weights. The row then goes
 * to a loop compiled for its pixel stride and for having a mask or not, so these choices are made
 * once per row and not per pixel.
 */
#include "filters/colour/channelmatrix.h"

#include "filters/colour/colourfilters.h"

namespace {

// One row of pixels `stride` floats apart. The weights are copied into locals and the
// stride is a constant where it can be, so that the loop vectorises.
template <int Stride, bool Masked>
void mixRow(float* p, int width, int stride, const ChannelMatrix& m, const float* weights)
{
    // Stride 0 stands for a stride known only at run time and keeps the argument.
    if constexpr (Stride > 0)
        stride = Stride;
    const float r0 = m.weights[0][0], g0 = m.weights[0][1], b0 = m.weights[0][2];
    const float r1 = m.weights[1][0], g1 = m.weights[1][1], b1 = m.weights[1][2];
    const float r2 = m.weights[2][0], g2 = m.weights[2][1], b2 = m.weights[2][2];
    for (int x = 0; x < width; ++x, p += stride) {
        // All three inputs are read before anything is written, since every output needs the old
        // values.
        const float r = p[0], g = p[1], b = p[2];
        // Clamping comes before the mask. With r 250 and a red share of 1.2 alone, 300 becomes
        // 255, and a weight of 0.5 then gives 252.5.
        float out[3] = {clampFloat(r0 * r + g0 * g + b0 * b, 0.0f, 255.0f),
                        clampFloat(r1 * r + g1 * g + b1 * b, 0.0f, 255.0f),
                        clampFloat(r2 * r + g2 * g + b2 * b, 0.0f, 255.0f)};
        if constexpr (Masked) {
            const float w = weights[x];
            out[0] = (out[0] - r) * w + r;
            out[1] = (out[1] - g) * w + g;
            out[2] = (out[2] - b) * w + b;
        }
        // Samples after the third are never written, which keeps alpha as it was.
        p[0] = out[0];
        p[1] = out[1];
        p[2] = out[2];
    }
}

template <int Stride>
void mixRow(float* p, int width, int stride, const ChannelMatrix& m, const float* weights)
{
    // Null weights mean that there is no mask and the mix applies in full.
    if (weights)
        mixRow<Stride, true>(p, width, stride, m, weights);
    else
        mixRow<Stride, false>(p, width, stride, m, weights);
}

void mixRow(float* p, int width, int channels, const ChannelMatrix& m, const float* weights)
{
    if (channels == 3)
        mixRow<3>(p, width, channels, m, weights);
    else if (channels == 4)
        mixRow<4>(p, width, channels, m, weights);
    else
        mixRow<0>(p, width, channels, m, weights);
}

template <typename Image>
void mixChannels(Image& image, const FilterRenderContext* ctx, const ChannelMatrix& matrix)
{
    // The row loop reads three samples per pixel, so narrower pixels would make it run into their
    // neighbours.
    if (!image.buffer || image.channels < 3)
        return;
    // Rows may run at the same time; they share the matrix, which is only read.
    filterrows::forEachRowAsFloats(image, ctx, [&](float* row, const float* weights) {
        mixRow(row, image.width, image.channels, matrix, weights);
    });
}

} // namespace

void mixChannelsFloat(FloatImage& image, const FilterRenderContext* ctx, const ChannelMatrix& matrix)
{
    mixChannels(image, ctx, matrix);
}

void mixChannelsByte(ByteImage& image, const FilterRenderContext* ctx, const ChannelMatrix& matrix)
{
    mixChannels(image, ctx, matrix);
}
