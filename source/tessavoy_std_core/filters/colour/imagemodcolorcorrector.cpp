/*
 * Tints dark, middle and bright areas separately. The luminance of a pixel is looked up in three
 * region curves, and the values found there, scaled by Amount, weigh how far each region's colour
 * pushes the pixel. Deviations, curves and scale are the same for the whole picture, so the
 * template behind both process methods prepares them before its pixel loop.
 */
#include "filters/colour/imagemodcolorcorrector.h"

#include "filters/colour/colourfilters.h"
#include "utilities/curve.h"

namespace {

constexpr int kRegions = 3;

// The regions' weights over the luminance, before the curve smoothing.
const char* const kRegionCurves[kRegions] = {
    "0 1 0.25 1 0.5 0 0.75 0 1 0",
    "0 0 0.25 0 0.5 1 0.75 0 1 0",
    "0 0 0.25 0 0.5 0 0.75 1 1 1",
};

template <typename Image>
void colorCorrect(const ImageMod& filter, Image& image)
{
    const ImageModVariableDataFloat* amount = filter.valueAt<ImageModVariableDataFloat>(0);
    // The pixel loop writes indices 0 to 2 without a further test, so pictures with fewer channels
    // have to leave here.
    if (!amount || amount->value == 0.0f || !image.buffer || image.channels < 3)
        return;
    float deviation[kRegions][3];
    for (int j = 0; j < kRegions; ++j) {
        const ImageModVariableDataColor* color = filter.valueAt<ImageModVariableDataColor>(1 + j);
        if (!color)
            return;
        // Taking the mean away leaves the tint without the brightness: with a mean of 60, the
        // colour 90, 60, 30 gives +30, 0, -30.
        const float mean = colorMean(color->color());
        deviation[j][0] = color->red - mean;
        deviation[j][1] = color->green - mean;
        deviation[j][2] = color->blue - mean;
    }
    const Curve curves[kRegions] = {Curve(GrowString(kRegionCurves[0])), Curve(GrowString(kRegionCurves[1])),
                                    Curve(GrowString(kRegionCurves[2]))};
    // At Amount 1 this is 0.3, so where a region's curve reads 1, its three passes add 0.9 of the
    // deviation, unless clamping cuts in.
    const double s = static_cast<double>(amount->value) * 0.3;
    filterrows::forEachPixel(image, [&](auto* p) {
        // The curves run over 0 .. 1, so the luminance is scaled down from 0 .. 255 first.
        const float l = pixelLuminance(p, 3) * filterrows::kInv255;
        float weight[kRegions];
        for (int j = 0; j < kRegions; ++j)
            weight[j] = static_cast<float>(s * static_cast<double>(curves[j].lookup(l)));
        // The luminance stays as measured: each region moves the pixel three times over.
        for (int repeat = 0; repeat < 3; ++repeat)
            for (int j = 0; j < kRegions; ++j)
                for (int k = 0; k < 3; ++k)
                    filterrows::store(p[k], clampFloat(p[k] + deviation[j][k] * weight[j], 0.0f, 255.0f));
    });
}

} // namespace

ImageModColorCorrector::ImageModColorCorrector(float amount, const ColorRGBA& shadows, const ColorRGBA& midtones,
                                               const ColorRGBA& highlights)
    : ImageMod(GrowString("Color Correction"), GrowString(""))
{
    // The regions must follow Amount in the order of kRegionCurves, because colorCorrect pairs
    // curve j with variable 1 + j.
    colour::addPercentAmount(*this, amount, false);
    colour::addColor(*this, "Shadows", shadows);
    colour::addColor(*this, "Midtones", midtones);
    colour::addColor(*this, "Highlights", highlights);
    setDescription(GrowString("Separately adjust the color of highlights, midtones, and shadows."));
}

ImageMod* ImageModColorCorrector::clone() const
{
    // Black does not deviate from its own mean, so the new filter changes no colours until it is
    // given others, even at Amount 1.
    const ColorRGBA black(0.0f, 0.0f, 0.0f, 255.0f);
    return new ImageModColorCorrector(1.0f, black, black, black);
}

void ImageModColorCorrector::processFloat(FloatImage& image, const FilterRenderContext*)
{
    colorCorrect(*this, image);
}

void ImageModColorCorrector::processByte(ByteImage& image, const FilterRenderContext*)
{
    colorCorrect(*this, image);
}
