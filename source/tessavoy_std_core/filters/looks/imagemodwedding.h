#pragma once

// Wedding Camera: a soft, bright look: exposure, saturation, a lifting curve and a
// light vignette. One recipe for every version.

#include "filters/looks/imagemodstyle.h"

class ImageModWedding : public ImageModStyle
{
public:
    ImageModWedding();

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
