/*
 * Blends a picture from a file over the image, with one render template serving float and byte
 * images. render loads the file when its path differs from the record's, scales the picture to
 * cover the bounds rectangle, clips it to the rendered region and blends row by row. The loaded
 * and scaled pictures stay in the shared record between renders, so both steps are skipped while
 * path and size still fit.
 */
#include "filters/utility/imagemodoverlayimage.h"

#include "filters/engine/blendmodes.h"
#include "filters/engine/filterrows.h"
#include "filters/utility/overlaysupport.h"
#include "media/intimagefile.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimageops.h"
#include "utilities/startupglobals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>

ImageModOverlayImage::ImageModOverlayImage() : ImageMod(GrowString("Composite Image"), GrowString("Composite Image"))
{
    // render reads the settings by position (file 0, opacity 2, blend mode 3), so the order of
    // these additions must not change.
    addPictureFileVariable(*this);
    boundsVariable = addVariable(ImageModVariable(GrowString("Bounds")).setBoundary(0.0f, 0.0f, 0.0f, 0.0f));
    addOpacityVariable(*this);
    addVariable(ImageModVariable(GrowString("Blend Mode")).setChoice(blendModeNames(), kBlendOverlay));
    setDescription(GrowString("Overlay another image on top of your image using the specified blend mode and opacity."));
}

void ImageModOverlayImage::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // Copying from itself or from another kind of filter leaves the picture record alone.
    if (const auto* overlay = dynamic_cast<const ImageModOverlayImage*>(&source); overlay && overlay != this)
        sharePictureRecord(overlayImageLock, shared, overlay->shared);
}

ImageMod* ImageModOverlayImage::clone() const
{
    return new ImageModOverlayImage();
}

void ImageModOverlayImage::variableChanged(int index)
{
    const ImageModVariable* file = variableAt(0);
    pictureSettingChanged(overlayImageLock, shared, file ? file->filePath() : GrowString(""), index == 0);
}

void ImageModOverlayImage::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

void ImageModOverlayImage::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

namespace {

constexpr double kInverse65535 = 1.5259021896696422e-05; // as IntImage::pixelNormalized reads 16 bits

} // namespace

