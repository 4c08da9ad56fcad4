#pragma once

// Lolo Camera: colourful, vibrant snapshots: luminance contrast, saturation, a warm
// colourise step and contrast. One recipe for every version.

#include "filters/looks/imagemodstyle.h"

class ImageModLolo : public ImageModStyle
{
public:
    ImageModLolo();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
