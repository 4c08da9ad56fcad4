#pragma once

// ImageModExactSize ("Exact Size"): the output gets exactly "Width" x "Height" pixels,
// whatever the input.

#include "filters/utility/imagemodsize2.h"

class ImageModExactSize : public ImageModSize2
{
public:
    ImageModExactSize();

    ImageMod* clone() const override { return new ImageModExactSize(); }
    float outputHeight(float width, float height) const override;
    float outputWidth(float width, float height) const override;
    bool fixesAspect() const override { return true; }
    bool aspectFollowsOrientation() const override { return false; }
};
