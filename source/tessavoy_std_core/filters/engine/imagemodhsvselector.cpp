/*
 * Turns three editable curves into a weight for one colour. The constructor stores them as the
 * first three settings; before a render, either prepare method fetches pointers to those curves,
 * and colorWeight then reads through these pointers for pixel after pixel. Preparation has to come
 * first, and again once a setting's curve is replaced, because a missing pointer makes the weight
 * 0.
 */
#include "filters/engine/imagemodhsvselector.h"

#include "utilities/colormath.h"
#include "utilities/curve.h"

namespace {

enum Setting { kHueRegion, kSaturationRange, kValueRegion };

constexpr int kValueCurveStyle = 9;
constexpr int kSaturationCurveStyle = 10;
constexpr int kHueCurveStyle = 11;

ImageModVariable curveVariable(const char* name, const Curve& curve, int style)
{
    ImageModVariable v(name);
    ImageModVariableDataCurve* data = v.ensureCurve();
    data->curve.cyclic = curve.cyclic; // keep the table as it was built
    v.setCurve(curve);
    data->hasReferenceLine = true;
    v.controlStyle = style;
    return v;
}

} // namespace

ImageModHSVSelector::ImageModHSVSelector(const Curve& hue, const Curve& saturation, const Curve& value)
    : ImageModColorRangeSelector(GrowString("HSV Mask"), GrowString("HSV Mask"))
{
    Curve cyclicHue = hue;
    if (!cyclicHue.cyclic) {
        cyclicHue.cyclic = true;
        cyclicHue.smooth();
    }
    // The three curves are added in the order of Setting, whose values serve as their indices in
    // prepareCurves.
    addVariable(curveVariable("Hue Region", cyclicHue, kHueCurveStyle));
    addVariable(curveVariable("Saturation Range", saturation, kSaturationCurveStyle));
    addVariable(curveVariable("Value Region", value, kValueCurveStyle));
    addPreviewColorVariable();
    setDescription(GrowString("Place to the left of a tile (or nested group of tiles) to make that tile only affect "
                              "specified hue, saturation, and value ranges."));
}

ImageMod* ImageModHSVSelector::clone() const
{
    return new ImageModHSVSelector(Curve(GrowString(kDefaultHueCurve)), Curve(GrowString(kDefaultRangeCurve)),
                                   Curve(GrowString(kDefaultRangeCurve)));
}

void ImageModHSVSelector::prepareCurves()
{
    hueCurve = curveAt(kHueRegion);
    saturationCurve = curveAt(kSaturationRange);
    valueCurve = curveAt(kValueRegion);
}

void ImageModHSVSelector::prepareMask(const FloatImage&, const FilterRenderContext&)
{
    prepareCurves();
}

void ImageModHSVSelector::prepareMaskByte(const ByteImage&, const FilterRenderContext&)
{
    prepareCurves();
}

float ImageModHSVSelector::colorWeight(const float* rgb) const
{
    if (!hueCurve || !saturationCurve || !valueCurve)
        return 0.0f;
    float h, s, v;
    rgbToHsv(rgb, h, s, v);
    // Adding 360 keeps the sum from going below 0 for offsets up to 360. With an offset of 180,
    // hue 0 gives 180 and so x = 0.5, the middle of the curve.
    const float x = remainder360(h - hueCurve->hueOffset + 360.0f) * 0.0027777778f;
    return hueCurve->lookup(x) * saturationCurve->lookup(s) * valueCurve->lookup(v);
}
