#pragma once

// The shared base of the masks whose weight depends on the colour of the pixel itself
// (hue, HSV). A pixel's colour is read as three floats on 0..255, a grey image's one
// sample standing for all three, so an 8-bit and a float pixel of the same values weigh
// the same. Derived gives the weight of one colour as colorWeight(const float* rgb) const.

#include "filters/engine/imagemodselector.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <cstddef>

template <typename Derived>
class ImageModColorRangeSelector : public ImageModSelector
{
public:
    bool isColorMap() const override { return true; }
    using ImageModSelector::ImageModSelector;

    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion*) const override
    {
        return pixelWeight(image, x, y);
    }
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion*) const override
    {
        return pixelWeight(image, x, y);
    }
    void maskWeightsByte(const ByteImage& image, int y, const RenderRegion*, float* weights) const override
    {
        rowWeights(image, y, weights);
    }
    void maskWeightsFloat(const FloatImage& image, int y, const RenderRegion*, float* weights) const override
    {
        rowWeights(image, y, weights);
    }

private:
    template <typename Sample>
    static void loadColor(const Sample* p, int channels, float* rgb)
    {
        if (channels >= 3) {
            rgb[0] = p[0];
            rgb[1] = p[1];
            rgb[2] = p[2];
        } else {
            rgb[0] = rgb[1] = rgb[2] = p[0];
        }
    }
    template <typename Sample>
    float pixelWeight(const ImageBuffer<Sample>& image, int x, int y) const
    {
        float rgb[3];
        loadColor(image.row(y) + static_cast<std::size_t>(x) * image.channels, image.channels, rgb);
        return static_cast<const Derived*>(this)->colorWeight(rgb);
    }
    template <typename Sample>
    void rowWeights(const ImageBuffer<Sample>& image, int y, float* weights) const
    {
        const Derived& self = *static_cast<const Derived*>(this);
        const int channels = image.channels;
        const Sample* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += channels) {
            float rgb[3];
            loadColor(p, channels, rgb);
            weights[x] = self.colorWeight(rgb);
        }
    }
};
