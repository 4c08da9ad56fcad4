#pragma once

// Picture border: frames the output with an RGBA picture (a film edge, a slide mount,
// a print card) whose see-through middle shows the photo. The geometry stage sizes the
// output to the picture's proportions and places the photo in the opening; the filter
// pass lays the picture, scaled to the output, over the result. A picture of the other
// orientation than the output is turned a quarter clockwise.
//
// The built-in borders are made from resource pictures with setImages; a user's own
// picture through the path constructor, which finds the opening itself. The scaled
// picture is shared by a border and its render clones and rebuilt under
// borderPictureLock, which every picture border holds for a whole process call.

#include "filters/looks/imagemodborder.h"
#include "utilities/byteimage.h"

#include <memory>

struct BorderImageRef
{
    GrowString path; // a file, or a resource path beginning ":/"
    int width = 0;   // nominal size
    int height = 0;

    BorderImageRef() = default;
    BorderImageRef(GrowString path, int width, int height);
};

// The picture a border last laid over an output, guarded by borderPictureLock: the
// decoded picture and its copy scaled (and turned) to the output's size.
struct BorderPictureCache
{
    GrowString decodedPath;
    std::unique_ptr<ByteImage> decoded; // 4 channels, in the picture's own orientation
    GrowString scaledPath;
    std::unique_ptr<ByteImage> scaled; // 4 channels, the output's size and orientation
};

class ImageModBorderFile : public ImageModBorder
{
public:
    float left = 0.0f; // the opening's insets: fractions of the picture's width...
    float right = 0.0f;
    float top = 0.0f; // ...and height
    float bottom = 0.0f;
    float aspect = -1.0f; // the full picture's nominal width / height, -1 without a size
    BorderImageRef full;
    BorderImageRef thumbnail;
    std::shared_ptr<BorderPictureCache> cache; // shared with clones

    // A built-in border: give it its pictures with setImages.
    ImageModBorderFile(GrowString name, GrowString title);
    // The border of a user's picture file: the opening is the bounding box of the pixels
    // whose alpha is below 252. False in *success (the object then unusable) when the
    // file does not load.
    ImageModBorderFile(const GrowString& path, bool* success);
    ImageModBorderFile(const ImageModBorderFile& other);

    // Insets as {left, right, top, bottom}, or null for none. Starts a new cache.
    void setImages(const BorderImageRef& fullPicture, const BorderImageRef& thumbnailPicture, const float* insets);

    // Whether an output of that aspect shows the picture turned.
    bool turnsFor(float outputAspect) const;

    float outputAspect(float inputAspect) const override;
    float openingAspect(float inputAspect) const override;
    void outputSize(float sourceWidth, float sourceHeight, const float* cropFractions, float degrees, float& width,
                    float& height) const override;
    // Also takes the other picture border's pictures, insets and cache.
    void copySettingsFrom(const ImageMod& source) override;
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

protected:
    ImageInsets frameWidths(float width, float height, float visibleAspect) const override;

private:
    void takePictures(const ImageModBorderFile& other);
    template <typename Image>
    void layPicture(Image& image, const FilterRenderContext* ctx);
};
