/*
 * Shifts each colour channel by a constant worked out once from the chosen colour and the amount,
 * then clamps the result. Both process methods share one template for this, and the context is not
 * used.
 */
#include "filters/colour/imagemodwhitebalance.h"

#include "filters/colour/colourfilters.h"

namespace {

template <typename Image>
void whiteBalance(const ImageMod& filter, Image& image)
{
    float a;
    const ImageModVariableDataColor* color = colour::amountAndColor(filter, image.buffer, a);
    if (!color)
        return;
    const float mean = colorMean(color->color());
    // If the mean of pure red is 85 and a is 0.1, the offsets are -17, 8.5 and 8.5; subtracting
    // them raises red by 17 and lowers green and blue by 8.5. A grey colour shifts nothing.
    const float offset[3] = {(mean - color->red) * a, (mean - color->green) * a, (mean - color->blue) * a};
    // The clamp keeps shifted samples within 0 .. 255.
    colour::applyChannels(image, image.colorChannels,
                          [&](int k, float v) { return clampFloat(v - offset[k], 0.0f, 255.0f); });
}

} // namespace

ImageModWhiteBalance::ImageModWhiteBalance(const ColorRGBA& color)
    : ImageMod(GrowString("White Balance"), GrowString(""))
{
    colour::addPercentAmount(*this, 0.1f);
    colour::addColor(*this, "Color", color);
    setDescription(GrowString("Correct the overall color of an image, particularly if surfaces which should be white "
                              "appear tinted. Use the color picker to select a hue which should represent white."));
}

ImageMod* ImageModWhiteBalance::clone() const
{
    return new ImageModWhiteBalance(ColorRGBA(255.0f, 0.0f, 0.0f, 255.0f));
}

void ImageModWhiteBalance::processFloat(FloatImage& image, const FilterRenderContext*)
{
    whiteBalance(*this, image);
}

void ImageModWhiteBalance::processByte(ByteImage& image, const FilterRenderContext*)
{
    whiteBalance(*this, image);
}
