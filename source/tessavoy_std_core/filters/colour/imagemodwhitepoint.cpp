/*
 * Removes a colour cast by subtracting the picked colour's deviation from its own luminance,
 * scaled for each pixel by a curve of that pixel's luminance. The constructor builds the curve and
 * the variables, and the template behind both process methods reads them. Pressing the button
 * arrives through variableChanged, which rewrites the colour that the next render reads.
 */
#include "filters/colour/imagemodwhitepoint.h"

#include "filters/colour/colourfilters.h"

namespace {

constexpr int kColorPickedFromImageStyle = 7;

// Every pixel moves by the corrections times the weight of its luminance; then the row
// is clamped, alpha too, as the whole float picture is. The 8-bit kernel runs the same
// on its bytes.
template <typename Image>
void whitePoint(const ImageModWhitePoint& filter, Image& image)
{
    const ImageModVariableDataColor* neutral = filter.valueAt<ImageModVariableDataColor>(0);
    if (!neutral || !image.buffer || image.channels < 3)
        return;
    const Curve& weight = filter.fWeightCurve;
    const float rgb[3] = {neutral->red, neutral->green, neutral->blue};
    // The curve falls to nothing at luminance 0 and 255, where its reciprocal would divide by
    // zero; the scale is then 1.
    const float ln = pixelLuminance(rgb, 3);
    // At the picked colour's own luminance the weight times the scale is 1.
    const float scale = ln > 0.0f && ln < 255.0f ? 1.0f / weight.lookup(ln * filterrows::kInv255) : 1.0f;
    // For a picked (200, 150, 100) with luminance 160 the differences are 40, -10 and -60; taking
    // them off gives 160 in all three channels.
    const float dr = (rgb[0] - ln) * scale, dg = (rgb[1] - ln) * scale, db = (rgb[2] - ln) * scale;
    const int width = image.width;
    const int channels = image.channels;
    // The null context means no mask is passed on, and the second argument of the callback is left
    // unnamed.
    filterrows::forEachRowAsFloats(image, nullptr, [&](float* row, const float*) {
        float* p = row;
        for (int x = 0; x < width; ++x, p += channels) {
            // The weight is read before any of the three samples moves, since all three enter the
            // luminance.
            const float w = weight.lookup(pixelLuminance(p, channels) * filterrows::kInv255);
            p[0] -= dr * w;
            p[1] -= dg * w;
            p[2] -= db * w;
        }
        clampSamples(row, image.rowLength(), 0.0f, 255.0f);
    });
}

} // namespace

ImageModWhitePoint::ImageModWhitePoint(const ColorRGBA& color)
    : ImageMod(GrowString("White Point"), GrowString("White Balance")), fWeightCurve(GrowString("0 0 1 1 1 0"))
{
    ImageModVariable* neutral = colour::addColor(*this, "Neutral Color", color);
    neutral->controlStyle = kColorPickedFromImageStyle;
    neutral->helpText = GrowString("Select a pixel which ought to be a neutral color (white or grey).");
    addVariable(ImageModVariable(GrowString("Reset")).setButton(0));
    setDescription(GrowString("Correct the white balance of an image by choosing a color from the image that should "
                              "be a neutral white or grey."));
}

ImageMod* ImageModWhitePoint::clone() const
{
    // The copy starts from white; the current colour of this object is not carried over here.
    return new ImageModWhitePoint(ColorRGBA(255.0f, 255.0f, 255.0f, 255.0f));
}

void ImageModWhitePoint::processFloat(FloatImage& image, const FilterRenderContext*)
{
    whitePoint(*this, image);
}

void ImageModWhitePoint::processByte(ByteImage& image, const FilterRenderContext*)
{
    whitePoint(*this, image);
}

void ImageModWhitePoint::variableChanged(int index)
{
    ImageModVariableDataColor* neutral = valueAt<ImageModVariableDataColor>(0);
    // Index 1 is the button; changes to the colour itself need no action.
    if (index != 1 || !neutral)
        return;
    neutral->red = neutral->green = neutral->blue = 255.0f;
}
