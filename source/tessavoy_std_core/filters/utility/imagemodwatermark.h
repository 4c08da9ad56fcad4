#pragma once

// ImageModWatermark ("Watermark"): draws a picture file (a logo, a signature) over the
// finished image at one of nine anchors, scaled to cover a box of "Scale" percent of
// the picture's sides, "Offset" (a fraction of the shorter side) from the edges, at an
// opacity. Masks before it have no effect on it.
//
// The file is read and scaled once per change of path or size into one record shared
// by the tray's filter and all its render clones. Every render, and every change of the
// record, happens under the process-wide watermarkImageLock.

#include "filters/engine/imagemod.h"
#include "utilities/intimage.h"

#include <memory>

enum WatermarkAnchor : int
{
    kAnchorLowerRight = 0,
    kAnchorLowerLeft = 1,
    kAnchorUpperRight = 2,
    kAnchorUpperLeft = 3,
    kAnchorLeft = 4,
    kAnchorRight = 5,
    kAnchorTop = 6,
    kAnchorBottom = 7,
    kAnchorCenter = 8,
};

class ImageModWatermark : public ImageMod
{
public:
    struct SharedImageInfo
    {
        IntImage picture{0, 0, IntImage::RGBA, IntImage::Depth16}; // as drawn
        int nativeWidth = 0; // of the file when last read; 0: never read
        int nativeHeight = 0;
        GrowString path; // the file the picture came from; empty forces a fresh read
        bool pictureIsNative = false; // the picture is still the file's, unscaled
        GrowString failedPath; // the file whose failed read was shown; its retries stay quiet
    };

    ImageModWatermark();

    // The record shared with the clones; null until a path is set.
    std::shared_ptr<SharedImageInfo> sharedImage() const { return shared; }

    void copySettingsFrom(const ImageMod& source) override;
    int stage() const override { return kStageOutput; }
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;
    bool supportsHoverPreview() const override { return false; }
    bool placedOnImage() const override { return true; }

private:
    template <typename Image>
    void render(Image& image, const FilterRenderContext* ctx);

    std::shared_ptr<SharedImageInfo> shared;
};
