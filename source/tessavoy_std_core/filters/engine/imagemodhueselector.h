#pragma once

// ImageModHueSelector ("Hue Mask"): limits the next filter to pixels of the chosen hue
// bands. Each band rises from start to fullStart, holds full weight to fullEnd and falls
// to 0 at end; selected bands add, capped at 1. Greys, near-greys and dark pixels are
// damped toward 0 whatever their hue. The weight follows the image as it arrives at the
// masked filter.

#include "filters/engine/imagemodcolorrangeselector.h"

// One hue band in degrees; the red and orange bands start below 0 and also catch the
// hues just under 360.
struct HueRange
{
    float start = 0.0f; // weight begins to rise
    float fullStart = 10.0f; // full weight from here
    float fullEnd = 350.0f; // full weight up to here
    float end = 360.0f; // weight back to 0
};

class ImageModHueSelector : public ImageModColorRangeSelector<ImageModHueSelector>
{
public:
    static constexpr int kBandCount = 7;

    GrowArray<HueRange> ranges; // the seven bands, in the order of the "Hue" entries
    float wrapThreshold = 290.0f; // from this hue on, bands are also tried one turn down

    ImageModHueSelector();

    ImageMod* clone() const override;
    void prepareMask(const FloatImage& image, const FilterRenderContext& ctx) override;
    void prepareMaskByte(const ByteImage& image, const FilterRenderContext& ctx) override;

private:
    friend class ImageModColorRangeSelector<ImageModHueSelector>;
    // The weight of one colour (three samples on 0..255).
    float colorWeight(const float* rgb) const;
    void prepareSelection();
    GrowArray<int> selected; // prepared: the selected band indices, in selection order
};
