#pragma once

// Fill-out border: pads the picture with bars of one colour, left and right or above
// and below, so that the output takes the "Aspect Ratio" (width / height).

#include "filters/looks/imagemodborder.h"

class ImageModBorderFillout : public ImageModBorder
{
public:
    // Variables: 0 "Aspect Ratio" (0.001 .. 10), 1 "Color".
    explicit ImageModBorderFillout(const ColorRGBA& color);

    float outputAspect(float inputAspect) const override;
    void outputSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees, float& width,
                    float& height) const override;
    ImageMod* clone() const override;
    // Paints the bars the geometry stage left: the image's margins, or the region's copy.
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

protected:
    ImageInsets frameWidths(float width, float height, float visibleAspect) const override;

private:
    float aspectRatio() const;
    template <typename Image>
    void paint(Image& image, const FilterRenderContext* ctx);
};
