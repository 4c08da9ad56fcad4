#pragma once

// Autochrome Camera: an early colour process: darkening gamma, less luminance contrast,
// grain, contrast and saturation. Version 3 (the current one) adds a slight blur and moves
// the grain with Variation, and reads pixels around what it renders; every version but 2
// and 3 runs the oldest recipe with the weaker, older grain.

#include "filters/looks/imagemodstyle.h"

class ImageModAutochrome : public ImageModStyle
{
public:
    explicit ImageModAutochrome(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
