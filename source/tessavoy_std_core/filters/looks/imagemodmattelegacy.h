#pragma once

// Matte Camera: a flat, low-gloss look. Version 4 (the current one): two soft curves
// and grain whose offset follows Variation. Every other version: luminance contrast, a
// curve with a lowered white point and grain of version 1, 3 or 4 (looks of version 1,
// 2 and 3; any other gives 1).

#include "filters/looks/imagemodstyle.h"

class ImageModMatteLegacy : public ImageModStyle
{
public:
    explicit ImageModMatteLegacy(int version);

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
