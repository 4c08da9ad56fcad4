/*
 * Turns the amount, mix and method into a radius and a mix fraction, and passes them to the blur
 * engine for float or byte pictures. One template serves both process methods, with overloads
 * choosing the engine call by image type. The margin query computes the same spread from the same
 * helpers, so the two formulas must be changed together.
 */
#include "filters/effects/imagemodblur.h"

#include "filters/engine/blendmodes.h"
#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Amount held to its range: a document may carry any number, and a radius far beyond
// the picture would ask the blur for kernels of gigabytes.
float blurAmount(const ImageMod& filter)
{
    return clampFloat(filter.floatAt(0), 0.0f, 100.0f);
}

inline float methodFactor(int method)
{
    // Both the radius and the margin go through this factor, which keeps them in step.
    return method == BlurGaussian ? 1.5f : 1.0f;
}

void blurImage(FloatImage& image, int method, float radius, float mix)
{
    blurImageFloat(image, method, radius, mix);
}
void blurImage(ByteImage& image, int method, float radius, float mix)
{
    blurImageByte(image, method, radius, mix);
}
void maskBlend(const ImageModSelector& mask, const FloatImage& input, FloatImage& image, const RenderRegion* region)
{
    maskBlendFloat(mask, input, image, region);
}
void maskBlend(const ImageModSelector& mask, const ByteImage& input, ByteImage& image, const RenderRegion* region)
{
    maskBlendByte(mask, input, image, region);
}

template <typename Image>
void blur(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float amount = blurAmount(filter);
    // The radius below has a floor of 1, so an amount of 0 must leave here or the picture would
    // still be blurred slightly.
    if (amount == 0.0f || !image.buffer)
        return;
    const int method = filter.choiceAt(2);
    const float mix = filter.floatAt(1) * 0.01f;
    const RenderRegion* region = contextRegion(ctx);
    // A region is only part of the picture; its own size would give a smaller radius than the
    // whole picture gets.
    const int longSide = region ? std::max(region->fullWidth, region->fullHeight) : std::max(image.width, image.height);
    const float a = amount * 0.01f;
    // With amount 50, a long side of 1000 and Gaussian this is 0.25 x 1000 x 0.02 x 1.5 + 1 = 8.5.
    const float radius = a * a * static_cast<float>(longSide) * 0.02f * methodFactor(method) + 1.0f;
    const ImageModSelector* mask = contextMask(ctx);
    // Without a mask the blur works in place and no copy is needed.
    if (!mask) {
        blurImage(image, method, radius, mix);
        return;
    }
    // The blur overwrites the image, so the input has to be saved first for the blend to have
    // something to return to outside the mask.
    Image input;
    if (!input.assign(image))
        return; // no copy to blend back over: better unblurred than blurred past the mask
    blurImage(image, method, radius, mix);
    maskBlend(*mask, input, image, region);
}

} // namespace

ImageModBlur::ImageModBlur(float amount, float mix, int method) : ImageMod(GrowString("Blur"), GrowString(""))
{
    ImageModVariable* a = addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(amount, 0.0f, 100.0f, true, true).setDisplayRange(0, 100));
    ImageModVariable* m = addVariable(ImageModVariable(GrowString("Mix")).setFloat(mix, 0.0f, 100.0f, true, true));
    const GrowArray<GrowString> methods{GrowString("Gaussian"), GrowString("Box"), GrowString("Circle")};
    ImageModVariable* choice = addVariable(ImageModVariable(GrowString("Blur Method")).setChoice(methods, method));
    setDescription(GrowString("Blur the image using the selected blurring method."));
    addFloatAnimatorFrames(a, GrowString("65 20 65"), framesInSeconds(3.0));
    addFloatAnimatorFrames(m, GrowString("100 50 100"), framesInSeconds(2.571));
    addFloatAnimatorValues(choice, methods, static_cast<float>(methods.count) * 1.91f);
}

ImageMod* ImageModBlur::clone() const
{
    // The new filter has amount 0, which leaves pictures unchanged until the amount is set.
    return new ImageModBlur(0.0f, 100.0f, BlurGaussian);
}

int ImageModBlur::pixelMargin(int fullWidth, int fullHeight, float) const
{
    const float a = blurAmount(*this);
    // The constant is 0.01 x 0.01 x 0.02, as in the radius. Amount 50 on a long side of 1000 gives
    // 5, or 7.5 for Gaussian, which is rounded up to 8. The amount is clamped here too.
    const float reach = static_cast<float>(std::max(fullWidth, fullHeight)) * (a * a) * 0.000002f;
    return saturateToInt(std::ceil(static_cast<double>(reach * methodFactor(choiceAt(2)))));
}

void ImageModBlur::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    blur(*this, image, ctx);
}

void ImageModBlur::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    blur(*this, image, ctx);
}
