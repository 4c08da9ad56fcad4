/*
 * Shifts the colour channels by fixed amounts taken from one chosen colour. The template behind
 * both process methods reduces the colour to its deviation from its mean, then applies that per
 * channel, scaled by Amount.
 */
#include "filters/colour/imagemodcolorize.h"

#include "filters/colour/colourfilters.h"

namespace {

template <typename Image>
void colorize(const ImageMod& filter, Image& image)
{
    float a = 0.0f;
    const ImageModVariableDataColor* color = colour::amountAndColor(filter, image.buffer, a);
    if (!color)
        return;
    const float mean = colorMean(color->color());
    // The deviations can be negative, so a colour takes away as well as adds: with a mean of 85,
    // pure red gives +170, -85, -85.
    const float deviation[3] = {color->red - mean, color->green - mean, color->blue - mean};
    colour::applyChannels(image, image.colorChannels,
                                  [&](int k, float p) { return colorDeltaChannel(p, deviation[k], a); });
}

} // namespace

ImageModColorize::ImageModColorize(const ColorRGBA& color) : ImageMod(GrowString("Colorize"), GrowString(""))
{
    // Amount has to come before Color, the order stated for the variables in the header.
    colour::addPercentAmount(*this, 0.0f);
    colour::addColor(*this, "Color", color);
    setDescription(GrowString("Adjust the color of the image by adding or subtracting RGB values. Compare this "
                              "result with Color Filter, Dye, and Tint."));
}

ImageMod* ImageModColorize::clone() const
{
    return new ImageModColorize(ColorRGBA(255.0f, 0.0f, 0.0f, 255.0f));
}

void ImageModColorize::processFloat(FloatImage& image, const FilterRenderContext*)
{
    colorize(*this, image);
}

void ImageModColorize::processByte(ByteImage& image, const FilterRenderContext*)
{
    colorize(*this, image);
}
