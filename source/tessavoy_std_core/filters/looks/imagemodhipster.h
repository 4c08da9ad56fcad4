#pragma once

// Hipster Camera: exposure, a tone curve, a vignette, crossed channel curves, less
// saturation, grain and a warm colourise step. Kept for documents (the legacy list); one
// recipe for every version. Its grain is the same in every frame of a video.

#include "filters/looks/imagemodstyle.h"

class ImageModHipster : public ImageModStyle
{
public:
    ImageModHipster();

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
