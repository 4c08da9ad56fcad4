#pragma once

// Saloon Camera: old-timey warmth with a white vignette: gamma, a lightening vignette, a
// luminance curve, a warm dye and saturation. One recipe for every version; a legacy
// look, kept so that documents naming it load.

#include "filters/looks/imagemodstyle.h"

class ImageModSaloon : public ImageModStyle
{
public:
    ImageModSaloon();

    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
