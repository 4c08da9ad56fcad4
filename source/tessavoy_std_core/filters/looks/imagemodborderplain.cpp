/*
 * Draws a frame of even width and can round the corners of its opening. thickness turns the
 * percentage into pixels from either end: outputAspect and outputSize start from the inner
 * picture, frameWidths and paint from the finished output. The two formulas must stay inverses of
 * each other, or the painted frame would not match the space added for it. paint lays the frame
 * first and then fills the corners in the same colour.
 */
#include "filters/looks/imagemodborderplain.h"

#include "filters/engine/blendmodes.h"
#include "filters/engine/filterrendercontext.h"
#include "utilities/sampleconvert.h"

#include <algorithm>

namespace {

// The settings as a document may have stored them (NaN, infinity), kept in their
// ranges so that no size is worked out from them unbounded; NaN gives 0.
float thicknessSetting(float v)
{
    return clampFloat(v, 0.0f, 100.0f);
}

} // namespace

ImageModBorderPlain::ImageModBorderPlain(bool isRounded, const ColorRGBA& color)
    : ImageModBorder(GrowString(isRounded ? "Custom Rounded" : "Custom Straight"),
                     GrowString(isRounded ? "Basic Border" : "Custom Straight"))
    , rounded(isRounded)
{
    setDescription(GrowString(
        "A basic border of any color, with adjustable width dependent on the size of the image and optional rounding."));
    addVariable(ImageModVariable(GrowString("Thickness")).setFloat(5.0f, 0.0f, 100.0f, true, true));
    addVariable(ImageModVariable(GrowString("Rounding"), isRounded).setFloat(0.0f, 0.0f, 100.0f, true, true));
    addVariable(ImageModVariable(GrowString("Color")).setColorValue(color.r, color.g, color.b, color.a));
}

int ImageModBorderPlain::thickness(float width, float height, bool fromOuterSize) const
{
    const float d = static_cast<float>(static_cast<double>(thicknessSetting(floatAt(0))) * 0.01);
    const int s = borderPixels(std::min(width, height));
    int t;
    if (fromOuterSize) {
        // The outer side is the inner side times 1 + 2d, so dividing by that recovers the picture.
        // At Thickness 5 an inner side of 1000 gives 50 and an output of 1100; from there 1100 /
        // 1.1 = 1000 and (1100 - 1000) * 0.5 = 50 again.
        const double inner = static_cast<double>(s) / static_cast<double>(2.0f * d + 1.0f);
        t = borderPixels(static_cast<float>((static_cast<double>(s) - inner) * 0.5));
    } else {
        t = borderPixels(static_cast<float>(s) * d);
    }
    // Keeps a thin frame visible on a small picture: 1 percent of 10 pixels is 0.1, which is
    // raised to 1. A setting of 0 still gives no frame.
    return d > 0.0f ? std::max(t, 1) : t;
}

float ImageModBorderPlain::outputAspect(float inputAspect) const
{
    // With no size known, the frame is measured on a nominal picture 1000 high. For aspect 1.5 and
    // Thickness 5, x is 1500 and t is 50, so the result is 1600 / 1100, about 1.455; the frame
    // pulls the aspect towards 1.
    const float x = 1000.0f * inputAspect;
    const float t = static_cast<float>(thickness(static_cast<float>(borderPixels(x)), 1000.0f, false));
    return (2.0f * t + x) / (2.0f * t + 1000.0f);
}

void ImageModBorderPlain::outputSize(float sw, float sh, const float* crop, float degrees, float& width,
                                     float& height) const
{
    float w;
    float h;
    borderVisibleSize(sw, sh, crop, degrees, true, w, h);
    // The frame is measured on whole pixels but added to the unrounded size, so a fraction in w or
    // h carries through to the output.
    const float t = static_cast<float>(
        thickness(static_cast<float>(borderPixels(w)), static_cast<float>(borderPixels(h)), false));
    width = w + 2.0f * t;
    height = h + 2.0f * t;
}

ImageInsets ImageModBorderPlain::frameWidths(float w, float h, float) const
{
    const int t = thickness(static_cast<float>(borderPixels(w)), static_cast<float>(borderPixels(h)), true);
    return ImageInsets{t, t, t, t};
}

ImageMod* ImageModBorderPlain::clone() const
{
    return new ImageModBorderPlain(rounded, ColorRGBA(255, 255, 255, 255));
}

template <typename Image>
void ImageModBorderPlain::paint(Image& image, const FilterRenderContext* ctx)
{
    const RenderRegion* region = contextRegion(ctx);
    // Thickness is measured on this place, which takes the region into account, and not directly
    // on the image's own size.
    const BorderOutputPlace place(image.width, image.height, region);
    const int t = thickness(static_cast<float>(place.width), static_cast<float>(place.height), true);
    if (t <= 0)
        return;
    const ColorRGBA color = colorAt(2);
    paintBorderFrame(image, ImageInsets{t, t, t, t}, color, region);
    // Rounding is read whatever the value of rounded, so a straight border with a stored Rounding
    // is rounded too.
    const float rounding = thicknessSetting(floatAt(1));
    if (!(rounding > 0.0f))
        return;
    // The factor 0.005 is a percentage of half the side. With an output of 1100 x 1100 and t = 50
    // the opening is 1000, so Rounding 100 gives a radius of 500 and Rounding 50 gives 250.
    const int r = borderPixels(static_cast<float>(std::min(place.width, place.height) - 2 * t) * rounding * 0.005f);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    roundInnerCorners(image, t, t, t, t, r, rgba, region);
}

void ImageModBorderPlain::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    paint(image, ctx);
}

void ImageModBorderPlain::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    paint(image, ctx);
}
