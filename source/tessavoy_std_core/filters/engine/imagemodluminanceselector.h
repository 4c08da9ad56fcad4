#pragma once

// ImageModLuminanceSelector ("Luminance Mask"): limits the next filter by one curve over
// the pixel's luminance. "Presets" is an action, not a state: choosing a tone range
// replaces the curve's points, and the list shows "Load Preset..." again.

#include "filters/engine/imagemodselector.h"

class Curve;

class ImageModLuminanceSelector : public ImageModSelector
{
public:
    static constexpr const char* kDefaultCurve = "0 0 1 1"; // the catalogue's and clone's

    explicit ImageModLuminanceSelector(const Curve& curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    // Index 1 ("Presets") applies the chosen preset to "Curve" and resets the list.
    void variableChanged(int index) override;
    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion* region) const override;
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion* region) const override;
    void maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const override;
    void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region, float* weights) const override;
};
