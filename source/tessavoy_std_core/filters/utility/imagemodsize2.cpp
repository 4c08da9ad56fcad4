#include "filters/utility/imagemodsize2.h"

ImageModSize2::ImageModSize2(GrowString name, GrowString title)
    : ImageMod(name, title)
{
    tags.append(kTagOutputSize);
}

float ImageModSize2::outputHeight(float, float height) const
{
    return height;
}

float ImageModSize2::outputWidth(float width, float) const
{
    return width;
}
