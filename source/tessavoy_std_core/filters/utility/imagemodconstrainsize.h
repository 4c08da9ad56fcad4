#pragma once

// ImageModConstrainSize ("Maximum Size"): the output fills the box of "Width" x
// "Height" (0: the input's own side), or of "Maximum Side", keeping the input's aspect.
// An input smaller than the box is enlarged to it.

#include "filters/utility/imagemodsize2.h"


class ImageModConstrainSize : public ImageModSize2
{
public:
    explicit ImageModConstrainSize(int version);

    ImageMod* clone() const override { return new ImageModConstrainSize(version); }
    void setVersion(int v) override;
    void variableChanged(int index) override;
    bool fixesAspect() const override { return false; }
    bool aspectFollowsOrientation() const override { return true; }

private:
    void outputSize(float width, float height, float& resultWidth, float& resultHeight) const override;
};
