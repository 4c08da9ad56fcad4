#pragma once

// Mono Camera: black and white. Version 2 (the constructor's) is one pass turning each
// pixel into a grey of its channel-weighted luminance, the weights moving with Variation;
// mask and context are not used. Other versions (older documents) desaturate after a
// Colorcross step and end with luminance contrast.
//
// Other looks run it as a step: ImageModMono() applied to their image, so it runs at
// Amount 1, Variation 0, version 2 and greys the picture completely.

#include "filters/looks/imagemodstyle.h"

class ImageModMono : public ImageModStyle
{
public:
    ImageModMono();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
