/*
 * Turns a picture into greys by chaining two temporary filters, a saturation step and a channel
 * mixer, both built anew for each render from "Amount" and "Hue". Both pixel formats share one
 * template, and the small process overloads send each step to the matching method.
 */
#include "filters/colour/imagemodfilteredbw.h"

#include "filters/colour/imagemodchannelmixergreyscale.h"
#include "filters/tone/imagemodsaturation.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

namespace {

// Overloads on the image type let the template below call either method under one name.
inline void process(ImageMod& filter, FloatImage& image, const FilterRenderContext* ctx)
{
    filter.processFloat(image, ctx);
}
inline void process(ImageMod& filter, ByteImage& image, const FilterRenderContext* ctx)
{
    filter.processByte(image, ctx);
}

template <typename Image>
void filteredBlackAndWhite(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    if (!image.buffer || image.channels < 3)
        return;
    const float amount = filter.floatAt(0);
    float rgb[3];
    hsvToRgb(rgb, filter.floatAt(1), 1.0f, 1.0f);
    // Makes the three weights add up to 100 percent whatever the hue, so hues with two full
    // channels do not brighten the result. Hue 180 gives red 0, green 50, blue 50. A fully
    // saturated colour has a channel above zero, so the sum is not zero.
    const float share = 1.0f / (rgb[0] + rgb[1] + rgb[2]);
    // Muting must come before the mixer, which needs the remaining colour differences to weigh the
    // channels. The slider runs to 100, hence the factor 0.01.
    ImageModSaturation saturation(amount * 0.01f, 2);
    process(saturation, image, ctx);
    ImageModChannelMixerGreyscale mixer(share * rgb[0] * 100.0f, share * rgb[1] * 100.0f, share * rgb[2] * 100.0f);
    process(mixer, image, ctx);
}

} // namespace

ImageModFilteredBW::ImageModFilteredBW() : ImageMod(GrowString("Filtered B+W"), GrowString(""))
{
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(100.0f, 0.0f, 100.0f, true, true));
    ImageModVariable* hue
        = addVariable(ImageModVariable(GrowString("Hue")).setFloat(180.0f, 0.0f, 360.0f, true, true));
    hue->setLabel(GrowString("Filter Hue"));
    addFloatAnimatorFrames(hue, GrowString("0 360"), framesInSeconds(3.0));
    setDescription(GrowString("Create a greyscale image while filtering for selected hues."));
}

ImageMod* ImageModFilteredBW::clone() const
{
    ImageMod* copy = new ImageModFilteredBW();
    copy->setVersion(version);
    return copy;
}

void ImageModFilteredBW::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    filteredBlackAndWhite(*this, image, ctx);
}

void ImageModFilteredBW::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    filteredBlackAndWhite(*this, image, ctx);
}

GrowString ImageModFilteredBW::title() const
{
    return GrowString("Filtered\n B+W");
}
