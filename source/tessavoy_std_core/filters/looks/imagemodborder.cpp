/*
 * Fits a picture into a bordered output and later paints the border's area. Fitting works out the
 * visible source size, asks the virtual outputSize for the aspect, fits that aspect into the
 * requested box, asks frameWidths for the frame and hands it all to the image transform. The frame
 * widths then stay with the result as its margins. Painting is a separate step that works in
 * full-output coordinates, so an output rendered in parts gets the same frame as one rendered
 * whole.
 */
#include "filters/looks/imagemodborder.h"

#include "filters/engine/renderregion.h"
#include "platform/parallel.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace {

constexpr float kLargestPixels = 1073741824.0f; // 2^30: beyond any image, safe as an int

// Whole pixels for transformImage, never below one (0 would mean "the crop's size").
int wholePixels(float v)
{
    return std::max(1, borderPixels(v));
}

// One name for both sample types lets the fit template call the right transform by overload.
ByteImage* transformed(const ByteImage& source, int width, int height, const float* crop, float degrees,
                       const ImageInsets& frame, ByteImage* destination)
{
    return transformByteImage(source, width, height, crop, degrees, &frame, destination);
}

FloatImage* transformed(const FloatImage& source, int width, int height, const float* crop, float degrees,
                        const ImageInsets& frame, FloatImage* destination)
{
    return transformImage(source, width, height, crop, degrees, &frame, destination);
}

template <typename Image>
void paintFrame(Image& image, const ImageInsets& frame, const ColorRGBA& color, const RenderRegion* region)
{
    using Sample = std::remove_pointer_t<decltype(image.buffer)>;
    if (!image.buffer)
        return;
    const BorderOutputPlace place(image.width, image.height, region);
    const int channels = image.channels;
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    Sample pixel[kMaxSampleChannels];
    // The colour is converted once here, before the rows run, and the threads only read it.
    for (int k = 0; k < channels && k < kMaxSampleChannels; ++k)
        pixel[k] = convertSample<Sample>(rgba[k < 4 ? k : 0]);
    // The frame's columns of a row that also holds picture, in image columns.
    const int leftEnd = std::clamp(frame.left - place.offsetX, place.firstColumn, place.endColumn);
    // Starting the clamp at leftEnd keeps the two strips from overlapping when the frame is wider
    // than the output. For an output 100 wide with a right frame of 10 and a part 30 wide at
    // offset 80, the columns inside end at 20 and the strip starts at 90 - 80 = 10, so columns 10
    // to 19 are painted.
    const int rightStart = std::clamp(place.width - frame.right - place.offsetX, leftEnd, place.endColumn);
    const auto paint = [&](Sample* row, int first, int end) {
        Sample* p = row + static_cast<std::size_t>(first) * channels;
        for (int x = first; x < end; ++x, p += channels)
            for (int k = 0; k < channels; ++k)
                p[k] = pixel[k];
    };
    // Each call writes only to its own row, so the rows can run in any order.
    parallelFor(0, image.height, [&](int y) {
        if (!place.rowInside(y))
            return;
        const int fy = place.offsetY + y;
        Sample* row = image.row(y);
        // Rows in the top or bottom frame are painted across their full width, corners included,
        // so the side strips are needed only for the rows between.
        if (fy < frame.top || fy >= place.height - frame.bottom) {
            paint(row, place.firstColumn, place.endColumn);
            return;
        }
        paint(row, place.firstColumn, leftEnd);
        paint(row, rightStart, place.endColumn);
    });
}

} // namespace

BorderOutputPlace::BorderOutputPlace(int imageWidth, int imageHeight, const RenderRegion* region)
{
    width = region ? region->fullWidth : imageWidth;
    height = region ? region->fullHeight : imageHeight;
    offsetX = region ? region->offsetX : 0;
    offsetY = region ? region->offsetY : 0;
    // A negative offset means the image starts before the output: at offset -5 the first column
    // inside is 5. Raising a negative image width to 0 keeps the clamp's bounds in order.
    firstColumn = std::clamp(-offsetX, 0, std::max(imageWidth, 0));
    // Clamped from firstColumn up, so an image wholly outside the output gets an empty range and
    // never a reversed one.
    endColumn = std::clamp(width - offsetX, firstColumn, std::max(imageWidth, 0));
}

void paintBorderFrame(FloatImage& image, const ImageInsets& frame, const ColorRGBA& color, const RenderRegion* region)
{
    paintFrame(image, frame, color, region);
}

void paintBorderFrame(ByteImage& image, const ImageInsets& frame, const ColorRGBA& color, const RenderRegion* region)
{
    paintFrame(image, frame, color, region);
}

