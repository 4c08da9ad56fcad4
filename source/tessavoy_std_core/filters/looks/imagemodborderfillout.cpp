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
    if (a > w / h)
        width = h * a;
    else if (a < w / h)
        height = w / a;
}

template <typename Image>
Image* ImageModBorderFillout::fit(const Image& source, Image* destination, float W, float H, const float* crop,
                                  float degrees, bool stretch)
{
    float ow;
    float oh;
    outputSize(static_cast<float>(source.width), static_cast<float>(source.height), crop, degrees, ow, oh);
    float w;
    float h;
    borderFittedSize(ow / oh, W, H, stretch, w, h);
    float vw;
    float vh;
    borderVisibleSize(static_cast<float>(source.width), static_cast<float>(source.height), crop, degrees, true, vw,
                      vh);
    const float r = vw / vh;
    ImageInsets bars;
    if (r > w / h) {
        const float picture = static_cast<float>(borderPixels(w / r + 0.5f));
        bars.top = bars.bottom = borderPixels((h - picture) * 0.5f);
    } else {
        const float picture = static_cast<float>(borderPixels(h * r + 0.5f));
        bars.left = bars.right = borderPixels((w - picture) * 0.5f);
    }
    return placeInFrame(source, destination, w, h, crop, degrees, bars);
}

ByteImage* ImageModBorderFillout::fitImageByte(const ByteImage& source, ByteImage* destination, float width,
                                               float height, const float* crop, float degrees, bool stretch)
{
    return fit(source, destination, width, height, crop, degrees, stretch);
}

FloatImage* ImageModBorderFillout::fitImageFloat(const FloatImage& source, FloatImage* destination, float width,
                                                 float height, const float* crop, float degrees, bool stretch)
{
    return fit(source, destination, width, height, crop, degrees, stretch);
}

ImageMod* ImageModBorderFillout::clone() const
{
    return new ImageModBorderFillout(ColorRGBA(255, 255, 255, 255));
}

template <typename Image>
void ImageModBorderFillout::paint(Image& image, const FilterRenderContext* ctx)
{
    const RenderRegion* region = contextRegion(ctx);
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
