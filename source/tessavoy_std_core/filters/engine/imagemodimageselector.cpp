/*
 * Reads mask weights from a shared painted image, mapping rendered pixels to mask pixels. Painting
 * raises a change count in PaintedMaskPair; renderMask compares it with the counts its two cached
 * copies were made at and refreshes the one asked for when it is stale. prepareGeometry takes that
 * copy together with the scales and offsets, and the weight methods then work from it without the
 * lock. The same count feeds equals, so two selectors sharing a pair still differ once a stroke
 * lies between them.
 */
#include "filters/engine/imagemodimageselector.h"

#include "filters/engine/renderregion.h"
#include "utilities/intimageops.h"

#include <cmath>
#include <cstdio>

namespace {

enum Setting { kImageTag, kBrushFlow, kBrushSharpness, kExtraSmoothing, kMethod };

constexpr float kInv65535 = 1.5259022e-05f;

std::shared_ptr<IntImage> clearedMask()
{
    auto mask = std::make_shared<IntImage>(PaintedMaskPair::kSide, PaintedMaskPair::kSide, IntImage::Grey,
                                           IntImage::Depth16);
    fill(*mask, BlendColor{ 0.0, 0.0, 0.0, 0.0 }, false);
    return mask;
}

// Rendered pixels to mask pixels along one axis of the region: the mask spans the whole
// uncropped picture. An axis of one pixel (or none) maps to 0.
double axisScale(int size, int margins)
{
    if (size <= 1)
        return 0.0;
    // With 1000 pixels and no margins the scale is 1999 / 999, so pixel 999 reads mask pixel 1999.
    // With 1000 more pixels cropped away, uncropped is 2 and the scale halves to about 1.0005.
    const float uncropped = static_cast<float>(size + margins) / static_cast<float>(size);
    return static_cast<double>(PaintedMaskPair::kSide - 1) / static_cast<double>(size - 1) /
           static_cast<double>(uncropped);
}

// A cropped picture's last column or row can map one past the mask: it reads the edge.
inline int maskIndex(int position, int offset, double scale)
{
    const double p = static_cast<double>(position + offset) * scale;
    // Written so that a NaN also ends here, before the cast to int.
    if (!(p > 0.0))
        return 0;
    return p < static_cast<double>(PaintedMaskPair::kSide - 1) ? static_cast<int>(p) : PaintedMaskPair::kSide - 1;
}

// "Extra Smoothing" as a blur radius; a value outside 0..1 (or not a number) from a
// document is held to the range first.
int smoothingRadius(float s)
{
    if (!(s > 0.0f))
        return 0;
    if (s > 1.0f)
        s = 1.0f;
    // The cube gives fine control at the low end: 0.5 gives 125, while 0.05 gives 0.125, cut to 0,
    // which renderMask treats as no blur.
    return static_cast<int>(s * s * s * static_cast<float>(PaintedMaskPair::kSmoothingFactor));
}

} // namespace

PaintedMaskPair::PaintedMaskPair()
    : painted_(clearedMask())
    , smoothed_(clearedMask())
{ }

IntImage PaintedMaskPair::snapshot()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return *painted_;
}

// The caller holds mutex_. A copy still used by a render is left to that render and a new image
// takes its place; false means the copy failed or has no pixels.
bool PaintedMaskPair::refresh(std::shared_ptr<IntImage>& copy)
{
    // Only renders hold the copies besides this pair, and they get them under the lock,
    // so a count of one cannot grow while the copy is rewritten.
    if (!copy || copy.use_count() > 1)
        copy = std::make_shared<IntImage>();
    return copy->copyFrom(*painted_) && copy->data;
}

std::shared_ptr<const IntImage> PaintedMaskPair::renderMask(int radius, std::uint64_t& changes)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Read once, before copying. A change marked while the copy is made then leaves the stored
    // count behind, and the next call copies again.
    const std::uint64_t now = changes_.load();
    changes = now;
    if (!painted_->data)
        return nullptr;
    if (radius >= 1) {
        if (smoothedAt_ != now || smoothedRadius_ != radius) {
            // Marked stale before the work starts, so a failed refresh is not taken for a finished
            // copy by the next call.
            smoothedAt_ = UINT64_MAX;
            if (!refresh(smoothed_))
                return nullptr;
            // The blur works in place on a fresh copy of the painted mask, so changing the radius
            // never blurs an already blurred image. One radius is kept at a time: renders
            // alternating between two radii blur again each time.
            boxBlur3(*smoothed_, radius);
            smoothedAt_ = now;
            smoothedRadius_ = radius;
        }
        return smoothed_;
    }
    // Kept apart from the blurred copy, so selectors sharing the pair with and without smoothing
    // don't displace each other's image.
    if (plainAt_ != now) {
        plainAt_ = UINT64_MAX;
        if (!refresh(plain_))
            return nullptr;
        plainAt_ = now;
    }
    return plain_;
}

