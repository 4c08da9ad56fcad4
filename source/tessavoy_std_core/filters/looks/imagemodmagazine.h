#pragma once

// Magazine Camera: rich tones and contrast: luminance contrast and a colour-balance curve;
// version 3 (the current one) runs them at 0.7 of Amount, version 2 at Amount; every other
// version runs the oldest four-step recipe.

#include "filters/looks/imagemodstyle.h"

class ImageModMagazine : public ImageModStyle
{
public:
    explicit ImageModMagazine(int version);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
