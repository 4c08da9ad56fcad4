#pragma once

// Plastic Camera: the cheapest colour camera: uneven tinted discoloration, exposure, a
// vignette, crossed channel curves, split toning, contrast and coarse grain. Kept for
// documents (the legacy list); one recipe for every version.

#include "filters/looks/imagemodstyle.h"

class ImageModPlastic : public ImageModStyle
{
public:
    ImageModPlastic();

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
