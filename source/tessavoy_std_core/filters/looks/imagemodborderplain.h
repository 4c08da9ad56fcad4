#pragma once

// Plain border: a frame of one colour around the picture, as wide as a percentage of the
// picture's shorter side ("Thickness"), its inner corners optionally rounded
// ("Rounding", a percentage of half the opening's shorter side). The straight border is
// kept for documents; the panel offers the rounded one.

#include "filters/looks/imagemodborder.h"

class ImageModBorderPlain : public ImageModBorder
{
public:
    bool rounded; // the rounded border's names; its Rounding is shown in the panel

    // Variables: 0 "Thickness" (0 .. 100, percent), 1 "Rounding" (0 .. 100), 2 "Color".
    ImageModBorderPlain(bool rounded, const ColorRGBA& color);

    // The frame width in pixels for a picture of that size (its inner size) or for an
    // output of that size (outer: the frame of the picture inside it). At least 1 while
    // Thickness is above 0.
    int thickness(float width, float height, bool fromOuterSize) const;

    float outputAspect(float inputAspect) const override;
    void outputSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees, float& width,
                    float& height) const override;
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

protected:
    ImageInsets frameWidths(float width, float height, float visibleAspect) const override;

private:
    template <typename Image>
    void paint(Image& image, const FilterRenderContext* ctx);
};
