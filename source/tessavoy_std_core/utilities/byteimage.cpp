/*
 * Gives the byte image its construction, copying, conversion and filling, mostly by handing the
 * work to sample routines inherited from ImageBuffer. Pixels come from another image or through
 * the global picture loader.
 */
#include "utilities/byteimage.h"

#include "media/imageloadersaver.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

ByteImage::ByteImage(int w, int h, int c) : ImageBuffer<uint8_t>(w, h, c) {}

// The base starts default-constructed and assign() does the copying, so copy construction and
// assignment share one path.
ByteImage::ByteImage(const ByteImage& source) : ImageBuffer<uint8_t>()
{
    assign(source);
}

ByteImage& ByteImage::operator=(const ByteImage& source)
{
    assign(source);
    return *this;
}

ByteImage::ByteImage(const char* path, bool* success, int c, bool flag) : ImageBuffer<uint8_t>(10, 10, c)
{
    bool loaded = false;
    if (globalImageLoaderSaver) {
        // A null path reaches the loader as an empty string, never as a null pointer.
        const GrowString text(path ? path : "");
        loaded = globalImageLoaderSaver->loadByteImage(text, *this, flag);
    } else {
        fill(255.0f);
    }
    if (success)
        *success = loaded;
}

bool ByteImage::assign(const ByteImage& source)
{
    return assignSamples(source);
}

bool ByteImage::assignFromFloat(const FloatImage& source)
{
    return assignSamples(source);
}

void ByteImage::fill(float value)
{
    fillRed(convertSample<uint8_t>(value));
}

void ByteImage::sampleNearest(const ByteImage& source)
{
    sampleNearestSamples(source);
}

void deleteImage(ByteImage* image)
{
    delete image;
}
