/*
 * Draws the watermark in one locked pass: bring the shared record's picture up to date for the
 * file and size wanted, place it at its anchor on the full picture, then blend the part that falls
 * on the image at hand. Setting changes do no reading themselves; variableChanged only marks the
 * record stale, and the next render reads the file. Clones get the record through
 * copySettingsFrom, so a picture read or scaled by one of them serves the others. Settings are
 * fetched by position, which ties the render to the order in which the constructor adds them.
 */
#include "filters/utility/imagemodwatermark.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/utility/overlaysupport.h"
#include "media/intimagefile.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimageops.h"
#include "utilities/startupglobals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace {

// Indexed by WatermarkAnchor: the position of the chosen name is the value anchorCorner switches
// on, so both orders must change together.
const char* const kAnchorNames[] = {"Lower Right", "Lower Left", "Upper Right", "Upper Left", "Left",
                                    "Right",       "Top",        "Bottom",      "Center"};

// The mark's size in pixels as ints, when it is at least a pixel each way and not
// absurdly large.
bool markSize(double width, double height, int& w, int& h)
{
    // Written as a negated test so that a NaN side fails too. The product is taken in double and
    // cannot overflow as an int would; with both sides at least 1, passing it also keeps each side
    // within 2^28, so the casts below are in range.
    if (!(width >= 1.0 && height >= 1.0) || width * height > kMaxOverlayPixels)
        return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

// The top-left corner of a pw x ph mark at the anchor on a W x H picture with margin K;
// halves round toward zero.
void anchorCorner(int anchor, int64_t W, int64_t H, int64_t pw, int64_t ph, int64_t K, int64_t& x, int64_t& y)
{
    const int64_t right = W - pw - K;
    const int64_t bottom = H - ph - K;
    // The margin plays no part on a centred axis. A mark larger than the picture starts outside
    // it: widths 100 and 103 give -3 / 2 = -1.
    const int64_t middleX = (W - pw) / 2;
    const int64_t middleY = (H - ph) / 2;
    switch (anchor) {
    case kAnchorLowerLeft: x = K, y = bottom; break;
    case kAnchorUpperRight: x = right, y = K; break;
    case kAnchorUpperLeft: x = K, y = K; break;
    case kAnchorLeft: x = K, y = middleY; break;
    case kAnchorRight: x = right, y = middleY; break;
    case kAnchorTop: x = middleX, y = K; break;
    case kAnchorBottom: x = middleX, y = bottom; break;
    case kAnchorCenter: x = middleX, y = middleY; break;
    // Lower right, and also where a value without a case of its own ends up.
    default: x = right, y = bottom; break;
    }
}

} // namespace

ImageModWatermark::ImageModWatermark() : ImageMod(GrowString("Watermark"), GrowString("Watermark"))
{
    // The order of these calls fixes the indexes used elsewhere: 0 File, 1 Anchor, 2 Offset, 3
    // Scale, 4 Opacity. Inserting a setting shifts those after it and means changing render and
    // variableChanged as well.
    addPictureFileVariable(*this);
    GrowArray<GrowString> anchors;
    for (const char* name : kAnchorNames)
        anchors.append(GrowString(name));
    addVariable(ImageModVariable(GrowString("Anchor")).setChoice(anchors, kAnchorLowerRight));
    addVariable(ImageModVariable(GrowString("Offset")).setFloat(5.0f, 0.0f, 100.0f, true, true));
    addVariable(ImageModVariable(GrowString("Scale")).setFloat(15.0f, 0.0f, 100.0f, true, true));
    addOpacityVariable(*this);
    setDescription(GrowString("Add a watermark or other overlay to your image."));
}

void ImageModWatermark::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // A source of another class leaves the record alone. What is taken over is the pointer, not
    // the picture, so both filters then see the same reads and scalings.
    if (const auto* watermark = dynamic_cast<const ImageModWatermark*>(&source); watermark && watermark != this)
        sharePictureRecord(watermarkImageLock, shared, watermark->shared);
}

