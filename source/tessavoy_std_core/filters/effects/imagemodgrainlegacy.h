#pragma once

// The first grain engine: soft dots stamped on a jittered grid anchored to the full
// picture, each coloured from the pixel under its centre and made lighter or darker by
// a random strength weighted by luminance. It is in no catalogue list; the Grain filter
// runs it for documents of its version 1.
//
// One serial walk on the calling thread: the dots overlap and their draws form one
// sequence from the thread's generator, which the filter never seeds. Cells near the
// edges of the rendered part draw from the grain noise table instead, keyed by position,
// settings and frame, so that neighbouring parts of one picture agree where they meet.
// Masks and passes are ignored.

#include "filters/engine/imagemod.h"

class ImageModGrainLegacy : public ImageMod
{
public:
    ImageModGrainLegacy(float amount, float scale, float uniformity);

    ImageMod* clone() const override;
    // ceil(2r) + 1 for the dot radius r, at most the long side.
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    // The dot radius in pixels of the image in hand, at least 0.5; unfloored (when
    // asked) receives the value before that floor.
    float grainRadius(int fullWidth, int fullHeight, float scale, float* unfloored = nullptr) const;
};
