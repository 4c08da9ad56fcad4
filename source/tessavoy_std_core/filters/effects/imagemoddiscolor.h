#pragma once

// Discolor: tints the picture unevenly toward one colour through a smooth two-octave
// noise field anchored to the visible picture (inside any frame), so a rendered part
// matches the whole and the frame number never matters. A colour component above 127.5
// lightens its channel, one below darkens it, in proportion to the distance from
// 127.5; "Scale" above 1 shrinks the blotches sharply, "Stretch" scales them vertically
// and "Offset" slides them sideways. Rows run in parallel; masks weigh the tint.
//
// The light leak and the film looks build it with their own arguments, in this order,
// and call its kernels directly.

#include "filters/engine/imagemod.h"

class ImageModDiscolor : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1), 1 "Offset" (0 .. 100, not clamped), 2 "Color"
    // (alpha unused), 3 "Scale" (0 .. 2), 4 "Stretch" (0 .. 2).
    ImageModDiscolor(float amount, float offset, const ColorRGBA& color, float scale, float stretch);

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
