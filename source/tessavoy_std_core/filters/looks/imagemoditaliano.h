#pragma once

// Italiano Camera: warm and soft: grain, luminance contrast, desaturation, a vignette and
// per-channel curves. Version 2 (the current one) starts with a blur and reads pixels
// around what it renders; other versions have no blur and the older grain.

#include "filters/looks/imagemodstyle.h"

class ImageModItaliano : public ImageModStyle
{
public:
    explicit ImageModItaliano(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