int borderPixels(float v)
{
    // Clamping before the cast matters, because converting a float outside int's range is
    // undefined. Callers that want rounding add 0.5 first.
    return static_cast<int>(clampFloat(v, 0.0f, kLargestPixels));
}

void borderFittedSize(float aspect, float W, float H, bool stretch, float& width, float& height)
{
    width = W;
    height = H;
    if (stretch)
        return;
    // Aspect 1.5 in a 1000 x 1000 box keeps the width and gives a height of 1000 / 1.5 + 0.5,
    // truncated to 667. Aspect 0.5 keeps the height and gives a width of 500. The side that fills
    // the box is passed on unrounded.
    if (aspect > W / H)
        height = static_cast<float>(borderPixels(W / aspect + 0.5f));
    else
        width = static_cast<float>(borderPixels(aspect * H + 0.5f));
}

void borderVisibleSize(float sw, float sh, const float* crop, float degrees, bool withZeroAngle, float& w, float& h)
{
    w = sw;
    h = sh;
    if (degrees != 0.0f || withZeroAngle) {
        // Straightening zooms in until the turned picture fills its frame, so less of the source
        // shows and both sides shrink by that zoom.
        const float f = rotationFillScale(w, h, degrees);
        w *= 1.0f / f;
        h *= 1.0f / f;
    }
    if (crop) {
        // The fractions are of the size left after the zoom: 4000 wide with 0.1 cut from left and
        // right leaves 3200.
        w *= 1.0f - (crop[0] + crop[1]);
        h *= 1.0f - (crop[2] + crop[3]);
    }
}

ImageModBorder::ImageModBorder(GrowString name, GrowString title)
    : ImageMod(name, title)
{
    tags.append(kTagBorder);
}

float ImageModBorder::outputAspect(float inputAspect) const
{
    return inputAspect;
}

float ImageModBorder::openingAspect(float inputAspect) const
{
    return inputAspect;
}

void ImageModBorder::outputSize(float sw, float sh, const float* crop, float degrees, float& width, float& height) const
{
    borderVisibleSize(sw, sh, crop, degrees, false, width, height);
}

ImageInsets ImageModBorder::frameWidths(float, float, float) const
{
    return ImageInsets{};
}

// Shared by the framed and unframed calls. With framed false neither outputSize nor frameWidths is
// asked, which is how fitUnframed avoids a subclass's overrides.
template <typename Image>
Image* ImageModBorder::fit(const Image& source, Image* destination, float W, float H, const float* crop,
                           float degrees, bool stretch, bool framed)
{
    const float sw = static_cast<float>(source.width);
    const float sh = static_cast<float>(source.height);
    float vw;
    float vh;
    borderVisibleSize(sw, sh, crop, degrees, true, vw, vh);
    float ow = vw;
    float oh = vh;
    // Only the ratio of this size is used below; the pixel size comes from the requested box.
    if (framed)
        outputSize(sw, sh, crop, degrees, ow, oh);
    float w;
    float h;
    borderFittedSize(ow / oh, W, H, stretch, w, h);
    // The frame is measured on the fitted size before it is cut to whole pixels, and it also gets
    // the visible picture's own aspect.
    const ImageInsets frame = framed ? frameWidths(w, h, vw / vh) : ImageInsets{};
    Image* placed = transformed(source, wholePixels(w), wholePixels(h), crop, degrees, frame, destination);
    // The frame becomes the margins; a reused destination's or the source's own (which
    // an unscaled copy takes over) never pass for one.
    if (placed) {
        placed->marginLeft = frame.left;
        placed->marginRight = frame.right;
        placed->marginTop = frame.top;
        placed->marginBottom = frame.bottom;
    }
    return placed;
}

ByteImage* ImageModBorder::fitImageByte(const ByteImage& source, ByteImage* destination, float width, float height,
                                        const float* crop, float degrees, bool stretch)
{
    return fit(source, destination, width, height, crop, degrees, stretch, true);
}

FloatImage* ImageModBorder::fitImageFloat(const FloatImage& source, FloatImage* destination, float width,
                                          float height, const float* crop, float degrees, bool stretch)
{
    return fit(source, destination, width, height, crop, degrees, stretch, true);
}

ByteImage* ImageModBorder::fitUnframed(const ByteImage& source, ByteImage* destination, float width, float height,
                                       const float* crop, float degrees, bool stretch)
{
    return fit(source, destination, width, height, crop, degrees, stretch, false);
}

FloatImage* ImageModBorder::fitUnframed(const FloatImage& source, FloatImage* destination, float width,
                                        float height, const float* crop, float degrees, bool stretch)
{
    return fit(source, destination, width, height, crop, degrees, stretch, false);
}
