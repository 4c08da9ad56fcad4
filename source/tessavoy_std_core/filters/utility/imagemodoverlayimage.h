#pragma once

// ImageModOverlayImage ("Composite Image"): lays a picture file over the image inside a
// rectangle ("Bounds", four insets in units of the mean side) with an opacity and one
// of the eleven blend modes, limited by the mask before it. The picture covers the
// rectangle keeping its aspect ratio, centred on it, and is drawn where it overflows it
// too, up to the image edges.
//
// The file is read once per path and scaled once per change of the rectangle's size
// into one record shared by the tray's filter and all its render clones. Every render,
// and every change of the record, happens under the process-wide overlayImageLock.

#include "filters/engine/imagemod.h"
#include "utilities/intimage.h"

#include <memory>

class ImageModOverlayImage : public ImageMod
{
public:
    struct SharedImageInfo
    {
        IntImage unscaled{0, 0, IntImage::RGBA, IntImage::Depth16}; // the file's picture
        IntImage scaled{0, 0, IntImage::RGBA, IntImage::Depth16};   // to the current rectangle
        GrowString path; // the file unscaled came from; empty forces a fresh read
        bool scaledIsCurrent = false; // scaled was made from the current unscaled picture
        GrowString failedPath; // the file whose failed read was shown; its retries stay quiet
    };

    ImageModVariable* boundsVariable = nullptr; // "Bounds"

    ImageModOverlayImage();

    // The record shared with the clones; null until a path is set.
    std::shared_ptr<SharedImageInfo> sharedImage() const { return shared; }

    void copySettingsFrom(const ImageMod& source) override;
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
