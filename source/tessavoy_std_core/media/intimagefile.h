#pragma once

// Still files to and from an IntImage: the road of thumbnails, batch and render output
// and overlay pictures. Files named ".tli" (any case) are the raw RGBA8 format; all
// others go through the imaging codecs. Loading turns the pixels upright by the
// orientation tag, keeps 16-bit samples and keeps alpha only when some pixel uses it,
// and fills a MediaInfo; saving writes the MediaInfo's properties and colour profile.
//
// Failures return false. A load failure is shown through the still-image loader's
// message handler ("Cannot decode file 002.", see showImageLoaderMessage); a save
// failure before the pixels prints "SORRY - bad format for this format" on standard
// output. Each failure's reason follows the designed text in parentheses ("Cannot
// decode file 002. (Permission denied)", see platform/failurereason.h); when
// errorMessage is given it receives that message, or the reason alone for failures
// without a designed text (a full disk while writing, a damaged ".tli" file). A failed
// load leaves the image as it was; a failed save leaves an existing file untouched.

#include "platform/rowsready.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class ImageDecoder;
class IntImage;
class MediaInfo;

// How a load failure reaches the user: through the message handler, or, for loads in
// the background (thumbnails of a scanned folder), only as a line on standard output,
// so that a damaged file opens no message box; or not at all, for a retry of a load
// whose failure was already shown.
enum class LoadFailureNotice
{
    Shown,
    Printed,
    Quiet,
};

// convertToDisplay: convert the pixels from the file's profile to the display's.
// mediaInfo may be null; when given it must hold no property list yet.
// Before any buffer is made, the buffers of the load, and a copy of copyBytesPerPixel a
// pixel that the caller makes while it holds the picture, are weighed against the
// memory the system can give (platform/memorybudget.h); a picture that would not fit is
// refused with "Not enough memory to open this picture (needs 5.2 GB)." as its message.
bool loadIntImageFile(const std::string& path, IntImage& image, bool convertToDisplay, MediaInfo* mediaInfo,
                      std::string* errorMessage = nullptr, LoadFailureNotice notice = LoadFailureNotice::Shown,
                      int copyBytesPerPixel = 0);

// What a picture shown small needs: given the upright size of the whole picture, the
// upright size below which the loaded picture must not go.
using NeededSize = std::function<void(int fullWidth, int fullHeight, int& neededWidth, int& neededHeight)>;

// loadIntImageFile without a MediaInfo, for a picture shown small: the decoder gives the
// smallest picture it offers cheaply that is at least the needed size (a JPEG at a DCT
// scale, a HEIF's stored thumbnail), or else the whole picture. fullWidth and
// fullHeight receive the upright size of the whole picture.
bool loadIntImageFileReduced(const std::string& path, IntImage& image, bool convertToDisplay, const NeededSize& needed,
                             int* fullWidth, int* fullHeight, LoadFailureNotice notice = LoadFailureNotice::Shown);

// quality 0..100 (JPEG only). Without a MediaInfo the file is 8-bit with no
// properties and no profile; with one, 16-bit when its fBitDepth is above 8. With
// ready, the image's rows are still being made (see RowsReady): an 8-bit JPEG is
// encoded as they become final, any other file once they all are; nothing is saved
// when they stop short.
bool saveIntImageFile(const std::string& path, const IntImage& image, float quality, const MediaInfo* mediaInfo,
                      std::string* errorMessage = nullptr, const RowsReady* ready = nullptr);

// A still whose rows can be read while it decodes: for a render that starts on the
// first rows. Only JPEG pictures, whose rows arrive one by one, stored upright (no
// orientation turn), are streamed.
class StillRowStream
{
public:
    StillRowStream();
    ~StillRowStream(); // waits for the decode
    StillRowStream(const StillRowStream&) = delete;
    StillRowStream& operator=(const StillRowStream&) = delete;

    // Reads the header and the metadata and, when accept (if given) takes the media
    // information, starts the decode on a thread of its own. mediaInfo (holding no
    // property list yet) receives what loadIntImageFile gives it. False, with nothing
    // started and mediaInfo untouched, when the file cannot be opened, is not streamed or
    // is not accepted; loadIntImageFile then loads (and reports) it as always.
    bool open(const std::string& path, MediaInfo& mediaInfo,
              const std::function<bool(const MediaInfo&)>& accept = {});

    // The picture (RGB, 8 bits), allocated at open; rows below rowsReady() hold pixels.
    const IntImage& pixels() const { return *image; }
    int width() const;
    int height() const;
    // Waits until at least `rows` rows are decoded, or the decode has ended; returns the
    // rows decoded (the height once it has ended well, fewer after a failure).
    int waitForRows(int rows);
    // Waits for the end of the decode; true when every row decoded.
    bool finish();

private:
    std::unique_ptr<IntImage> image;
    std::unique_ptr<ImageDecoder> decoder;
    RowCount rows;
    std::atomic<int> ended{0}; // 1 decoded, -1 failed
    std::thread thread;
};
