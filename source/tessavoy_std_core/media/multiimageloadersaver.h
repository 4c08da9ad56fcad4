#pragma once

// The still-image loader and saver of the editing pipeline. Paths beginning ":/" are
// read from the program's resources, ".tli" files (any case) are the raw RGBA8 format,
// and everything else goes through the imaging codecs: any picture they decode, and
// JPEG, PNG (".png") or TIFF (".tif", ".tiff") when saving, JPEG being the default.
//
// Photo metadata read from a file travels with the image and is written into the next
// file saved from it. Loads use no state of the object; one instance may serve
// several threads at once.

#include "media/imageloadersaver.h"

#include <string>

class MultiImageLoaderSaver : public ImageLoaderSaver
{
public:
    // 1: saves write 16 bits per channel; any other value: 8.
    int fSaveSixteenBit = 0;

    // Resize the target to the picture and keep its channel count (3 or 4; the codecs
    // also fill a 1-channel target, with red). Until the pixels are decoded the target
    // is untouched. The flag is ignored.
    bool loadFloatImage(const GrowString& path, FloatImage& image, bool flag) override;
    bool loadByteImage(const GrowString& path, ByteImage& image, bool flag) override;

    // The quality (0..100) matters only for JPEG. A failed save leaves an existing
    // file as it was. After any failed load or save, failureReason()
    // (platform/failurereason.h) says why ("No space left on device").
    bool saveFloatImage(const GrowString& path, const FloatImage& image, float quality) override;
    bool saveByteImage(const GrowString& path, const ByteImage& image, float quality) override;
};

// How a failure the user should see reaches the user: the designed text, then the
// reason in parentheses ("Cannot decode file. (Permission denied)"). The
// loaders run on worker threads too, so the desktop code installs a handler that shows
// a message box titled "Error" on the GUI thread; without one the text is printed on
// standard error. Null restores that default.
using ImageLoaderMessageHandler = void (*)(const char* title, const char* message);
void setImageLoaderMessageHandler(ImageLoaderMessageHandler handler);
// Shows a still-image load failure through that handler, titled "Error"; the integer
// image files report theirs this way too.
void showImageLoaderMessage(const char* message);

// While one lives on a thread, that thread's load failures are kept in it instead of
// shown: a caller that tells the user itself puts the reason into its own message, so
// that one failed load is one dialog. Captures nest; the innermost one keeps the first
// message.
class ImageLoaderMessageCapture
{
public:
    ImageLoaderMessageCapture();
    ~ImageLoaderMessageCapture();
    ImageLoaderMessageCapture(const ImageLoaderMessageCapture&) = delete;
    ImageLoaderMessageCapture& operator=(const ImageLoaderMessageCapture&) = delete;

    // Empty when nothing failed.
    const std::string& message() const { return fMessage; }

private:
    friend void showImageLoaderMessage(const char* message);
    ImageLoaderMessageCapture* fOuter;
    std::string fMessage;
};

// Makes the program's loader (8-bit saves) and stores it in globalImageLoaderSaver,
// through which ByteImage loads pictures from paths. Later calls return the same
// loader: it is never replaced.
MultiImageLoaderSaver* installGlobalImageLoaderSaver();
