#pragma once

// ImageModHSVSelector ("HSV Mask"): limits the next filter by three curves over the
// pixel's hue, saturation and value; the weight is their product. The hue curve wraps
// around and is read with its hue offset (kept by the document), so the default curve
// centred on 180 selects the hues around red.

#include "filters/engine/imagemodcolorrangeselector.h"

class Curve;

class ImageModHSVSelector : public ImageModColorRangeSelector<ImageModHSVSelector>
{
public:
    // The curves of the catalogue and of clone.
    static constexpr const char* kDefaultHueCurve = "0 0 .16667 0 .33333 1 .5 1 .66667 1 .83333 0 1 0";
    static constexpr const char* kDefaultRangeCurve = "0 0 .5 1 1 1";

    ImageModHSVSelector(const Curve& hue, const Curve& saturation, const Curve& value);

    ImageMod* clone() const override;
    void prepareMask(const FloatImage& image, const FilterRenderContext& ctx) override;
    void prepareMaskByte(const ByteImage& image, const FilterRenderContext& ctx) override;

private:
    friend class ImageModColorRangeSelector<ImageModHSVSelector>;
    float colorWeight(const float* rgb) const;
    void prepareCurves();

    // Prepared: the curves of the first three settings; any of them missing selects nothing.
    const Curve* hueCurve = nullptr;
    const Curve* saturationCurve = nullptr;
    const Curve* valueCurve = nullptr;
};
