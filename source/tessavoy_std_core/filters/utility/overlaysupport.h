#pragma once

// What the filters that lay something on the picture (watermark, composite image, text
// overlay, dead pixel) share: where the rendered image lies on the full picture, the
// rectangle of the inset settings, the 16-bit work pixel of the overlays, and the
// picture file setting and shared picture record of the watermark and composite image.
//
// Geometry is measured on the full picture (the region's full size, offsets and pixel
// scale, or the image's own size without a region), so that a proxy or a part lands
// where it falls on the whole.

#include "media/intimagefile.h"
#include "utilities/growstring.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include <cstdint>
#include <memory>
#include <mutex>

class ImageMod;
class ImageModVariable;
struct RenderRegion;

// Pictures larger than this many pixels are not drawn: insets or aspect ratios far
// outside the image would otherwise ask for billions.
constexpr double kMaxOverlayPixels = 268435456.0; // 2^28

struct OverlayGeometry
{
    int fullWidth = 0; // W
    int fullHeight = 0; // H
    int offsetX = 0; // x0: the rendered image's left column on the full picture
    int offsetY = 0; // y0
    float pixelScale = 1.0f; // v: full-size pixels per rendered pixel, always a usable number
    int columns = 0; // of the image to visit: min(image width, W - x0)
    int rows = 0;
};

OverlayGeometry overlayGeometry(int imageWidth, int imageHeight, float imageScale, const RenderRegion* region);

// A pixel scale that is 0 or below, or no number, counts as 1.
inline float usablePixelScale(float v)
{
    return v > 0.0f && v < 3.0e38f ? v : 1.0f;
}

// The rectangle of four insets (left, top, right, bottom) in units of the mean side
// S = (W + H) / 2 of the full picture, in the rendered image's coordinates. False when
// an edge is no number or lies absurdly far out (beyond 2^30 pixels).
struct InsetRectangle
{
    float meanSide = 0.0f; // S
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
bool insetRectangle(const OverlayGeometry& geometry, const float insets[4], InsetRectangle& rectangle);

// The overlays' 16-bit work pixel: samples times 257, truncated (held to 0..65535) going
// in, times 1/257 coming out (8-bit results truncated).
inline uint16_t toWorkSample(float v)
{
    return saturateToWord(257.0f * v);
}
inline uint16_t toWorkSample(uint8_t v)
{
    return static_cast<uint16_t>(257 * v);
}
inline void fromWorkSample(float& sample, uint16_t w)
{
    sample = static_cast<float>(w) * 0.0038910506f;
}
inline void fromWorkSample(uint8_t& sample, uint16_t w)
{
    sample = static_cast<uint8_t>(static_cast<float>(w) * 0.0038910506f);
}

// Appends "File", a picture of any open-image type, and returns it.
ImageModVariable* addPictureFileVariable(ImageMod& filter);
// Appends "Opacity", 0..1 with both clamps, shown as 0..100.
ImageModVariable* addOpacityVariable(ImageMod& filter);

// After a change of setting: the record shared with the clones is made once a file is
// set, and its path emptied when the file changed, so that the next render reads the
// file again. Under the family's lock, since renders of clones read the record.
template <typename Record>
void pictureSettingChanged(std::mutex& familyLock, std::shared_ptr<Record>& record, const GrowString& path,
                           bool fileChanged)
{
    std::lock_guard<std::mutex> lock(familyLock);
    if (!record && path.length() > 0)
        record = std::make_shared<Record>();
    if (fileChanged && record) {
        record->path = GrowString("");
        record->failedPath = GrowString("");
    }
}

// Reads the record's picture file. The file is tried again on every render that needs
// it, but its failure is shown only once: its retries stay quiet until a read succeeds or
// the file setting changes (failedPath, the record's, names the file last shown failing).
inline bool loadPictureFile(const GrowString& path, IntImage& picture, GrowString& failedPath)
{
    const LoadFailureNotice notice = failedPath == path ? LoadFailureNotice::Quiet : LoadFailureNotice::Shown;
    if (loadIntImageFile(path.c_str(), picture, false, nullptr, nullptr, notice)) {
        failedPath = GrowString("");
        return true;
    }
    failedPath = path;
    return false;
}

// Shares the source's record, under the family's lock.
template <typename Record>
void sharePictureRecord(std::mutex& familyLock, std::shared_ptr<Record>& record, const std::shared_ptr<Record>& source)
{
    std::lock_guard<std::mutex> lock(familyLock);
    record = source;
}
