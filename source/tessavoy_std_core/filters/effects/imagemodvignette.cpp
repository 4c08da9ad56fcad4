/*
 * Darkens or lightens the colour samples of a picture by a radial ramp. The constructor declares
 * the four settings, and both process methods hand over to one template, which reads them back by
 * position and subtracts a strength per pixel in place. Blocks of rows run in parallel and share
 * the falloff read-only, so it must be complete before they start.
 */
#include "filters/effects/imagemodvignette.h"

#include "filters/effects/radialfalloff.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <type_traits>
#include <vector>

namespace {

template <typename Image>
void vignette(const ImageModVignette& filter, Image& image, const FilterRenderContext* ctx)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const float amount = filter.floatAt(0);
    // With an amount of 0 every change would be 0, so the picture is left as it is before any
    // falloff or mask work.
    if (amount == 0.0f || !image.buffer || image.width <= 0 || image.height <= 0)
        return;
    const RenderRegion* region = contextRegion(ctx);
    const ImageModSelector* mask = contextMask(ctx);
    RadialFalloff falloff = radialFalloff(image, region, filter.valueAt<ImageModVariableDataPixel>(3), filter.floatAt(1));
    // Radius counts in whole diagonals: with a half diagonal of 500, a Radius of 1 reaches out
    // 1000 pixels. This must be set before the first strengthRow call.
    falloff.outerRadius = falloff.halfDiagonal * 2.0f * filter.floatAt(2);
    const int channels = image.channels;
    const int colorChannels = image.colorChannels;
    const int width = image.width;
    parallelForBlocks(0, image.height, [&](int first, int end) {
        // Both row buffers belong to one block, so parallel blocks never share them; weights stays
        // empty without a mask.
        std::vector<float> strengths(static_cast<std::size_t>(width));
        std::vector<float> weights(mask ? static_cast<std::size_t>(width) : 0);
        for (int y = first; y < end; ++y) {
            falloff.strengthRow(y, width, strengths.data());
            if (mask)
                mask->maskWeights(image, y, region, weights.data());
            Sample* p = image.row(y);
            for (int x = 0; x < width; ++x, p += channels) {
                const float w = mask ? amount * weights[x] : amount;
                // Strength 0.5 with amount 0.5 takes 63.75 off each colour sample, so a byte of
                // 100 becomes 36.25 and is stored as 36. A negative amount makes the change
                // negative and so lightens. Clamping comes before the cast to keep the value in a
                // byte's range.
                const float change = strengths[x] * w * 255.0f;
                for (int k = 0; k < colorChannels; ++k)
                    p[k] = static_cast<Sample>(clampFloat(static_cast<float>(p[k]) - change, 0.0f, 255.0f));
            }
        }
    });
}

} // namespace

ImageModVignette::ImageModVignette(float amount, float sharpness, float radius)
    : ImageMod(GrowString("Vignette"), GrowString(""))
{
    // The order of these addVariable calls matters: the kernel reads Amount, Sharpness, Radius and
    // Center as positions 0 to 3.
    ImageModVariable* a = addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(amount, -1, 1, true, true).setDisplayRange(-100, 100));
    ImageModVariable* s = addVariable(
        ImageModVariable(GrowString("Sharpness")).setFloat(sharpness, 0, 100, true, true).setLabel(GrowString("Falloff")));
    ImageModVariable* r = addVariable(ImageModVariable(GrowString("Radius")).setFloat(radius, 0, 2, true, true));
    centerVariable = addVariable(ImageModVariable(GrowString("Center")).setPixel(-1, -1, true, true));
    centerVariable->controlStyle = 14;
    setDescription(GrowString("Simulate vignetting around the corners of the image. Falloff and Radius affect the "
                              "intensity and size of the effect."));
    addFloatAnimatorFrames(a, GrowString(".5 1 .5"), framesInSeconds(2.348));
    addFloatAnimatorFrames(s, GrowString("30 70 30"), framesInSeconds(1.961));
    addFloatAnimatorFrames(r, GrowString(".75 1.2 .75"), framesInSeconds(2.844));
}

ImageMod* ImageModVignette::clone() const
{
    // Starts from fixed arguments; the current values of this filter are not passed on here.
    return new ImageModVignette(1, 50, 1);
}

void ImageModVignette::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    vignette(*this, image, ctx);
}

void ImageModVignette::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    vignette(*this, image, ctx);
}
