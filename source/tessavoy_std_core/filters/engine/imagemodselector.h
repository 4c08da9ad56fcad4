#pragma once

// ImageModSelector: the base of the mask filters. A selector does not change the
// image; after prepareMask it answers a weight per pixel (1: the filter after the run
// of selectors applies fully, 0: the pixel stays) for the one filter, or compound,
// that follows its run. The weight operations run concurrently on the parallel-loop
// workers and must only read what the variables and prepareMask left.

#include "filters/engine/imagemod.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <vector>

struct RenderRegion;

class ImageModSelector : public ImageMod
{
public:
    // The selector's "Preview Color" setting, one of its own variables; null for the
    // selectors that have none.
    ImageModVariable* previewColorVariable = nullptr;

    ImageModSelector(GrowString name, GrowString title);

    int kind() const override { return kKindSelector; }
    bool supportsHoverPreview() const override { return false; }
    // While the tile is selected: tints the image by the selector's own weights.
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    // An 8-bit image is never tinted.
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    virtual float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion* region) const;
    virtual float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion* region) const;
    // The weights of row y, image.width of them, into weights: what the weight above
    // answers for each pixel of the row, so kernels make one call per row, not per pixel.
    // The default asks the weight above pixel by pixel.
    virtual void maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const;
    virtual void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region, float* weights) const;
    // The two above by the image's type, for kernels written once for both.
    void maskWeights(const FloatImage& image, int y, const RenderRegion* region, float* weights) const
    {
        maskWeightsFloat(image, y, region, weights);
    }
    void maskWeights(const ByteImage& image, int y, const RenderRegion* region, float* weights) const
    {
        maskWeightsByte(image, y, region, weights);
    }
    // Called by the renderer at the selector's place in the stack, before any weight is
    // asked, with the image in its state there.
    virtual void prepareMask(const FloatImage& image, const FilterRenderContext& ctx);
    virtual void prepareMaskByte(const ByteImage& image, const FilterRenderContext& ctx);

protected:
    // Adds the "Preview Color" choice (Red, Green, Blue, None; Red selected) as the next
    // variable; concrete selectors call it after their other settings.
    void addPreviewColorVariable();
};

// The row loop of a masked kernel: body(y, weights) for every row of the image on the
// parallel helper, weights holding the mask's image.width weights of row y, asked a row
// at a time into scratch made once per block of rows.
template <typename Image, typename Body>
void parallelForMaskedRows(const ImageModSelector& mask, const Image& image, const RenderRegion* region,
                           const Body& body)
{
    parallelForBlocks(0, image.height, [&](int first, int end) {
        std::vector<float> weights(static_cast<std::size_t>(image.width));
        for (int y = first; y < end; ++y) {
            mask.maskWeights(image, y, region, weights.data());
            body(y, weights.data());
        }
    });
}
