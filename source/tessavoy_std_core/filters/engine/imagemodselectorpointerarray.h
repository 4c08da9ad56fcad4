#pragma once

// ImageModSelectorPointerArray: several selectors combined into one mask by
// multiplying their weights, so a pixel is fully affected only where every member
// gives 1. It does not own its members.

#include "filters/engine/imagemodselector.h"

class ImageModSelectorPointerArray : public ImageModSelector
{
public:
    GrowArray<ImageModSelector*> selectors; // not owned, nearest to the filter first

    explicit ImageModSelectorPointerArray(const GrowArray<ImageModSelector*>& selectors);

    ImageMod* clone() const override; // over the same members
    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion* region) const override;
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion* region) const override;
    void maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const override;
    void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region, float* weights) const override;
};

// The mask of one step of a render: null for no selector, the selector itself for one,
// and for several a combination that lives as long as this object.
class StepMask
{
public:
    explicit StepMask(const GrowArray<ImageModSelector*>& selectors);
    ~StepMask();
    StepMask(const StepMask&) = delete;
    StepMask& operator=(const StepMask&) = delete;

    ImageModSelector* mask() const { return mask_; }

private:
    ImageModSelector* mask_ = nullptr;
    ImageModSelectorPointerArray* combination_ = nullptr; // owned
};
