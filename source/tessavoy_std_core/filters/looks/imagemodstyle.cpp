/*
 * Sets up the two settings every film look shares and supplies the helpers that turn a recipe's
 * curve texts, HSV colours and blur sizes into values.
 */
#include "filters/looks/imagemodstyle.h"

#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>

ImageModStyle::ImageModStyle(const char* id, const char* description, int lookVersion)
    : ImageMod(GrowString(id), GrowString(id) + GrowString(" Camera"))
{
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    // Has to be added second, because variation() reads position 1 and amount() position 0.
    addVariationVariable(*this);
    setDescription(GrowString(description));
    version = lookVersion;
}

namespace lookrecipe {

Curve curve(const char* points)
{
    Curve c{GrowString(points)};
    c.hueOffset = 180.0f;
    return c;
}

ColorRGBA hsvColor(ColorRGBA start, float hue, float saturation, float value)
{
    float rgb[3];
    hsvToRgb(rgb, hue, saturation, value);
    start.r = rgb[0];
    start.g = rgb[1];
    start.b = rgb[2];
    return start;
}

// For 1001 x 800, r 0.5 and factor 0.25 the product is 62.5625, giving 63; negative products give
// 0.
int blurMargin(int width, int height, float r, float factor)
{
    const float product = static_cast<float>(std::max(width, height)) * (r * r) * factor;
    return std::max(0, saturateToInt(std::ceil(static_cast<double>(product))));
}

} // namespace lookrecipe
