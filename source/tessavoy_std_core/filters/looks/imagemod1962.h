#pragma once

// 1962 Camera: hard, grainy black and white. Version 4 (the current one) runs Colorcross,
// desaturates, blurs, adds grain and contrast, and reads pixels around what it renders;
// versions 2 and 3 grey through Mono and differ only in their grain; every other version
// runs the oldest recipe with a luminance curve.

#include "filters/looks/imagemodstyle.h"

class ImageMod1962 : public ImageModStyle
{
public:
    explicit ImageMod1962(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