ImageMod* ImageModWatermark::clone() const
{
    // The new filter starts with default settings and no record; it joins this one's record only
    // through a later copySettingsFrom.
    return new ImageModWatermark();
}

void ImageModWatermark::variableChanged(int index)
{
    const ImageModVariable* file = variableAt(0);
    // Only File (index 0) makes the record stale. A new Scale needs no mark here, since render
    // compares the held picture with the size it wants.
    pictureSettingChanged(watermarkImageLock, shared, file ? file->filePath() : GrowString(""), index == 0);
}

void ImageModWatermark::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

void ImageModWatermark::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

// One body serves float and byte images; the overloads of toWorkSample and fromWorkSample absorb
// the difference in sample type.
template <typename Image>
void ImageModWatermark::render(Image& image, const FilterRenderContext* ctx)
{
    // Held to the end of the drawing, not just the loading: the row workers read record.picture,
    // which a clone's render could otherwise swap out under them.
    std::lock_guard<std::mutex> lock(watermarkImageLock);
    const ImageModVariable* file = variableAt(0);
    const GrowString path = file ? file->filePath() : GrowString("");
    if (path.length() == 0 || !shared || !image.buffer)
        return;
    const float offset = floatAt(2);
    const float s = floatAt(3) * 0.01f;
    const int anchor = choiceAt(1);
    const double opacity = floatAt(4);
    const OverlayGeometry g = overlayGeometry(image.width, image.height, image.scale, contextRegion(ctx));
    // Offset is a percentage of half the shorter side: the default 5 on a 1000 x 800 picture gives
    // 5 * 800 * 0.005 = 20 pixels.
    const int64_t K = saturateToInt(offset * static_cast<float>(std::min(g.fullWidth, g.fullHeight)) * 0.005f);
    SharedImageInfo& record = *shared;

    // The file's own picture, read once per path. A failed read keeps what the record
    // held, and is not tried twice in one render.
    bool readFailed = false;
    // The path is not empty here, so a record whose path was cleared by a change of File fails the
    // comparison and is read anew.
    if (!(record.nativeWidth > 0 && record.nativeHeight > 0 && record.path == path)) {
        IntImage read;
        readFailed = !loadPictureFile(path, read, record.failedPath);
        if (!readFailed) {
            record.picture.swap(read);
            record.nativeWidth = record.picture.width;
            record.nativeHeight = record.picture.height;
            record.pictureIsNative = true;
            record.path = path;
        }
    }
    if (record.nativeWidth <= 0 || record.nativeHeight <= 0)
        return;

    // The mark covers the box, keeping the aspect of the size read; Scale 0 is the
    // file's own size at this pixel scale.
    int tw = 0;
    int th = 0;
    const bool asRead = !(s > 0.0f) && g.pixelScale == 1.0f;
    if (s > 0.0f) {
        const int boxW = saturateToInt(static_cast<float>(g.fullWidth) * s);
        const int boxH = saturateToInt(static_cast<float>(g.fullHeight) * s);
        if (boxW < 1 || boxH < 1)
            return;
        // The side that would fall short of the box is set to the box, and the other overshoots.
        // In a 500 x 400 box (1.25), a 400 x 100 file (4.0) becomes 1600 x 400, and a 100 x 200
        // file (0.5) becomes 500 x 1000.
        const float a = static_cast<float>(record.nativeWidth) / static_cast<float>(record.nativeHeight);
        const bool wider = a > static_cast<float>(boxW) / static_cast<float>(boxH);
        const double w = wider ? static_cast<double>(static_cast<float>(boxH) * a) : boxW;
        const double h = wider ? boxH : static_cast<double>(static_cast<float>(boxW) / a);
        if (!markSize(w, h, tw, th))
            return;
    } else {
        // A reduced render needs a reduced mark: at pixel scale 2 a 400 x 100 file is drawn as 200
        // x 50.
        const float inverse = 1.0f / g.pixelScale;
        if (!markSize(static_cast<float>(record.nativeWidth) * inverse, static_cast<float>(record.nativeHeight) * inverse,
                      tw, th))
            return;
    }
    const IntImage& current = record.picture;
    // One side must match and the other may be larger, so a picture that overshoots the target is
    // used as it is instead of being scaled again on every render.
    const bool fits = (current.width == tw && current.height >= th) || (current.height == th && current.width >= tw);
    if ((record.path != path || !fits) && !readFailed) {
        IntImage read;
        const IntImage* native = nullptr;
        // Unscaled pixels still in the record can be scaled directly. Once they have been replaced
        // by a scaled copy, the file is read again, so that one scaling is never built on another.
        // If that read fails, the picture already held is drawn.
        if (record.pictureIsNative && record.path == path)
            native = &record.picture;
        else if (loadPictureFile(path, read, record.failedPath))
            native = &read;
        if (native && asRead) {
            if (native == &read)
                record.picture.swap(read);
            record.pictureIsNative = true;
            record.path = path;
        } else if (native) {
            // Scaled into a separate image because the source may be record.picture itself; the
            // swap comes after the last use of native.
            IntImage scaled(0, 0, IntImage::RGBA, IntImage::Depth16);
            scaleToFill(*native, tw, th, &scaled);
            record.picture.swap(scaled);
            record.pictureIsNative = false;
            record.path = path;
        }
    }

    // From here the picture's real size counts, not tw x th, as the two can differ.
    const IntImage& picture = record.picture;
    const int64_t pw = picture.width;
    const int64_t ph = picture.height;
    if (!picture.data || pw <= 0 || ph <= 0)
        return;
    int64_t left = 0;
    int64_t top = 0;
    anchorCorner(anchor, g.fullWidth, g.fullHeight, pw, ph, K, left, top);
    // Cuts the mark to the columns present in this image. With left 880, width 100, offset 900 and
    // 100 columns, -20 is held to 0 and the end is 80; column 0 then shows picture column 900 -
    // 880 = 20. Holding columns at 0 or more, and the end at first or more, keeps the bounds of
    // clamp in order.
    const int first = static_cast<int>(std::clamp<int64_t>(left - g.offsetX, 0, std::max(g.columns, 0)));
    const int end = static_cast<int>(std::clamp<int64_t>(left + pw - g.offsetX, first, std::max(g.columns, 0)));
    const int firstRow = static_cast<int>(std::clamp<int64_t>(top - g.offsetY, 0, std::max(g.rows, 0)));
    const int endRow = static_cast<int>(std::clamp<int64_t>(top + ph - g.offsetY, firstRow, std::max(g.rows, 0)));
    if (first >= end)
        return;
    const int channels = image.channels;
    // Each call writes only its own row and has its own work pixel; the picture is only read.
    parallelFor(firstRow, endRow, [&](int r) {
        const int py = static_cast<int>(g.offsetY + r - top);
        auto* p = image.row(r) + static_cast<std::size_t>(first) * channels;
        uint16_t work[4] = {0, 0, 0, 65535};
        double colour[4];
        for (int c = first; c < end; ++c, p += channels) {
            picture.pixelNormalized(static_cast<int>(g.offsetX + c - left), py, colour);
            for (int k = 0; k < channels; ++k)
                work[k] = toWorkSample(p[k]);
            // The work pixel is reused along the row, so opacity is set afresh for images that
            // bring no alpha.
            if (channels < 4)
                work[3] = 65535;
            const double a = colour[3] * opacity;
            if (a != 0.0)
                paintColorOverRgba16(work, BlendColor{colour[0], colour[1], colour[2], a});
            // Written back even where nothing was blended. Bytes survive the trip (200 becomes
            // 51400 and returns as 200), while float samples under the mark come back held to
            // 0..255 in steps of 1/257.
            for (int k = 0; k < channels; ++k)
                fromWorkSample(p[k], work[k]);
        }
    });
}
