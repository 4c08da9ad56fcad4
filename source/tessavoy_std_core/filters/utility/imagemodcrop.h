#pragma once

// ImageModCrop ("Crop"): the crop margins (fractions of the source cut away at each
// edge) and the straightening angle of the geometry stage. It changes no pixels; the
// aspect choice is that of an embedded aspect-ratio filter, whose two variables the
// crop lists as borrowed (the member frees them).

#include "filters/utility/imagemodaspectratio.h"

class ImageModCrop : public ImageMod
{
public:
    ImageModAspectRatio aspect;
    ImageModVariable* customAspectVariable = nullptr; // borrowed from aspect
    ImageModVariable* aspectVariable = nullptr;       // borrowed from aspect
    ImageModVariable* straightenVariable = nullptr;

    ImageModCrop();

    // The crop fractions left, right, top, bottom for a source of width x height: the
    // stored margins with the chosen aspect imposed by trimming both sides of one axis.
    // Margins that would leave nothing are scaled down to keep one source pixel per axis.
    void cropMarginsForSize(int width, int height, float margins[4]) const;
    float straightenAngle() const; // degrees; 0 when the setting is no number

    // Copies every setting as the base copy does; the crop tool uses it.
    virtual void copySettingsDirect(const ImageMod& source);

    int stage() const override { return kStageCrop; }
    ImageMod* clone() const override { return new ImageModCrop(); }
    bool supportsHoverPreview() const override { return false; }
};
