#pragma once

// Greyscale Mixer ("Greyscale Channel Mixer" in documents): writes one weighted sum of
// the red, green and blue channels, in percent and not normalised, into all three,
// clamped and mixed in by the mask; rows in parallel. Filtered B+W runs one of its own
// on every render. Pictures of fewer than three channels stay.

#include "filters/engine/imagemod.h"

class ImageModChannelMixerGreyscale : public ImageMod
{
public:
    // Where "Red", "Green" and "Blue" (-200 .. 200 percent) stand among the variables.
    int weightPositions[3];

    ImageModChannelMixerGreyscale(float red, float green, float blue);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
