/*
 * Recolours every pixel toward one chosen colour, the float and byte entry points sharing a single
 * template. The template fetches amount and colour once, converts the colour to HSV once, and then
 * picks the per-pixel step by version.
 */
#include "filters/colour/imagemoddye.h"

#include "filters/colour/colourfilters.h"

namespace {

template <typename Image>
void dye(const ImageMod& filter, Image& image)
{
    float a = 0.0f;
    // Fills in the amount as well as returning the colour; on null the picture stays as it is.
    const ImageModVariableDataColor* color = colour::amountAndColor(filter, image.buffer, a);
    if (!color)
        return;
    const HsvColor blend(color->color());
    if (filter.version == 2)
        filterrows::forEachPixel(image, [&](auto* p) { colour::colorBlend(image, p, blend, a); });
    else
        filterrows::forEachPixel(image, [&](auto* p) { colour::colorizeTowardColor(image, p, blend, a); });
}

} // namespace

ImageModDye::ImageModDye(int version, float amount, const ColorRGBA& color)
    : ImageMod(GrowString("Dye"), GrowString(""))
{
    colour::addPercentAmount(*this, amount);
    colour::addColor(*this, "Color", color);
    setDescription(GrowString(
        "Dye the image with the selected color, preserving detail. Compare this result with Color Filter and Tint."));
    this->version = version;
}

ImageMod* ImageModDye::clone() const
{
    // The version is carried over, but amount and colour start at 0 and red.
    return new ImageModDye(version, 0.0f, ColorRGBA(255.0f, 0.0f, 0.0f, 255.0f));
}

void ImageModDye::processFloat(FloatImage& image, const FilterRenderContext*)
{
    dye(*this, image);
}

void ImageModDye::processByte(ByteImage& image, const FilterRenderContext*)
{
    dye(*this, image);
}
