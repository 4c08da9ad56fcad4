/*
 * Rescales saturation by a factor that depends on how far a pixel's hue lies from that of a
 * reference colour. Both process methods hand the filter to one template, and the overloads before
 * it pick the float or the byte form of each pixel operation. The template reads the variables by
 * index, so the order in which the constructor adds them must not change.
 */
#include "filters/colour/imagemodselectivecolor.h"

#include "filters/colour/colourfilters.h"

#include <cmath>

namespace {

// The hue as rgbToHsvUnchecked gives it; bytes as fractions of 255.
inline float hueOf(const float* p)
{
    float h, s, v;
    rgbToHsvUnchecked(p, h, s, v);
    return h;
}
inline float hueOf(const uint8_t* p)
{
    // The bytes are widened without rescaling, so they keep the 0 .. 255 scale of the colour
    // variable.
    const float rgb[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    return hueOf(rgb);
}

inline void saturationMix(const FloatImage& image, float* p, float f)
{
    saturationMixFloat(image, p, f);
}
inline void saturationMix(const ByteImage& image, uint8_t* p, float f)
{
    saturationMixByte(image, p, f);
}

// The factor inside the band: up to 1 desaturates, 1 .. 2 saturates ever more.
inline float bandFactor(float saturation)
{
    constexpr float kCap = 1.99999f;
    // The cap keeps the divisor away from zero: 1.5 gives a factor of 2, while 2 gives about
    // 100000.
    if (saturation >= kCap)
        return 1.0f / (2.0f - kCap);
    return saturation > 1.0f ? 1.0f / (2.0f - saturation) : saturation;
}

template <typename Image>
void selectiveColor(const ImageMod& filter, Image& image)
{
    const ImageModVariableDataColor* color = filter.valueAt<ImageModVariableDataColor>(0);
    const float saturation = filter.floatAt(2);
    // At a saturation of 1 the mix below comes to 1 for any hue, so the picture can be left alone.
    if (!color || saturation == 1.0f || !image.buffer || image.channels < 3)
        return;
    const float rgb[3] = {color->red, color->green, color->blue};
    const float hc = hueOf(rgb);
    const float m = static_cast<float>(1.8 * static_cast<double>(filter.floatAt(1)));
    const double edge = 1.5 * static_cast<double>(m);
    const float t = bandFactor(saturation);
    filterrows::forEachPixel(image, [&](auto* p) {
        float d = std::fabs(hueOf(p) - hc);
        // Hue is a circle: 350 and 10 degrees differ by 340 here, which becomes 20.
        if (d > 180.0f)
            d = 360.0f - d;
        if (static_cast<double>(d) > edge)
            return;
        // A tolerance of 20 gives m = 36 and edge = 54; at 54 the eased argument is 18 x 2 / 36 =
        // 1, so h ends at 0 without a jump. With m = 0 only d = 0 gets this far, and it takes the
        // first branch, so 2 / m is not evaluated.
        const float h = d <= m ? 1.0f : 1.0f - powerEaseInOut((d - m) * (2.0f / m), 2.0f);
        saturationMix(image, p, h * t + (1.0f - h));
    });
}

} // namespace

ImageModSelectiveColor::ImageModSelectiveColor(const ColorRGBA& color)
    : ImageMod(GrowString("Selective Saturation"), GrowString(""))
{
    colour::addColor(*this, "Color", color);
    addVariable(ImageModVariable(GrowString("Tolerance")).setFloat(20.0f, 0.0f, 100.0f, true, true));
    addVariable(
        ImageModVariable(GrowString("Saturation")).setFloat(0.3f, 0.0f, 2.0f, true, true).setDisplayRange(0, 100));
    setDescription(GrowString("Adjust the saturation of a specific hue only."));
}

ImageMod* ImageModSelectiveColor::clone() const
{
    return new ImageModSelectiveColor(ColorRGBA(229.0f, 182.0f, 171.0f, 255.0f));
}

void ImageModSelectiveColor::processFloat(FloatImage& image, const FilterRenderContext*)
{
    selectiveColor(*this, image);
}

void ImageModSelectiveColor::processByte(ByteImage& image, const FilterRenderContext*)
{
    selectiveColor(*this, image);
}
