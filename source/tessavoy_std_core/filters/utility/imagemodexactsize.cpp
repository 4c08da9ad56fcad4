/*
 * Takes the output size straight from the two settings and ignores the input size passed in.
 * "Width" must be added before "Height", as the getters read positions 0 and 1.
 */
#include "filters/utility/imagemodexactsize.h"

#include <algorithm>

namespace {

constexpr int kNumberBoxStyle = 3;

// A setting below 1, or one that is no number (0), still gives one pixel.
float atLeastOne(float v)
{
    // Fractions are kept, so 800.5 stays 800.5; rounding is left to the caller.
    return v >= 1.0f ? v : 1.0f;
}

} // namespace

ImageModExactSize::ImageModExactSize()
    : ImageModSize2(GrowString("Output Size Exact"), GrowString("Exact Size"))
{
    setDescription(GrowString("Specify exact width and height for the output image."));
    addVariable(ImageModVariable("Width").setFloat(1200.0f, 1.0f, 0.0f, true, false))->controlStyle = kNumberBoxStyle;
    addVariable(ImageModVariable("Height").setFloat(1200.0f, 1.0f, 0.0f, true, false))->controlStyle = kNumberBoxStyle;
}

float ImageModExactSize::outputHeight(float, float) const
{
    return atLeastOne(floatAt(1));
}

float ImageModExactSize::outputWidth(float, float) const
{
    return atLeastOne(floatAt(0));
}
