#pragma once

// ImageModImageSelector ("Painted Mask"): limits the next filter to the areas the user
// painted with the brush. Its weights come from a square 16-bit grey mask stretched over
// the whole uncropped picture, each axis by itself, so a stroke stays where it was
// painted at any zoom, crop or proxy scale; "Extra Smoothing" reads a blurred copy.
//
// The mask lives in a PaintedMaskPair shared by the selector, every selector copied
// from it and the painting tools, with one lock. Whoever reads or writes the painted
// mask holds that lock; a render takes it only in prepareMask, to take an unchanging
// copy of what it reads (a new one only after a change), so a stroke lands between
// renders, never inside one, and never waits for a render's kernels:
//
//     std::shared_ptr<PaintedMaskPair> pair = selector.maskPair();
//     {
//         PaintedMaskPair::Lock lock = pair->lock();
//         IntImage& mask = lock.write(); // the next render reads what is written here
//         ...
//     }

#include "filters/engine/imagemodpositionselector.h"
#include "utilities/intimage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class PaintedMaskPair
{
public:
    static constexpr int kSide = 2000; // both masks are kSide x kSide, 16-bit grey
    static constexpr int kSmoothingFactor = 1000; // blur radius = trunc(smoothing^3 * factor)

    // The pair's lock, held while it lives.
    class Lock
    {
    public:
        explicit Lock(PaintedMaskPair& pair)
            : pair_(pair)
            , guard_(pair.mutex_)
        { }
        const IntImage& read() const { return *pair_.painted_; }
        // Marks the mask changed: renders prepared after the lock goes read the change.
        IntImage& write()
        {
            pair_.markChanged();
            return *pair_.painted_;
        }

    private:
        PaintedMaskPair& pair_;
        std::lock_guard<std::mutex> guard_;
    };

    PaintedMaskPair(); // both masks cleared to 0 (not painted)
    PaintedMaskPair(const PaintedMaskPair&) = delete;
    PaintedMaskPair& operator=(const PaintedMaskPair&) = delete;

    Lock lock() { return Lock(*this); }
    // A copy of the painted mask as it is now, taken under the lock.
    IntImage snapshot();
    // Records a change to the painted mask (one written under a lock taken before).
    void markChanged() { changes_.fetch_add(1); }
    std::uint64_t changeCount() const { return changes_.load(); }

    // The painted mask itself; read or write it only under the lock.
    const std::shared_ptr<IntImage>& painted() const { return painted_; }

    // For a render: an unchanging image of the mask as it is now, blurred with the radius
    // when it is at least 1, and the change count it stands for. The copy and the blur
    // are made under the lock once per change and shared by every render that asks for
    // the same; null when a mask cannot be allocated.
    std::shared_ptr<const IntImage> renderMask(int smoothingRadius, std::uint64_t& changes);

private:
    // Refreshes copy from the painted mask, in place unless a render still reads it.
    bool refresh(std::shared_ptr<IntImage>& copy);

    std::mutex mutex_; // guards everything below but the change count
    std::shared_ptr<IntImage> painted_;
    std::shared_ptr<IntImage> smoothed_; // painted_ blurred, as of smoothedAt_
    std::shared_ptr<IntImage> plain_; // painted_ copied, as of plainAt_
    std::uint64_t smoothedAt_ = UINT64_MAX;
    int smoothedRadius_ = 0;
    std::uint64_t plainAt_ = UINT64_MAX;
    std::atomic<std::uint64_t> changes_{0};
};

class ImageModImageSelector : public ImageModPositionSelector
{
public:
    ImageModImageSelector();

    // The painted mask, made with its pair (both masks cleared) on the first call, which
    // prints "MADE ACTUAL IMAGE %p". Read or write it only under the pair's lock.
    std::shared_ptr<IntImage> maskImage();
    // The pair holding the mask and its lock, made as by maskImage on the first call.
    std::shared_ptr<PaintedMaskPair> maskPair();

    ImageMod* clone() const override; // no mask until the settings are copied
    // Another painted mask's settings and its mask pair, which both then share.
    void copySettingsFrom(const ImageMod& source) override;
    // Equal settings and the same mask in the same state, so a render's cached image
    // never outlives a stroke.
    bool equals(const ImageMod& other) const override;
    // A change reported on "Image Tag" (the paint control's) counts as a change of the mask.
    void variableChanged(int index) override;

protected:
    void prepareGeometry(int width, int height, float imageScale, const RenderRegion* region) override;
    float weightAt(int x, int y) const override;
    void rowWeights(int y, int width, float* weights) const override;

private:
    std::uint64_t maskState() const;
    const uint16_t* maskRow(int y) const;
    float weightInRow(const uint16_t* row, int x) const;

    std::shared_ptr<PaintedMaskPair> pair; // null until made or shared

    // Prepared state.
    std::shared_ptr<const IntImage> active; // what the weights read; null: no mask
    double scaleX = 1.0; // rendered pixel (plus offset) to mask pixel
    double scaleY = 1.0;
    int offsetX = 0;
    int offsetY = 0;
    bool normal = true; // "Method" is not "Inverted"
    bool prepared = false;
    std::uint64_t preparedChanges = 0; // the mask's change count the render reads
};
