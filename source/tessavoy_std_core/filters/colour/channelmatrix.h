#pragma once

// The kernel of the channel mixers: each colour channel becomes a weighted sum of the
// three input channels, clamped to 0 .. 255 and mixed in by the mask's weight; rows in
// parallel; alpha stays. Pictures of fewer than three channels are left as they are.

#include "filters/engine/filterrendercontext.h"

class ByteImage;
class FloatImage;

// weights[out][in]: the share (1 = all) of input channel `in` in output channel `out`.
struct ChannelMatrix
{
    float weights[3][3];
};

void mixChannelsFloat(FloatImage& image, const FilterRenderContext* ctx, const ChannelMatrix& matrix);
void mixChannelsByte(ByteImage& image, const FilterRenderContext* ctx, const ChannelMatrix& matrix);
