/*
 * Replaces colour by a blend of two colours chosen by luminance, weighted by an amount and, where
 * there is one, a mask. The process methods share one template, which checks the variables, copies
 * the colours into plain arrays and walks the rows; the overloaded pixel function does the
 * arithmetic for float or byte samples. Variables are read by index in the order the constructor
 * adds them.
 */
#include "filters/colour/imagemodsplittone.h"

#include "filters/colour/colourfilters.h"
#include "filters/engine/pixelops.h"

namespace {

struct SplitToneColors
{
    float dark[3];
    float light[3];
};

// p := ((1 - f) D + f L) b + (1 - b) p with f the luminance on 0..1 and b the weight; the
// 8-bit form adds the kept part in double precision.
inline void splitTonePixel(const SplitToneColors& colors, float* p, int channels, int n, float b)
{
    // The luminance is taken before the loop because the loop overwrites the samples it is
    // computed from. Example for one channel: dark 24, light 220 and f = 0.5 give 122; with b =
    // 0.5 and an old sample of 100 the result is 111.
    const float f = pixelLuminance(p, channels) * filterrows::kInv255;
    for (int j = 0; j < n; ++j)
        p[j] = ((1.0f - f) * colors.dark[j] + f * colors.light[j]) * b + (1.0f - b) * p[j];
}

inline void splitTonePixel(const SplitToneColors& colors, uint8_t* p, int channels, int n, float b)
{
    const float f = pixelLuminance(p, channels) * filterrows::kInv255;
    // Only the first n samples are written, so samples past the colour channels keep their values;
    // the result is held to the byte range by saturateToByte.
    for (int j = 0; j < n; ++j)
        p[j] = saturateToByte(static_cast<double>(((1.0f - f) * colors.dark[j] + f * colors.light[j]) * b) +
                              static_cast<double>(1.0f - b) * p[j]);
}

template <typename Image>
void splitTone(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float a = filter.floatAt(0);
    const ImageModVariableDataColor* dark = filter.valueAt<ImageModVariableDataColor>(1);
    const ImageModVariableDataColor* light = filter.valueAt<ImageModVariableDataColor>(2);
    // An amount of 0 makes the weight b zero for every pixel, masked or not, so the rows need not
    // be visited.
    if (a == 0.0f || !dark || !light || !image.buffer)
        return;
    const SplitToneColors colors{{dark->red, dark->green, dark->blue}, {light->red, light->green, light->blue}};
    const int width = image.width;
    const int channels = image.channels;
    // With fewer than three colour channels the loops use only the leading components of both
    // colours, red alone for a single channel.
    const int n = image.colorChannels;
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        // A null weights pointer means the row has no mask, and the plain amount is used;
        // otherwise the mask scales the amount pixel by pixel.
        if (weights) {
            for (int x = 0; x < width; ++x, p += channels)
                splitTonePixel(colors, p, channels, n, a * weights[x]);
        } else {
            for (int x = 0; x < width; ++x, p += channels)
                splitTonePixel(colors, p, channels, n, a);
        }
    });
}

} // namespace

ImageModSplitTone::ImageModSplitTone(float amount, const ColorRGBA& dark, const ColorRGBA& light)
    : ImageMod(GrowString("Split Tone"), GrowString(""))
{
    ImageModVariable* amountVariable = colour::addPercentAmount(*this, amount);
    ImageModVariable* darkVariable = colour::addColor(*this, "Dark Color", dark);
    ImageModVariable* lightVariable = colour::addColor(*this, "Light Color", light);
    // The one keyframe holds the amount at 1 while the colours turn.
    addFloatAnimatorFrames(amountVariable, GrowString("1"), framesInSeconds(1.0));
    addColorAnimator(darkVariable, GrowString("0 1 .25 1 360 1 .25 1"), 2.787f);
    addColorAnimator(lightVariable, GrowString("360 .2 1 1 0 .2 1 1"), 3.155f);
    setDescription(GrowString("Create a two-toned image by selecting the lightest and darkest colors."));
}

ImageMod* ImageModSplitTone::clone() const
{
    // The new filter starts from these fixed values; the current ones of this object are not
    // carried over here.
    return new ImageModSplitTone(1.0f, ColorRGBA(0.0f, 24.415525f, 101.20623f, 255.0f),
                                 ColorRGBA(255.0f, 220.66708f, 107.36842f, 255.0f));
}

void ImageModSplitTone::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    splitTone(*this, image, ctx);
}

void ImageModSplitTone::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    splitTone(*this, image, ctx);
}
