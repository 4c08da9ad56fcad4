/*
 * Supplies the defaults a mask builds on and paints the coloured preview of its weights. A
 * subclass may override the single-pixel weights alone, as the row methods fall back on them, or
 * the row methods as well for speed, in which case both must agree. The preview gets its weights
 * through the same row method, so a mask that prepares state must be prepared before processFloat
 * runs.
 */
#include "filters/engine/imagemodselector.h"

#include "filters/engine/filterrendercontext.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <cstddef>
#include <vector>

namespace {

// Both the index of "None" in the list and the number of tints, so the two must change together.
constexpr int kPreviewNone = 3;
const float kPreviewTints[3][3] = { { 255.0f, 0.0f, 0.0f }, { 0.0f, 255.0f, 0.0f }, { 0.0f, 0.0f, 255.0f } };

} // namespace

ImageModSelector::ImageModSelector(GrowString name, GrowString title)
    : ImageMod(name, title)
{ }

void ImageModSelector::addPreviewColorVariable()
{
    const GrowArray<GrowString> names { GrowString("Red"), GrowString("Green"), GrowString("Blue"),
        GrowString("None") };
    // Until a subclass calls this the pointer is not set here, and processFloat needs it to draw a
    // preview.
    previewColorVariable = addVariable(ImageModVariable("Preview Color").setChoice(names, 0));
}

void ImageModSelector::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    if (!previewColorVariable || !selected || !image.buffer || image.channels < 3)
        return;
    // A value that is no Choice counts as "Red"; an index outside the list draws nothing.
    const ImageModVariableDataChoice* choice = previewColorVariable->choiceData();
    const int entry = choice ? choice->selectedIndex : 0;
    if (entry < 0 || entry >= kPreviewNone)
        return;
    const float* tint = kPreviewTints[entry];
    const RenderRegion* region = contextRegion(ctx);
    const int width = image.width;
    const int channels = image.channels;
    parallelFor(0, image.height, [&](int y) {
        // Each row has its own buffer, as rows may run at the same time.
        std::vector<float> weights(static_cast<std::size_t>(width));
        // The whole row is weighed before its pixels are tinted; a mask that reads colour would
        // otherwise weigh the tint.
        maskWeightsFloat(image, y, region, weights.data());
        float* p = image.row(y);
        for (int x = 0; x < width; ++x, p += channels) {
            const float w = weights[x];
            // At weight 0.25 a red sample of 100 under the red tint becomes 75 + 63.75 = 138.75. A
            // fourth channel is left alone.
            for (int c = 0; c < 3; ++c)
                p[c] = (1.0f - w) * p[c] + w * tint[c];
        }
    });
}

void ImageModSelector::processByte(ByteImage&, const FilterRenderContext*) { }

// Weight 1 everywhere is the default, so a subclass without weights of its own masks nothing out.
float ImageModSelector::maskWeightByte(const ByteImage&, int, int, const RenderRegion*) const
{
    return 1.0f;
}

float ImageModSelector::maskWeightFloat(const FloatImage&, int, int, const RenderRegion*) const
{
    return 1.0f;
}

void ImageModSelector::maskWeightsByte(const ByteImage& image, int y, const RenderRegion* region, float* weights) const
{
    for (int x = 0; x < image.width; ++x)
        weights[x] = maskWeightByte(image, x, y, region);
}

void ImageModSelector::maskWeightsFloat(const FloatImage& image, int y, const RenderRegion* region,
                                        float* weights) const
{
    for (int x = 0; x < image.width; ++x)
        weights[x] = maskWeightFloat(image, x, y, region);
}

// Empty by default for masks that read their settings directly, as the luminance mask does.
void ImageModSelector::prepareMask(const FloatImage&, const FilterRenderContext&) { }

void ImageModSelector::prepareMaskByte(const ByteImage&, const FilterRenderContext&) { }
