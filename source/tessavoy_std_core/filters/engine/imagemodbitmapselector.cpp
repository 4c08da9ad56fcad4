/*
 * Serves ready-made mask weights out of an owned float bitmap. The image passed in decides only
 * how many columns a row call fills, so byte and float callers get the same weights. Single-pixel
 * calls end in weightAt and row calls in rowWeights, and both treat a position outside the bitmap
 * as weight 0.
 */
#include "filters/engine/imagemodbitmapselector.h"

#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <algorithm>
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
    // The bitmap is owned and deleted by the destructor, so a clone sharing the pointer would free
    // it twice.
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

// weightAt for the columns 0 .. width - 1 of row y.
void ImageModBitmapSelector::rowWeights(int y, int width, float* weights) const
{
    const int columns = std::max(width, 0);
    int inside = 0;
    if (bitmap && bitmap->buffer && y >= 0 && y < bitmap->height) {
        // The image may be wider than the bitmap: with 10 columns asked and 8 present, columns 8
        // and 9 are filled with 0 below.
        inside = std::min(columns, bitmap->width);
        const std::size_t channels = static_cast<std::size_t>(bitmap->channels);
        const float* row = bitmap->buffer + static_cast<std::size_t>(y) * bitmap->width * channels;
        for (int x = 0; x < inside; ++x)
            weights[x] = row[x * channels];
    }
    std::fill(weights + inside, weights + columns, 0.0f);
}

void ImageModBitmapSelector::maskWeightsByte(const ByteImage& image, int y, const RenderRegion*, float* weights) const
{
    rowWeights(y, image.width, weights);
}

void ImageModBitmapSelector::maskWeightsFloat(const FloatImage& image, int y, const RenderRegion*, float* weights) const
{
    rowWeights(y, image.width, weights);
}
