#include "filters/looks/imagemodborder.h"

#include "utilities/imagetransforms.h"
#include "utilities/sampleconvert.h"

namespace {

// Whole pixels for transformImage, never below one (0 would mean "the crop's size").
int wholePixels(float v)
{
    return static_cast<int>(clampFloat(v, 1.0f, 1.0e9f));
}

template <typename Image, typename Transform>
Image* fitImage(const Image& source, Image* destination, float W, float H, const float* crop, float degrees,
                bool stretch, Transform transform)
{
    float w;
    float h;
    borderVisibleSize(static_cast<float>(source.width), static_cast<float>(source.height), crop, degrees, false, w, h);
    float width = W;
    float height = H;
    if (!stretch) {
        const float s = w / h;
        if (s > W / H)
            height = static_cast<float>(static_cast<int>(clampFloat(W / s + 0.5f, 0.0f, 1.0e9f)));
        else
            width = static_cast<float>(static_cast<int>(clampFloat(s * H + 0.5f, 0.0f, 1.0e9f)));
    }
    Image* fitted = transform(source, wholePixels(width), wholePixels(height), crop, degrees, nullptr, destination, false);
    // The base leaves no frame; neither a reused destination's frame nor the source's
    // own margins (which the unscaled copy takes over) may pass for one.
    if (fitted)
        fitted->marginLeft = fitted->marginRight = fitted->marginTop = fitted->marginBottom = 0;
    return fitted;
}

} // namespace

void borderVisibleSize(float sw, float sh, const float* crop, float degrees, bool withZeroAngle, float& w, float& h)
{
    w = sw;
    h = sh;
    if (degrees != 0.0f || withZeroAngle) {
        const float f = rotationFillScale(w, h, degrees);
        w *= 1.0f / f;
        h *= 1.0f / f;
    }
    if (crop) {
        w *= 1.0f - (crop[0] + crop[1]);
        h *= 1.0f - (crop[2] + crop[3]);
    }
}

ImageModBorder::ImageModBorder(GrowString name, GrowString title)
    : ImageMod(name, title)
{
    tags.append(kTagBorder);
}

float ImageModBorder::outputAspect(float inputAspect) const
{
    return inputAspect;
}

float ImageModBorder::openingAspect(float inputAspect) const
{
    return inputAspect;
}

void ImageModBorder::outputSize(float sw, float sh, const float* crop, float degrees, float& width, float& height) const
{
    borderVisibleSize(sw, sh, crop, degrees, false, width, height);
}

ByteImage* ImageModBorder::fitImageByte(const ByteImage& source, ByteImage* destination, float width, float height,
                                        const float* crop, float degrees, bool stretch)
{
    return fitImage(source, destination, width, height, crop, degrees, stretch, transformByteImage);
}

FloatImage* ImageModBorder::fitImageFloat(const FloatImage& source, FloatImage* destination, float width,
                                          float height, const float* crop, float degrees, bool stretch)
{
    return fitImage(source, destination, width, height, crop, degrees, stretch, transformImage);
}
