#pragma once

// Silver Camera: nearly black and white with a faint tint. Version 2 (the current one)
// greys through Mono between contrast and a colourise curve, then brightens; every other
// version desaturates after a gamma step and ends with Colorcross.

#include "filters/looks/imagemodstyle.h"

class ImageModSilver : public ImageModStyle
{
public:
    explicit ImageModSilver(int version);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
