#include "filters/engine/imagemodselectorpointerarray.h"

ImageModSelectorPointerArray::ImageModSelectorPointerArray(const GrowArray<ImageModSelector*>& selectors)
    : ImageModSelector(GrowString("Selector Pointer Array"), GrowString(""))
    , selectors(selectors)
{ }

ImageMod* ImageModSelectorPointerArray::clone() const
{
    return new ImageModSelectorPointerArray(selectors);
}

// Members are asked without a region: the geometry they need comes from prepareMask.
float ImageModSelectorPointerArray::maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion*) const
{
    float w = 1.0f;
    for (const ImageModSelector* s : selectors)
        w *= s->maskWeightByte(image, x, y, nullptr);
    return w;
}

float ImageModSelectorPointerArray::maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion*) const
{
    float w = 1.0f;
    for (const ImageModSelector* s : selectors)
        w *= s->maskWeightFloat(image, x, y, nullptr);
    return w;
}

StepMask::StepMask(const GrowArray<ImageModSelector*>& selectors)
{
    if (selectors.count == 1)
        mask_ = selectors[0];
    else if (selectors.count > 1)
        mask_ = combination_ = new ImageModSelectorPointerArray(selectors);
}

StepMask::~StepMask()
{
    delete combination_;
}
