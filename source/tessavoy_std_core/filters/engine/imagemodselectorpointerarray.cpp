/*
 * Multiplies the weights of several selectors into one mask, pixel by pixel or a row at a time,
 * and chooses the mask for a single render step. StepMask hands out null, a lone selector itself,
 * or a combination that it builds and later deletes. Both row calls of the combination go through
 * one template, which asks each member for its row and multiplies that into the caller's buffer.
 */
#include "filters/engine/imagemodselectorpointerarray.h"

#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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
    // Starting at 1 means an empty list leaves the filter in full effect. Members giving 0.5 and
    // 0.4 combine to 0.2.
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

namespace {

void memberWeights(const ImageModSelector& s, const ByteImage& image, int y, float* weights)
{
    s.maskWeightsByte(image, y, nullptr, weights);
}
void memberWeights(const ImageModSelector& s, const FloatImage& image, int y, float* weights)
{
    s.maskWeightsFloat(image, y, nullptr, weights);
}

// The product of the members' row weights, multiplied in the order and precision of the
// weight of one pixel.
template <typename Image>
void rowProduct(const GrowArray<ImageModSelector*>& selectors, const Image& image, int y, float* weights)
{
    // A negative width becomes 0 here, since converting it straight to std::size_t would wrap to a
    // huge count.
    const std::size_t width = image.width > 0 ? static_cast<std::size_t>(image.width) : 0;
    std::fill(weights, weights + width, 1.0f);
    if (selectors.count == 0)
        return;
    // The scratch row belongs to this call, so rows computed concurrently do not overwrite each
    // other's member weights.
    std::vector<float> member(width);
    for (const ImageModSelector* s : selectors) {
        memberWeights(*s, image, y, member.data());
        for (std::size_t x = 0; x < width; ++x)
            weights[x] *= member[x];
    }
}

} // namespace

void ImageModSelectorPointerArray::maskWeightsByte(const ByteImage& image, int y, const RenderRegion*,
                                                   float* weights) const
{
    rowProduct(selectors, image, y, weights);
}

void ImageModSelectorPointerArray::maskWeightsFloat(const FloatImage& image, int y, const RenderRegion*,
                                                    float* weights) const
{
    rowProduct(selectors, image, y, weights);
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
    // Null for zero or one selector, where the delete does nothing; a lone selector in mask_ stays
    // with its owner.
    delete combination_;
}
