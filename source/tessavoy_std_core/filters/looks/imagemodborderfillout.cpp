/*
 * Pads the visible picture to a chosen width / height ratio with bars on two opposite sides.
 * outputSize enlarges one dimension to reach the ratio, frameWidths splits the surplus into two
 * equal bars, and paint colours the bars recorded for the image or region. The ratio is read
 * through aspectRatio, so outputAspect and outputSize work from the same clamped value.
 */
#include "filters/looks/imagemodborderfillout.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/renderregion.h"
#include "utilities/sampleconvert.h"

ImageModBorderFillout::ImageModBorderFillout(const ColorRGBA& color)
    : ImageModBorder(GrowString("Fill Out"), GrowString("Fill Border"))
{
    setDescription(GrowString("A border of any color that adds bars to the image to make it the desired aspect ratio."));
    addVariable(ImageModVariable(GrowString("Aspect Ratio")).setFloat(1.0f, 0.001f, 10.0f, true, true));
    addVariable(ImageModVariable(GrowString("Color")).setColorValue(color.r, color.g, color.b, color.a));
}

// The setting kept in its range, as a document may have stored anything (NaN: the least).
float ImageModBorderFillout::aspectRatio() const
{
    return clampFloat(floatAt(0), 0.001f, 10.0f);
}

float ImageModBorderFillout::outputAspect(float) const
{
    return aspectRatio();
}

void ImageModBorderFillout::outputSize(float sw, float sh, const float* crop, float degrees, float& width,
                                       float& height) const
{
    float w;
    float h;
    borderVisibleSize(sw, sh, crop, degrees, true, w, h);
    const float a = aspectRatio();
    width = w;
    height = h;
    // One side grows and the other stays, so nothing is cut. A visible 600 x 400 (1.5) with ratio
    // 2 becomes 800 x 400, and with ratio 1 it becomes 600 x 600; an equal ratio keeps the size.
    if (a > w / h)
        width = h * a;
    else if (a < w / h)
        height = w / a;
}

ImageInsets ImageModBorderFillout::frameWidths(float w, float h, float r) const
{
    ImageInsets bars;
    // A picture wider in proportion than the output fills the width and gets bars above and below.
    // For a 600 x 600 output and a picture of 1.5, the picture is 400 high and the bars are (600 -
    // 400) * 0.5 = 100. Both bars get the same whole number, so an odd surplus cannot be shared
    // out exactly.
    if (r > w / h) {
        const float picture = static_cast<float>(borderPixels(w / r + 0.5f));
        bars.top = bars.bottom = borderPixels((h - picture) * 0.5f);
    } else {
        const float picture = static_cast<float>(borderPixels(h * r + 0.5f));
        bars.left = bars.right = borderPixels((w - picture) * 0.5f);
    }
    return bars;
}

ImageMod* ImageModBorderFillout::clone() const
{
    return new ImageModBorderFillout(ColorRGBA(255, 255, 255, 255));
}

template <typename Image>
void ImageModBorderFillout::paint(Image& image, const FilterRenderContext* ctx)
{
    const RenderRegion* region = contextRegion(ctx);
    // The recorded bars are used as they are, not worked out again from the ratio, so the paint
    // meets the photo where the geometry stage placed it.
    const ImageInsets bars = region ? ImageInsets{region->frameLeft, region->frameRight, region->frameTop,
                                                  region->frameBottom}
                                    : ImageInsets{image.marginLeft, image.marginRight, image.marginTop,
                                                  image.marginBottom};
    paintBorderFrame(image, bars, colorAt(1), region);
}

void ImageModBorderFillout::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    paint(image, ctx);
}

void ImageModBorderFillout::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    paint(image, ctx);
}
