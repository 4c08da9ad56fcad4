#pragma once

// 1983 Camera: grainy colour with lifted shadows, per-channel curves and a red-and-green
// split tone. Versions 2 and 3 share a recipe, 3 (the current one) adding a blur that
// reads pixels around what it renders; every other version runs the older recipe with a
// vignette, a gamma step, fixed split-tone colours and the older grain.

#include "filters/looks/imagemodstyle.h"

class ImageMod1983 : public ImageModStyle
{
public:
    explicit ImageMod1983(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
