#pragma once

// Helga Camera: a toy camera: contrast, a lifted luminance curve, a colour-matrix swap of
// the primaries, a strong vignette, a master curve, a touch of Colorcross and a final
// contrast. Version 2 (the current one) first blurs the edges with a circular blur and
// reads pixels around what it renders.

#include "filters/looks/imagemodstyle.h"

class ImageModHelga : public ImageModStyle
{
public:
    explicit ImageModHelga(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
