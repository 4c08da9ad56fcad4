#pragma once

// Skater Camera: grainy and vignetted: gamma, a strong vignette, per-channel curves,
// saturation and grain. Version 3 (the current one) blurs first, though it reports no
// margin; versions 2 and older differ only in their grain.

#include "filters/looks/imagemodstyle.h"

class ImageModSkater : public ImageModStyle
{
public:
    explicit ImageModSkater(int version);

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