ImageModImageSelector::ImageModImageSelector()
    : ImageModPositionSelector(GrowString("Painted Mask"), GrowString("Painted Mask"))
{
    // The settings are added in the order of Setting, since they are read back by those indices.
    ImageModVariable* tag = addVariable(ImageModVariable("Image Tag").setTag("ImageModImageSelector Image"));
    tag->helpText = "Change the brush radius by scrolling while holding Control. Hold Shift to erase, or Alt to "
                    "enable panning.";
    addVariable(ImageModVariable("Brush Flow").setFloat(0.2f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable("Brush Sharpness").setFloat(0.2f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable("Extra Smoothing").setFloat(0.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable("Method").setChoice({ GrowString("Normal"), GrowString("Inverted") }, 0));
    addPreviewColorVariable();
    setDescription(GrowString("Place to the left of a tile (or nested group of tiles) to make that tile only affect "
                              "painted areas in the image mask."));
}

std::shared_ptr<PaintedMaskPair> ImageModImageSelector::maskPair()
{
    // Putting this off until a mask is wanted matters for memory: the pair starts with two images
    // of 2000 x 2000 x 2 bytes, 8 million bytes each.
    if (!pair) {
        pair = std::make_shared<PaintedMaskPair>();
        std::printf("MADE ACTUAL IMAGE %p\n", static_cast<void*>(pair->painted().get()));
        std::fflush(stdout);
    }
    return pair;
}

std::shared_ptr<IntImage> ImageModImageSelector::maskImage()
{
    return maskPair()->painted();
}

ImageMod* ImageModImageSelector::clone() const
{
    return new ImageModImageSelector();
}

void ImageModImageSelector::copySettingsFrom(const ImageMod& source)
{
    ImageModPositionSelector::copySettingsFrom(source);
    if (const auto* other = dynamic_cast<const ImageModImageSelector*>(&source); other && other != this) {
        // Only the pointer is copied, so strokes made through either selector show in both.
        // Clearing prepared makes maskState follow the live count until this selector is prepared
        // itself.
        pair = other->pair;
        prepared = false;
        active.reset();
    }
}

// The mask state a selector stands for: the one its last render read, or for a selector
// not rendered (the tray's, the display's copies) the mask as it is now.
std::uint64_t ImageModImageSelector::maskState() const
{
    if (!pair)
        return 0;
    return prepared ? preparedChanges : pair->changeCount();
}

bool ImageModImageSelector::equals(const ImageMod& other) const
{
    if (!ImageModPositionSelector::equals(other))
        return false;
    const auto* painted = dynamic_cast<const ImageModImageSelector*>(&other);
    // The pairs must be compared too: a selector without a pair and one with a new, unpainted pair
    // both report state 0.
    return painted && painted->pair == pair && painted->maskState() == maskState();
}

void ImageModImageSelector::variableChanged(int index)
{
    if (index == kImageTag && pair)
        pair->markChanged();
}

void ImageModImageSelector::prepareGeometry(int, int, float, const RenderRegion* region)
{
    // Letting go of the last render's image first allows refresh to reuse it when no one else
    // holds it. It also leaves no mask in place if the method returns early.
    active.reset();
    scaleX = scaleY = 0.0;
    offsetX = offsetY = 0;
    normal = choiceAt(kMethod) == 0;
    if (!pair || !region)
        return;
    const RenderRegion& r = *region;
    scaleX = axisScale(r.fullWidth, r.cropRight + r.cropLeft);
    scaleY = axisScale(r.fullHeight, r.cropBottom + r.cropTop);
    // Region offset plus left crop turns a rendered column into a column of the uncropped picture,
    // which is what axisScale's factor expects.
    offsetX = r.offsetX + r.cropLeft;
    offsetY = r.offsetY + r.cropTop;
    active = pair->renderMask(smoothingRadius(floatAt(kExtraSmoothing)), preparedChanges);
    prepared = true;
}

// Needs active to be set; both callers check it first.
const uint16_t* ImageModImageSelector::maskRow(int y) const
{
    return active->data16() + static_cast<std::size_t>(maskIndex(y, offsetY, scaleY)) * PaintedMaskPair::kSide;
}

inline float ImageModImageSelector::weightInRow(const uint16_t* row, int x) const
{
    const float v = static_cast<float>(row[maskIndex(x, offsetX, scaleX)]) * kInv65535;
    return normal ? v : 1.0f - v;
}

void ImageModImageSelector::rowWeights(int y, int width, float* weights) const
{
    // No mask counts as nothing painted: weight 0, or 1 when inverted, the same as a mask full of
    // zeros.
    if (!active) {
        for (int x = 0; x < width; ++x)
            weights[x] = normal ? 0.0f : 1.0f;
        return;
    }
    const uint16_t* row = maskRow(y);
    for (int x = 0; x < width; ++x)
        weights[x] = weightInRow(row, x);
}

float ImageModImageSelector::weightAt(int x, int y) const
{
    if (!active)
        return normal ? 0.0f : 1.0f;
    return weightInRow(maskRow(y), x);
}
