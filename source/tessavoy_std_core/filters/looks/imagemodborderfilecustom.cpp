/*
 * Frames the photo with a user's picture by holding an inner picture border and passing geometry,
 * fitting and filtering on to it. The operations reach it through picture(), which builds it from
 * the File path when it is missing, while a changed variable rebuilds it at once. Without an inner
 * border the aspects pass through, sizing goes to the base class, fitting goes to fitUnframed and
 * the filter pass leaves the pixels alone. The inner border is mutable state, so even a const
 * geometry call may load a file and fill it.
 */
#include "filters/looks/imagemodborderfilecustom.h"

#include <cstdio>

ImageModBorderFileCustom::ImageModBorderFileCustom()
    : ImageModBorder(GrowString("Custom File Border"), GrowString("Image Border"))
{
    setDescription(GrowString(
        "A border based on an input file that includes transparency where you want the image to show through."));
    ImageModVariable file(GrowString("File"));
    file.setFile(GrowString(""));
    file.fileData()->fileTypes.append(GrowString("png"));
    file.fileData()->fileTypes.append(GrowString("tif"));
    file.fileData()->fileTypes.append(GrowString("tiff"));
    addVariable(file);
}

void ImageModBorderFileCustom::rebuildPicture() const
{
    const ImageModVariable* file = variableAt(0);
    const GrowString path = file ? file->filePath() : GrowString("");
    // The old border goes before the path is looked at, so a cleared path or a failed load leaves
    // none instead of the previous picture.
    inner.reset();
    if (path.length() == 0)
        return;
    // The constructor reports failure through the flag, not by returning null, so the new border
    // stays in a local and moves into inner after a successful load.
    bool loaded = false;
    auto made = std::make_unique<ImageModBorderFile>(path, &loaded);
    if (loaded)
        inner = std::move(made);
}

ImageModBorderFile* ImageModBorderFileCustom::picture() const
{
    if (!inner)
        rebuildPicture();
    // The pointer is still owned by inner; do not keep it across rebuildPicture or
    // copySettingsFrom, which destroy the object.
    return inner.get();
}

float ImageModBorderFileCustom::outputAspect(float inputAspect) const
{
    if (const ImageModBorderFile* p = picture())
        return p->outputAspect(inputAspect);
    std::printf("and aspect %f\n", inputAspect);
    std::fflush(stdout);
    return inputAspect;
}

float ImageModBorderFileCustom::openingAspect(float inputAspect) const
{
    if (const ImageModBorderFile* p = picture())
        return p->openingAspect(inputAspect);
    return inputAspect;
}

void ImageModBorderFileCustom::outputSize(float sw, float sh, const float* crop, float degrees, float& width,
                                          float& height) const
{
    if (const ImageModBorderFile* p = picture()) {
        p->outputSize(sw, sh, crop, degrees, width, height);
        return;
    }
    // Without a crop record there is nothing to cut: 0 and 0.
    std::printf("it's wanting these dims %f %f\n", crop ? crop[0] : 0.0f, crop ? crop[1] : 0.0f);
    std::fflush(stdout);
    ImageModBorder::outputSize(sw, sh, crop, degrees, width, height);
}

ByteImage* ImageModBorderFileCustom::fitImageByte(const ByteImage& source, ByteImage* destination, float width,
                                                  float height, const float* crop, float degrees, bool stretch)
{
    // The call is made on the inner border, so virtual functions such as frameWidths resolve to
    // the picture's own insets.
    if (ImageModBorderFile* p = picture())
        return p->fitImageByte(source, destination, width, height, crop, degrees, stretch);
    return fitUnframed(source, destination, width, height, crop, degrees, stretch);
}

FloatImage* ImageModBorderFileCustom::fitImageFloat(const FloatImage& source, FloatImage* destination, float width,
                                                    float height, const float* crop, float degrees, bool stretch)
{
    if (ImageModBorderFile* p = picture())
        return p->fitImageFloat(source, destination, width, height, crop, degrees, stretch);
    return fitUnframed(source, destination, width, height, crop, degrees, stretch);
}

void ImageModBorderFileCustom::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    const auto* other = dynamic_cast<const ImageModBorderFileCustom*>(&source);
    if (!other || other == this)
        return;
    // This runs after the base copy, so the copied border replaces whatever inner held by then. A
    // source without an inner border empties this one, and picture() then builds from the File
    // path on its next use.
    inner.reset(other->inner ? static_cast<ImageModBorderFile*>(other->inner->clone()) : nullptr);
}

ImageMod* ImageModBorderFileCustom::clone() const
{
    auto* copy = new ImageModBorderFileCustom();
    // With the inner border cloned too, the copy's picture() finds one in place and does not load
    // the file again; the clone also shares the decoded and scaled picture cache.
    if (inner)
        copy->inner.reset(static_cast<ImageModBorderFile*>(inner->clone()));
    return copy;
}

void ImageModBorderFileCustom::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    if (ImageModBorderFile* p = picture())
        p->processFloat(image, ctx);
}

void ImageModBorderFileCustom::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    if (ImageModBorderFile* p = picture())
        p->processByte(image, ctx);
}

void ImageModBorderFileCustom::variableChanged(int)
{
    // The index can be ignored because File is the one variable this border adds.
    rebuildPicture();
}
