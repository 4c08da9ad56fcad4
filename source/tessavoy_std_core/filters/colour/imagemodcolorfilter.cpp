/*
 * Blends each colour channel with the matching component of one chosen colour by an overlay blend.
 * Both process methods share a template that fetches the settings once, stops if there is no
 * colour to use, and then applies the blend channel by channel.
 */
#include "filters/colour/imagemodcolorfilter.h"

#include "filters/colour/colourfilters.h"

namespace {

template <typename Image>
void colorFilter(const ImageMod& filter, Image& image)
{
    float a = 0.0f;
    const ImageModVariableDataColor* color = colour::amountAndColor(filter, image.buffer, a);
    if (!color)
        return;
    // Held as an array so that the blend can pick the component by its channel index k.
    const float c[3] = {color->red, color->green, color->blue};
    colour::applyChannels(image, image.colorChannels,
                                  [&](int k, float p) { return overlayBlendChannel(p, c[k], a); });
}

} // namespace

ImageModColorFilter::ImageModColorFilter(float amount, const ColorRGBA& color)
    : ImageMod(GrowString("Color Filter"), GrowString(""))
{
    colour::addPercentAmount(*this, amount);
    colour::addColor(*this, "Color", color);
    setDescription(GrowString("Filter the image with the selected color. Compare this result with Tint and Dye."));
}

ImageMod* ImageModColorFilter::clone() const
{
    // The copy starts with Amount 0 and a light red, not with this filter's values.
    return new ImageModColorFilter(0.0f, ColorRGBA(255.0f, 127.0f, 127.0f, 255.0f));
}

void ImageModColorFilter::processFloat(FloatImage& image, const FilterRenderContext*)
{
    colorFilter(*this, image);
}

void ImageModColorFilter::processByte(ByteImage& image, const FilterRenderContext*)
{
    colorFilter(*this, image);
}