template <typename Image>
void ImageModOverlayImage::render(Image& image, const FilterRenderContext* ctx)
{
    if (!shared || !image.buffer)
        return;
    // Held until the drawing ends, because the rows read the scaled picture directly from the
    // record, which another render could otherwise replace.
    std::lock_guard<std::mutex> lock(overlayImageLock);
    const ImageModVariable* file = variableAt(0);
    const GrowString path = file ? file->filePath() : GrowString("");
    if (path.length() == 0)
        return;
    SharedImageInfo& record = *shared;
    if (!(record.path == path)) {
        IntImage read;
        // The record takes the new path only together with its picture, so path and pixels stay
        // matched. Clearing scaledIsCurrent forces a new scaled copy even when the target size is
        // the same.
        if (loadPictureFile(path, read, record.failedPath)) {
            record.unscaled.swap(read);
            record.path = path;
            record.scaledIsCurrent = false;
        }
    }
    const IntImage& unscaled = record.unscaled;
    if (!unscaled.data || unscaled.width <= 0 || unscaled.height <= 0)
        return;

    const int mode = choiceAt(3);
    const ImageModVariableDataBoundary* bounds = boundsVariable ? boundsVariable->boundaryData() : nullptr;
    const float noInsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const double opacity = floatAt(2);
    const OverlayGeometry g = overlayGeometry(image.width, image.height, image.scale, contextRegion(ctx));
    InsetRectangle rect;
    if (!insetRectangle(g, bounds ? bounds->rect : noInsets, rect))
        return;
    const double spanX = static_cast<double>(rect.right) - rect.left;
    const double spanY = static_cast<double>(rect.bottom) - rect.top;
    // The span may be negative when the edges are swapped, so its absolute value is rounded to the
    // nearest pixel.
    const int tw = static_cast<int>(std::fabs(spanX) + 0.5);
    const int th = static_cast<int>(std::fabs(spanY) + 0.5);

    // The picture covers the rectangle, keeping its aspect; rebuilt only when its size
    // is off by more than a pixel. A rectangle collapsed both ways takes the file's size.
    IntImage& scaled = record.scaled;
    // One side has to match within a pixel while the other may overhang: for a 300 x 200 target, a
    // 300 x 225 picture is kept.
    const bool fits = record.scaledIsCurrent && ((std::abs(scaled.width - tw) <= 1 && scaled.height >= th - 1) ||
                                                 (std::abs(scaled.height - th) <= 1 && scaled.width >= tw - 1));
    if (!fits) {
        const float a = static_cast<float>(unscaled.width) / static_cast<float>(unscaled.height);
        // A 400 x 300 picture on a 300 x 200 target has a of about 1.33, below 1.5, so the width
        // decides and the result is about 300 x 225, overhanging in height. A target height of 0
        // is handled apart to avoid dividing by it.
        const bool byWidth = th > 0 ? a <= static_cast<float>(tw) / static_cast<float>(th) : tw > 0;
        const double w = byWidth ? tw : static_cast<double>(static_cast<float>(th) * a);
        const double h = byWidth ? static_cast<double>(static_cast<float>(tw) / a) : th;
        const double area = w < 1.0 || h < 1.0 ? static_cast<double>(unscaled.width) * unscaled.height : w * h;
        // Checked before scaling, so an oversized result is never allocated; the overlay is then
        // not drawn. The area is computed in double because an int product could overflow.
        if (area > kMaxOverlayPixels)
            return;
        scaleToFill(unscaled, static_cast<int>(w), static_cast<int>(h), &scaled);
        // A failed scaling leaves the flag false, so the next render tries again.
        record.scaledIsCurrent = scaled.data != nullptr;
    }
    // The scaled picture is made as 16-bit RGBA, which the drawing reads in place.
    if (!scaled.data || scaled.width <= 0 || scaled.height <= 0 || scaled.layout != IntImage::RGBA ||
        scaled.depth != IntImage::Depth16)
        return;

    // Centred on the rectangle, in full-picture coordinates; halves round toward zero.
    const int64_t sw = scaled.width;
    const int64_t sh = scaled.height;
    const int64_t W = g.fullWidth;
    const int64_t H = g.fullHeight;
    // dx is the distance from the centre of the full picture to the centre of the rectangle;
    // adding offsetX moves the rectangle from region to full coordinates. With W = 1000, offset 0
    // and a rectangle from 100 to 400, dx is 250 - 500 = -250, so a 400 wide picture starts at 300
    // - 250 = 50.
    const int64_t dx = static_cast<int64_t>(spanX * 0.5 + rect.left - static_cast<double>(W) * 0.5 + g.offsetX);
    const int64_t dy = static_cast<int64_t>(spanY * 0.5 + rect.top - static_cast<double>(H) * 0.5 + g.offsetY);
    const int64_t left = (W - sw) / 2 + dx;
    const int64_t top = (H - sh) / 2 + dy;
    const int64_t columns = std::max(g.columns, 0);
    const int64_t rows = std::max(g.rows, 0);
    // Clipped in 64 bits before narrowing to int. Using first as the lower bound for end makes a
    // picture wholly outside the region give an empty range, not a negative one.
    const int first = static_cast<int>(std::clamp<int64_t>(left - g.offsetX, 0, columns));
    const int end = static_cast<int>(std::clamp<int64_t>(left + sw - g.offsetX, first, columns));
    const int firstRow = static_cast<int>(std::clamp<int64_t>(top - g.offsetY, 0, rows));
    const int endRow = static_cast<int>(std::clamp<int64_t>(top + sh - g.offsetY, firstRow, rows));
    if (first >= end)
        return;
    const int channels = image.channels;
    const IntImage& picture = scaled;
    filterrows::forEachRow(image, ctx, [&](int r, const float* weights) {
        if (r < firstRow || r >= endRow)
            return;
        // Row of the scaled picture under image row r: with offsetY 0 and top -20, image row 0
        // reads picture row 20. The firstRow and endRow test above keeps py within the picture.
        const int64_t py = g.offsetY + r - top;
        // Starts at the first visible column, with 4 samples to a pixel and rows of sw pixels
        // lying directly after one another.
        const uint16_t* q = picture.data16() + (py * sw + (g.offsetX + first - left)) * 4;
        auto* p = image.row(r) + static_cast<std::size_t>(first) * channels;
        uint16_t work[4] = {0, 0, 0, 65535};
        double colour[4];
        for (int c = first; c < end; ++c, p += channels, q += 4) {
            for (int k = 0; k < 4; ++k)
                colour[k] = q[k] * kInverse65535;
            const double weight = weights ? weights[c] : 1.0;
            for (int k = 0; k < channels; ++k)
                work[k] = toWorkSample(p[k]);
            // Set again for each pixel, since the blend leaves its result in work and an image
            // without alpha has to count as opaque.
            if (channels < 4)
                work[3] = 65535;
            // Mask weight and opacity scale only the picture's alpha, not its colour: alpha 0.5
            // under a mask weight of 0.5 enters as 0.25 times the opacity.
            blendPixel16(work, BlendColor{colour[0], colour[1], colour[2], colour[3] * weight * opacity}, mode);
            for (int k = 0; k < channels; ++k)
                fromWorkSample(p[k], work[k]);
        }
    });
}
