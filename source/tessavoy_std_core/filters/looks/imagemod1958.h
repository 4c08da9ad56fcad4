#pragma once

// 1958 Camera: a warm, faded look with a magenta cast: a lifted luminance curve, a
// magenta colourise step, luminance contrast and less saturation; version 2 (the
// current one) ends with a soft blur, and reads pixels around what it renders.

#include "filters/looks/imagemodstyle.h"

class ImageMod1958 : public ImageModStyle
{
public:
    explicit ImageMod1958(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
