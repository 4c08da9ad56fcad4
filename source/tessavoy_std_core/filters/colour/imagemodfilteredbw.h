#pragma once

// Filtered B+W: black and white as if photographed through a coloured glass filter;
// pixels near the filter's hue come out light, those of the opposite hue dark. Each
// render pulls the colours toward grey by "Amount" (at 100 not at all) with a
// saturation filter, then mixes the channels to grey weighted by the filter's colour,
// both under the caller's context. Pictures of fewer than three channels stay.

#include "filters/engine/imagemod.h"

class ImageModFilteredBW : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 100), 1 "Hue" (0 .. 360 degrees, labelled "Filter Hue").
    ImageModFilteredBW();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    // Two lines on the tile: "Filtered", then " B+W".
    GrowString title() const override;
};
