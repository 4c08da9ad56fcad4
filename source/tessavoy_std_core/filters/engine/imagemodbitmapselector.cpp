#include "filters/engine/imagemodbitmapselector.h"

#include "utilities/floatimage.h"

#include <cstddef>

ImageModBitmapSelector::ImageModBitmapSelector()
    : ImageModSelector(GrowString("Bitmap Selector"), GrowString(""))
{ }

ImageModBitmapSelector::~ImageModBitmapSelector()
{
    delete bitmap;
}

ImageMod* ImageModBitmapSelector::clone() const
{
    return new ImageModBitmapSelector();
}

float ImageModBitmapSelector::weightAt(int x, int y) const
{
    if (!bitmap || !bitmap->buffer || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return 0.0f;
    return bitmap->buffer[(static_cast<std::size_t>(y) * bitmap->width + x) * bitmap->channels];
}

float ImageModBitmapSelector::maskWeightByte(const ByteImage&, int x, int y, const RenderRegion*) const
{
    return weightAt(x, y);
}

float ImageModBitmapSelector::maskWeightFloat(const FloatImage&, int x, int y, const RenderRegion*) const
{
    return weightAt(x, y);
}
