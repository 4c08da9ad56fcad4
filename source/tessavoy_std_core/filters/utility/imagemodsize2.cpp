/*
 * Asking for the width or the height runs the one virtual outputSize and keeps one side, so a
 * derived filter overrides that alone; unoverridden, it returns the input size.
 */
#include "filters/utility/imagemodsize2.h"

ImageModSize2::ImageModSize2(GrowString name, GrowString title)
    : ImageMod(name, title)
{
    tags.append(kTagOutputSize);
}

float ImageModSize2::outputHeight(float width, float height) const
{
    float w;
    float h;
    outputSize(width, height, w, h);
    return h;
}

float ImageModSize2::outputWidth(float width, float height) const
{
    float w;
    float h;
    outputSize(width, height, w, h);
    return w;
}

void ImageModSize2::outputSize(float width, float height, float& resultWidth, float& resultHeight) const
{
    resultWidth = width;
    resultHeight = height;
}
