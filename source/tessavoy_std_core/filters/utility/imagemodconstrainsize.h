#pragma once

// ImageModConstrainSize ("Maximum Size"): the output fills the box of "Width" x
// "Height" (0: the input's own side), or of "Maximum Side", keeping the input's aspect.
// An input smaller than the box is enlarged to it.

#include "filters/utility/imagemodsize2.h"

#include <mutex>

class ImageModConstrainSize : public ImageModSize2
{
public:
    explicit ImageModConstrainSize(int version);

    ImageMod* clone() const override { return new ImageModConstrainSize(version); }
    void setVersion(int v) override;
    void variableChanged(int index) override;
    float outputHeight(float width, float height) const override;
    float outputWidth(float width, float height) const override;
    bool fixesAspect() const override { return false; }
    bool aspectFollowsOrientation() const override { return true; }

private:
    // The result of the last computation, written and read under the mutex.
    mutable float outWidth = 1200.0f;
    mutable float outHeight = 1200.0f;
    mutable std::mutex mutex;

    void compute(float width, float height, float& resultWidth, float& resultHeight) const;
};
