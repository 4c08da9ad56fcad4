#pragma once

// Custom file border ("Image Border"): a picture border from the user's own PNG or TIFF,
// whose see-through middle shows the photo. It holds a picture border made from the
// file and hands it every border operation; without a file, or while the file does not
// load, the photo stays unframed at its visible size (each call tries to load it again).

#include "filters/looks/imagemodborderfile.h"

#include <memory>

class ImageModBorderFileCustom : public ImageModBorder
{
public:
    // The picture border of the file, or none; the geometry operations, const to their
    // callers, build it when it is missing.
    mutable std::unique_ptr<ImageModBorderFile> inner;

    // Variable 0 "File": no path, the file types "png", "tif" and "tiff".
    ImageModBorderFileCustom();

    // Makes the inner border again from the File path (none for an empty path or a file
    // that does not load).
    void rebuildPicture() const;

    float outputAspect(float inputAspect) const override;
    float openingAspect(float inputAspect) const override;
    void outputSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees, float& width,
                    float& height) const override;
    ByteImage* fitImageByte(const ByteImage& source, ByteImage* destination, float width, float height,
                            const float* cropFractions, float degrees, bool stretch) override;
    FloatImage* fitImageFloat(const FloatImage& source, FloatImage* destination, float width, float height,
                              const float* cropFractions, float degrees, bool stretch) override;
    // Also takes a copy of the other custom border's picture border, which belongs to
    // the file it copies.
    void copySettingsFrom(const ImageMod& source) override;
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;

private:
    // The inner border, built first when there is none.
    ImageModBorderFile* picture() const;
};
