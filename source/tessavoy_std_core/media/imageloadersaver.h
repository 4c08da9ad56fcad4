#pragma once

class ByteImage;
class FloatImage;
class GrowString;

// The still-image loader and saver. Loads resize the target to the picture and keep its
// channel count; the bool is the caller's flag, which the loaders may ignore. Paths are
// UTF-8; quality runs 0..100.
class ImageLoaderSaver
{
public:
    virtual ~ImageLoaderSaver();
    virtual bool loadFloatImage(const GrowString& path, FloatImage& image, bool flag) = 0;
    virtual bool loadByteImage(const GrowString& path, ByteImage& image, bool flag) = 0;
    virtual bool saveFloatImage(const GrowString& path, const FloatImage& image, float quality) = 0;
    virtual bool saveByteImage(const GrowString& path, const ByteImage& image, float quality) = 0;
};

// The program's one still-image loader; null until the main window has made it.
extern ImageLoaderSaver* globalImageLoaderSaver;
