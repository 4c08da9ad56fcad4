#pragma once

// ImageModSize2: the base of the output-size filters (exact size, maximum size, aspect
// ratio). They change no pixels; the geometry stage asks them for the output size of
// the cropped picture. One instance may be asked by several threads at once.

#include "filters/engine/imagemod.h"

class ImageModSize2 : public ImageMod
{
public:
    ImageModSize2(GrowString name, GrowString title); // adds the output-size tag

    int stage() const override { return kStageOutput; }
    bool supportsHoverPreview() const override { return false; }

    // The output size for an input of width x height, through outputSize.
    virtual float outputHeight(float width, float height) const;
    virtual float outputWidth(float width, float height) const;
    // Whether the filter imposes a width/height ratio on the crop tool, and whether that
    // ratio may be turned over to match a portrait or landscape crop.
    virtual bool fixesAspect() const = 0;
    virtual bool aspectFollowsOrientation() const = 0;

protected:
    // Both sides at once, for the filters whose sides depend on each other; the base
    // keeps the input.
    virtual void outputSize(float width, float height, float& resultWidth, float& resultHeight) const;
};
