/*
 * Adds one fixed offset per colour channel to the picture and clamps the result to 0 .. 255. Both
 * process methods run the same template, which works out the offsets once, leaves early when they
 * would change nothing, and then takes one of three paths: levels per channel for bytes without a
 * mask, a masked loop, or a plain loop.
 */
#include "filters/colour/imagemodcolorbalance.h"

#include "filters/colour/colourfilters.h"

#include <type_traits>

namespace {

template <typename Image>
void colorBalance(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    const float a = filter.floatAt(0);
    // Amount is folded in here, so the loops deal with final offsets: Amount 0.5 and Red -50 give
    // -25.
    const float offset[3] = {filter.floatAt(1) * a, filter.floatAt(2) * a, filter.floatAt(3) * a};
    if (a == 0.0f || (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f) || !image.buffer)
        return;
    const int width = image.width;
    const int channels = image.channels;
    const int n = image.colorChannels;
    if constexpr (std::is_same_v<Image, ByteImage>) {
        // Without a mask, a new byte depends on nothing but its channel and its old value, so the
        // levels can be worked out once and applied to whole rows. A mask weight differs from
        // pixel to pixel, which is why masked bytes go on to the row loops.
        if (!contextMask(ctx)) {
            const colour::ChannelLevels levels(
                [&](int k, float v) { return clampFloat(v + offset[k], 0.0f, 255.0f); });
            parallelFor(0, image.height, [&](int y) { levels.apply(image.row(y), static_cast<std::size_t>(width), channels, n); });
            return;
        }
    }
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        if (weights) {
            // The weight scales the offset, not the finished pixel: an offset of 40 at weight 0.5
            // adds 20. The pointer steps over all channels while the first n are written, so a
            // sample after the colour channels keeps its value.
            for (int x = 0; x < width; ++x, p += channels)
                for (int k = 0; k < n; ++k)
                    filterrows::store(p[k], clampFloat(p[k] + weights[x] * offset[k], 0.0f, 255.0f));
        } else {
            for (int x = 0; x < width; ++x, p += channels)
                for (int k = 0; k < n; ++k)
                    filterrows::store(p[k], clampFloat(p[k] + offset[k], 0.0f, 255.0f));
        }
    });
}

} // namespace

ImageModColorBalance::ImageModColorBalance() : ImageMod(GrowString("Color Balance"), GrowString(""))
{
    // The order of these additions fixes the indices 0 to 3 that colorBalance reads.
    ImageModVariable* amount = colour::addPercentAmount(*this, 1.0f, false);
    ImageModVariable* red = addVariable(ImageModVariable(GrowString("Red")).setFloat(0.0f, -255.0f, 255.0f, true, true));
    ImageModVariable* green
        = addVariable(ImageModVariable(GrowString("Green")).setFloat(0.0f, -255.0f, 255.0f, true, true));
    ImageModVariable* blue = addVariable(ImageModVariable(GrowString("Blue")).setFloat(0.0f, -255.0f, 255.0f, true, true));
    addFloatAnimatorFrames(amount, GrowString(".5 1 .5"), framesInSeconds(2.554));
    addFloatAnimatorFrames(red, GrowString("-50 50 -50"), framesInSeconds(2.376));
    addFloatAnimatorFrames(green, GrowString("50 -50 50"), framesInSeconds(2.786));
    addFloatAnimatorFrames(blue, GrowString("-50 50 -50"), framesInSeconds(3.05));
    setDescription(GrowString("Balance overall color by dragging individual Red, Green, and Blue sliders."));
}

ImageMod* ImageModColorBalance::clone() const
{
    return new ImageModColorBalance();
}

void ImageModColorBalance::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    colorBalance(*this, image, ctx);
}

void ImageModColorBalance::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    colorBalance(*this, image, ctx);
}
