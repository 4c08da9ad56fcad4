/*
 * Derives an output size from a box and a longest-side limit, in both of which zero means no
 * limit. variableChanged keeps the two kinds apart by zeroing the other one when a positive value
 * is entered, and outputSize then combines whatever is left. Settings are found by position, so
 * the constructor must add them in the order that floatAt(0), floatAt(1) and kMaximumSide expect.
 */
#include "filters/utility/imagemodconstrainsize.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNumberBoxStyle = 3;
constexpr int kMaximumSide = 2;

ImageModVariable sizeVariable(const char* name, float value, const char* note)
{
    ImageModVariable v(name);
    v.setFloat(value, 0.0f, 0.0f, true, false).setLabel(GrowString(note));
    v.controlStyle = kNumberBoxStyle;
    return v;
}

} // namespace

ImageModConstrainSize::ImageModConstrainSize(int v)
    : ImageModSize2(GrowString("Output Size"), GrowString("Maximum Size"))
{
    setDescription(GrowString("Specify width and height constraints for the output image."));
    addVariable(sizeVariable("Width", 1200.0f, "Max Width"));
    addVariable(sizeVariable("Height", 1200.0f, "Max Height"));
    addVariable(sizeVariable("Maximum Side", 0.0f, "Longest Side"));
    ImageModVariable* quality = addVariable(ImageModVariable("Quality").setFloat(85.0f, 0.0f, 100.0f, true, true));
    quality->controlStyle = kNumberBoxStyle;
    quality->shownInPanel = false;
    // Comes after the addVariable calls because setVersion dereferences the setting at
    // kMaximumSide.
    setVersion(v);
}

void ImageModConstrainSize::setVersion(int v)
{
    version = v;
    // Only the display depends on the version: a hidden longest side above zero still counts in
    // outputSize.
    variableAt(kMaximumSide)->shownInPanel = v == 1;
}

void ImageModConstrainSize::variableChanged(int index)
{
    const ImageModVariable* changed = variableAt(index);
    // Zero, negative values and NaN stop here, so clearing one limit leaves the others untouched.
    if (!changed || !changed->floatData() || !(changed->floatValue() > 0.0f))
        return;
    if (index == kMaximumSide) {
        variableAt(0)->ensureFloat()->value = 0.0f;
        variableAt(1)->ensureFloat()->value = 0.0f;
    } else {
        variableAt(kMaximumSide)->ensureFloat()->value = 0.0f;
    }
}

void ImageModConstrainSize::outputSize(float w, float h, float& resultWidth, float& resultHeight) const
{
    const float boxWidth = floatAt(0);
    const float boxHeight = floatAt(1);
    const float side = floatAt(kMaximumSide);
    float mw = boxWidth > 0.0f ? boxWidth : w;
    float mh = boxHeight > 0.0f ? boxHeight : h;
    if (side > 0.0f) {
        // With no box, mw and mh are the input's own sides, so a longest side alone can shrink the
        // image but not enlarge it.
        mw = std::min(side, mw);
        mh = std::min(side, mh);
    }
    // For a 3000 x 2000 input and a 1200 x 1200 box, a is 1.5 against 1, so the width stays 1200
    // and the height becomes trunc(800.5) = 800.
    const float a = w / h;
    if (a > mw / mh)
        mh = std::trunc(mw / a + 0.5f);
    else
        mw = std::trunc(a * mh + 0.5f);
    // Also catches NaN from an empty input: a size is always at least one pixel.
    resultWidth = mw >= 1.0f ? mw : 1.0f;
    resultHeight = mh >= 1.0f ? mh : 1.0f;
}
