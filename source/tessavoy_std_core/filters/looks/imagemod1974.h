#pragma once

// 1974 Camera: faded, tinted film from an old family camera. Version 3 (the current one)
// blurs, lays luminance and colour curves, a touch of Colorcross and grain, and reads
// pixels around what it renders; version 2 tints through a colour filter; every other
// version runs the oldest recipe (grain, contrast, colour correction, curves).

#include "filters/looks/imagemodstyle.h"

class ImageMod1974 : public ImageModStyle
{
public:
    explicit ImageMod1974(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
