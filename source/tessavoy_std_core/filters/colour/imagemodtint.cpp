/*
 * Mixes one fixed colour into the first three channels of each pixel through a template shared by
 * the float and byte paths.
 */
#include "filters/colour/imagemodtint.h"

#include "filters/colour/colourfilters.h"

namespace {

template <typename Image>
void tint(const ImageMod& filter, Image& image)
{
    float a = 0.0f;
    const ImageModVariableDataColor* color = colour::amountAndColor(filter, image.buffer, a);
    // The array c has three entries, one for each channel treated below.
    if (!color || image.channels < 3)
        return;
    const float c[3] = {color->red, color->green, color->blue};
    // With a = 0.25, a sample of 100 and a colour component of 255 the result is 75 + 63.75 =
    // 138.75.
    colour::applyChannels(image, 3, [&](int k, float p) { return (1.0f - a) * p + c[k] * a; });
}

} // namespace

ImageModTint::ImageModTint(const ColorRGBA& color) : ImageMod(GrowString("Tint"), GrowString(""))
{
    // At 0 the mix returns each sample as it was.
    colour::addPercentAmount(*this, 0.0f);
    colour::addColor(*this, "Color", color);
    setDescription(GrowString(
        "Tint the image by overlaying the selected color. Compare this result with Color Filter and Dye."));
}

ImageMod* ImageModTint::clone() const
{
    return new ImageModTint(ColorRGBA(255.0f, 0.0f, 0.0f, 255.0f));
}

void ImageModTint::processFloat(FloatImage& image, const FilterRenderContext*)
{
    tint(*this, image);
}

void ImageModTint::processByte(ByteImage& image, const FilterRenderContext*)
{
    tint(*this, image);
}
