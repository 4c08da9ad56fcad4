#pragma once

// Poolside Camera: hazy summer: gamma, less saturation and per-channel curves whose red
// and green shadows lift with Variation. Every version but 2 (the current one) adds a
// vignette before the curves.

#include "filters/looks/imagemodstyle.h"

class ImageModPoolside : public ImageModStyle
{
public:
    explicit ImageModPoolside(int version);

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
