/*
 * Turns the three percent settings into a 3 x 3 matrix whose rows are all alike and hands it to
 * the shared mixing functions, so red, green and blue come out equal. The matrix is built again
 * from the variables on every render, so a changed slider needs no further update step.
 */
#include "filters/colour/imagemodchannelmixergreyscale.h"

#include "filters/colour/channelmatrix.h"

namespace {

ChannelMatrix greyMatrix(const ImageModChannelMixerGreyscale& filter)
{
    ChannelMatrix matrix;
    for (int in = 0; in < 3; ++in) {
        // Percent become factors: 30, 59 and 11 give 0.30, 0.59 and 0.11, which sum to 1 and so
        // keep a grey pixel's brightness.
        const float w = static_cast<float>(static_cast<double>(filter.floatAt(filter.weightPositions[in])) * 0.01);
        for (int out = 0; out < 3; ++out)
            matrix.weights[out][in] = w;
    }
    return matrix;
}

} // namespace

ImageModChannelMixerGreyscale::ImageModChannelMixerGreyscale(float red, float green, float blue)
    : ImageMod(GrowString("Greyscale Channel Mixer"), GrowString("Greyscale Mixer"))
{
    const char* const names[3] = {"Red", "Green", "Blue"};
    const float weights[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
        weightPositions[k] = variables.count;
        addVariable(ImageModVariable(GrowString(names[k])).setFloat(weights[k], -200.0f, 200.0f, true, true));
    }
    setDescription(GrowString(
        "Create a greyscale image based on the weighted input of the red, green, and blue image components."));
}

ImageMod* ImageModChannelMixerGreyscale::clone() const
{
    // The copy starts at 30, 59 and 11 whatever this filter's sliders say; just the version is
    // carried over here.
    ImageMod* copy = new ImageModChannelMixerGreyscale(30.0f, 59.0f, 11.0f);
    copy->setVersion(version);
    return copy;
}

void ImageModChannelMixerGreyscale::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    mixChannelsFloat(image, ctx, greyMatrix(*this));
}

void ImageModChannelMixerGreyscale::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    mixChannelsByte(image, ctx, greyMatrix(*this));
}
