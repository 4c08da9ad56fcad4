/*
 * Decodes stills into upright 8-bit or 16-bit images and encodes them again; "tli" files bypass
 * the codecs for the raw reader and writer. A codec load reads the orientation, weighs the memory,
 * decodes, turns the rows while copying them, and replaces the caller's image only once the
 * picture is whole. Public load and save calls first clear the failure reason, which the helpers
 * then fill and turn into a message. StillRowStream is a separate route for plain 8-bit pictures:
 * open starts a decoding thread, waitForRows follows its progress, and finish joins it and gives
 * the verdict.
 */
#include "media/intimagefile.h"

#include "filters/utility/tscolormanager.h"
#include "media/mediainfo.h"
#include "media/multiimageloadersaver.h"
#include "media/multiimageloadersavermetadata.h"
#include "media/rawimagefile.h"
#include "platform/failurereason.h"
#include "platform/imagecodecs.h"
#include "platform/memorybudget.h"
#include "platform/parallel.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// "photo.TIF" gives "tif"; a path without a dot, or ending in one, gives an empty string. Only
// ASCII letters are lowered, so the result does not depend on the locale.
std::string lowerExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 >= path.size())
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// The notice of the load running on this thread.
thread_local LoadFailureNotice loadNotice = LoadFailureNotice::Shown;

// A load failure is shown to the user, as the still-image loader's are, with its reason.
bool failLoad(std::string* errorMessage, const char* text)
{
    // The reason must be recorded before this point, since the text is put together here. A notice
    // that is neither Shown nor Printed leaves the message to errorMessage alone.
    const std::string message = messageWithReason(text);
    if (loadNotice == LoadFailureNotice::Shown) {
        showImageLoaderMessage(message.c_str());
    } else if (loadNotice == LoadFailureNotice::Printed) {
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
    }
    if (errorMessage)
        *errorMessage = message;
    return false;
}

// A save failure before the pixels is printed as designed, not shown; the caller's
// message also has the reason.
bool failSave(std::string* errorMessage, const char* reason)
{
    static const char text[] = "SORRY - bad format for this format";
    // Set before messageWithReason is called below, which reads it back.
    setFailureReason(reason);
    std::printf("%s\n", text);
    std::fflush(stdout);
    if (errorMessage)
        *errorMessage = messageWithReason(text);
    return false;
}

// Failures without a designed text carry their reason alone.
bool withReason(bool ok, std::string* errorMessage)
{
    // A message already written by failLoad or failSave is more specific and stays. This relies on
    // the public functions clearing errorMessage at their start.
    if (!ok && errorMessage && errorMessage->empty())
        *errorMessage = failureReason();
    return ok;
}

// More than 8 bits selects a 16-bit image, so the 32-bit fixed formats are held at 16 bits too,
// while MediaInfo still records 32.
int sourceBitsPerChannel(CodecPixelFormat format)
{
    switch (format) {
    case CodecPixelFormat::Bgr48:
    case CodecPixelFormat::Rgb48:
    case CodecPixelFormat::Bgra64:
    case CodecPixelFormat::Rgba64:
        return 16;
    case CodecPixelFormat::Rgb96Fixed:
    case CodecPixelFormat::Rgba128Fixed:
        return 32;
    default:
        return 8;
    }
}

// How orientation tag values 1..8 put the stored pixels upright.
struct Upright
{
    bool quarterTurn = false; // clockwise
    bool flip = false;        // top to bottom, after the turn
    bool mirror = false;      // left to right, last
};

// The steps apply in the order turn, flip, mirror. Value 8 turns clockwise and then reverses both
// axes, which amounts to a quarter turn anticlockwise; value 5 turns and mirrors, which swaps x
// and y. Value 1 and values out of range leave the pixels as stored.
Upright uprightFor(unsigned orientation)
{
    switch (orientation) {
    case 2:
        return {false, false, true};
    case 3:
        return {false, true, true};
    case 4:
        return {false, true, false};
    case 5:
        return {true, false, true};
    case 6:
        return {true, false, false};
    case 7:
        return {true, true, false};
    case 8:
        return {true, true, true};
    default:
        return {};
    }
}

// Whether some pixel of the 16-bit RGBA frame is not opaque; each block of rows stops
// at its first such pixel, and the others stop once one has found it.
bool anyTranslucent(const std::uint16_t* frame, int width, int height)
{
    // Relaxed reads suffice in the loop: a late view of the flag costs some extra rows but cannot
    // change the answer.
    std::atomic<bool> found{false};
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 4;
    parallelForBlocks(0, height, [&](int first, int end) {
        for (int y = first; y < end && !found.load(std::memory_order_relaxed); ++y) {
            const std::uint16_t* row = frame + rowSamples * static_cast<std::size_t>(y);
            // Starts at the fourth sample and steps by four, so alpha alone is looked at.
            for (std::size_t i = 3; i < rowSamples; i += 4)
                if (row[i] < 65535) {
                    found = true;
                    return;
                }
        }
    });
    return found;
}

// Stores one decoded row, whose pixels are inStep samples apart, pixel after pixel
// `step` samples apart in the image. 16-bit samples stored in an 8-bit image become
// exactly trunc(v * 255 / 65535).
template <int Channels, typename In, typename Out>
void storeRow(const In* in, std::size_t inStep, int width, Out* out, std::ptrdiff_t step)
{
    // inStep may exceed Channels: a four-sample frame stored as RGB simply skips its alpha. In the
    // narrowing case 65535 × 255 fits in 32 bits, and 32768 becomes 127.
    for (int x = 0; x < width; ++x, in += inStep, out += step)
        for (int k = 0; k < Channels; ++k) {
            if constexpr (sizeof(Out) < sizeof(In))
                out[k] = static_cast<Out>(static_cast<std::uint32_t>(in[k]) * 255u / 65535u);
            else
                out[k] = in[k];
        }
}

// Copies the decoded rows (w x h pixels of inStep samples) into the image, turned,
// flipped and mirrored in the same pass: each decoded row becomes a row or a column of
// the image. 8-bit rows go only into an 8-bit image.
template <typename In>
void placeRows(const In* rows, std::size_t inStep, int w, int h, const Upright& u, IntImage& image)
{
    // Signed, because a flipped or mirrored walk through the image has a negative step.
    const std::ptrdiff_t outW = image.width;
    const std::ptrdiff_t outH = image.height;
    const std::ptrdiff_t c = image.channels;
    // Each decoded row has an image row or column to itself, so the parallel writes never overlap.
    parallelFor(0, h, [&](int y) {
        std::ptrdiff_t row, column, step;
        if (u.quarterTurn) {
            // A clockwise turn sends row 0 to the rightmost column. Here outW equals h, so the
            // mirrored form comes down to column y.
            column = u.mirror ? outW - 1 - (h - 1 - y) : h - 1 - y;
            row = u.flip ? outH - 1 : 0;
            // Going down a column means stepping a whole image row per pixel. A 3 × 2 RGB picture
            // turned clockwise is 2 wide: its row 0 starts at sample 3 with step 6 and fills
            // samples 3, 9 and 15 onwards.
            step = (u.flip ? -outW : outW) * c;
        } else {
            row = u.flip ? outH - 1 - y : y;
            column = u.mirror ? outW - 1 : 0;
            step = u.mirror ? -c : c;
        }
        const std::ptrdiff_t at = (row * outW + column) * c;
        const In* in = rows + static_cast<std::size_t>(y) * w * inStep;
        // Decided at compile time, since 8-bit rows have no 16-bit path. 16-bit rows for an 8-bit
        // image fall through and are narrowed by storeRow.
        if constexpr (sizeof(In) == 2) {
            if (image.depth == IntImage::Depth16) {
                c == 4 ? storeRow<4>(in, inStep, w, image.data16() + at, step)
                       : storeRow<3>(in, inStep, w, image.data16() + at, step);
                return;
            }
        }
        c == 4 ? storeRow<4>(in, inStep, w, image.data8() + at, step) : storeRow<3>(in, inStep, w, image.data8() + at, step);
    });
}

// A kind of 0 means that nothing has named one yet; findProfile settles it before returning.
struct ProfileFound
{
    std::vector<std::uint8_t> bytes;
    int kind = 0;
};

// The embedded profile first; an Exif colour space of 1 or 2 names the kind and, when
// nothing is embedded, supplies the built-in profile.
ProfileFound findProfile(ImageDecoder& decoder)
{
    ProfileFound found;
    const std::vector<CodecColorContext> contexts = decoder.colorContexts();
    for (const CodecColorContext& c : contexts)
        if (c.type == CodecColorContext::Type::Profile) {
            // The first embedded profile wins and later ones are ignored.
            found.bytes = c.profile;
            break;
        }
    bool first = true;
    for (const CodecColorContext& c : contexts) {
        if (c.type != CodecColorContext::Type::ExifColorSpace)
            continue;
        // Other values, such as Exif's 65535 for uncalibrated, name no known space and leave the
        // kind open.
        if (c.exifColorSpace != 1 && c.exifColorSpace != 2)
            continue;
        found.kind = c.exifColorSpace == 1 ? kColorSpaceSrgb : kColorSpaceAdobeRgb;
        // An embedded profile is never replaced by a built-in one, so a named kind can go together
        // with the file's own bytes.
        if (first && found.bytes.empty())
            found.bytes = c.exifColorSpace == 1 ? getSrgbIccProfile() : getAdobeRgbIccProfile();
        first = false;
    }
    // Without a usable Exif value the bytes decide: some profile is custom, none means no colour
    // space.
    if (found.kind == 0)
        found.kind = found.bytes.empty() ? kColorSpaceNone : kColorSpaceCustom;
    return found;
}

} // namespace

namespace {

// The preview of a camera raw file when it is at least the size needed: the file is
// then never developed.
std::unique_ptr<ImageDecoder> rawPreviewThatServes(const std::string& path, const NeededSize& needed)
{
    // A null result is no failure here; it sends the caller on to the full decoder.
    std::unique_ptr<ImageDecoder> preview = createRawPreviewDecoder(path);
    if (!preview)
        return nullptr;
    const MetadataQueryReader* reader = preview->metadataQueryReader();
    PropValue orientation;
    const bool turned = reader && reader->getMetadataByName("System.Photo.Orientation", orientation) &&
                        uprightFor(orientation.asUInt16()).quarterTurn;
    int neededW = 0;
    int neededH = 0;
    // The callback thinks in upright sizes while the decoder knows stored ones. A 6000 × 4000
    // preview that needs a quarter turn is offered as 4000 × 6000, and the answer is swapped back
    // before it reaches reduceTo.
    needed(turned ? preview->fullHeight() : preview->fullWidth(), turned ? preview->fullWidth() : preview->fullHeight(),
           neededW, neededH);
    if (turned)
        std::swap(neededW, neededH);
    // When reduceTo refuses, the preview is dropped and the file is decoded the long way.
    return preview->reduceTo(neededW, neededH) ? std::move(preview) : nullptr;
}

// needed, when given, lets the decoder reduce the picture; full receives its whole size.
bool loadThroughCodecs(const std::string& path, IntImage& image, bool convertToDisplay, MediaInfo* mediaInfo,
                       std::string* errorMessage, const NeededSize* needed = nullptr, int* full = nullptr,
                       int copyBytesPerPixel = 0)
{
    std::unique_ptr<ImageDecoder> decoder;
    // The preview is tried only for reduced loads; a load of the whole picture goes straight to
    // the full decoder. A caller that passes needed must also pass full, with room for two values.
    if (needed)
        decoder = rawPreviewThatServes(path, *needed);
    if (!decoder)
        decoder = createDecoderFromFilename(path);
    if (!decoder)
        return failLoad(errorMessage, "Cannot decode file 002.");

    const MetadataQueryReader* reader = decoder->metadataQueryReader();
    Upright upright;
    PropValue orientation;
    if (reader && reader->getMetadataByName("System.Photo.Orientation", orientation))
        upright = uprightFor(orientation.asUInt16());
    if (needed) {
        const int fullW = upright.quarterTurn ? decoder->fullHeight() : decoder->fullWidth();
        const int fullH = upright.quarterTurn ? decoder->fullWidth() : decoder->fullHeight();
        // Preset to the whole size, so a callback that sets nothing asks for no reduction.
        int neededW = fullW;
        int neededH = fullH;
        (*needed)(fullW, fullH, neededW, neededH);
        if (upright.quarterTurn)
            std::swap(neededW, neededH);
        // The result is not needed: width and height are read afterwards, so the buffers follow
        // whatever size the decoder settled on.
        decoder->reduceTo(neededW, neededH);
        // Reports the upright size before reduction, as the user would see it.
        full[0] = fullW;
        full[1] = fullH;
    }

    const int w = decoder->width();
    const int h = decoder->height();
    const int bits = sourceBitsPerChannel(decoder->pixelFormat());
    const int depth = bits > 8 ? IntImage::Depth16 : IntImage::Depth8;
    const int outW = upright.quarterTurn ? h : w;
    const int outH = upright.quarterTurn ? w : h;
    const bool turned = upright.quarterTurn || upright.flip || upright.mirror;
    // The buffers alive at once, weighed before any is made: the decoded frame or rows
    // beside the upright picture, then that picture beside the caller's copy of it.
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    // For an opaque 8-bit photo of 6000 × 4000 the picture takes 72 MB. Turning it needs two of
    // these, 144 MB, while a caller's 12-byte float copy makes the later stage 72 + 288 = 360 MB.
    // The stages do not overlap, so the larger figure is the one tested.
    const std::uint64_t sampleBytes = depth == IntImage::Depth16 ? 2 : 1;
    const std::uint64_t picture = pixelCount * (decoder->mayHaveAlpha() ? 4 : 3) * sampleBytes;
    // A format that may have alpha is always decoded to four 16-bit samples, 8 bytes per pixel,
    // even when the result will be an 8-bit image.
    const std::uint64_t decoding = decoder->mayHaveAlpha() ? pixelCount * 8 + picture : picture * (turned ? 2 : 1);
    const std::uint64_t keeping = picture + pixelCount * static_cast<std::uint64_t>(std::max(copyBytesPerPixel, 0));
    if (!pictureFitsInMemory(std::max(decoding, keeping)))
        return failLoad(errorMessage, "");
    const auto outOfMemory = [&](const char* text) {
        setFailureReasonFromErrno(ENOMEM);
        return failLoad(errorMessage, text);
    };
    // A reason the decoder has already given is kept; the general one about damage merely fills
    // the gap.
    const auto damaged = [&] {
        if (failureReason().empty())
            setFailureReason(kDamagedPictureReason);
        return failLoad(errorMessage, "Cannot decode file 002.");
    };
    // The caller's image is replaced only by a whole picture.
    IntImage loaded;
    if (!decoder->mayHaveAlpha()) {
        // Opaque by its format: decoded straight into RGB rows of the image's depth,
        // turned upright from those rows when the photo asks for it.
        IntImage decoded;
        if (!decoded.resize(w, h, IntImage::RGB, depth))
            return outOfMemory("Cannot decode file 002.");
        const int sampleBits = depth == IntImage::Depth16 ? 16 : 8;
        // Rows are asked for without padding, the spacing placeRows counts on: width × 3 samples
        // of one or two bytes.
        if (!decoder->copyPixelsRgb(decoded.data, static_cast<std::size_t>(w) * 3 * (sampleBits / 8), sampleBits))
            return damaged();
        // An upright picture is taken over by swapping, which saves the second buffer that the
        // estimate above leaves out for it.
        if (!turned) {
            loaded.swap(decoded);
        } else {
            if (!loaded.resize(outW, outH, IntImage::RGB, depth))
                return outOfMemory("Cannot load format 004.");
            if (depth == IntImage::Depth16)
                placeRows(decoded.data16(), 3, w, h, upright, loaded);
            else
                placeRows(decoded.data8(), 3, w, h, upright, loaded);
        }
    } else {
        const std::size_t samples = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        // Not zeroed: the decoder writes every sample, and a failed decode touches little.
        std::unique_ptr<std::uint16_t[]> frame(new (std::nothrow) std::uint16_t[samples]);
        if (!frame)
            return outOfMemory("Cannot decode file 002.");
        if (!decoder->copyPixels(frame.get(), static_cast<std::size_t>(w) * 8))
            return damaged();
        // The format says only that alpha is possible. A picture that turns out fully opaque is
        // stored as RGB, which takes less memory and spares later steps the alpha.
        const bool alpha = anyTranslucent(frame.get(), w, h);
        if (!loaded.resize(outW, outH, alpha ? IntImage::RGBA : IntImage::RGB, depth))
            return outOfMemory("Cannot load format 004.");
        // The input step stays 4 for both layouts; for RGB the alpha sample is passed over.
        placeRows(frame.get(), 4, w, h, upright, loaded);
    }
    // All the steps that report failure lie above, so a failed load leaves the caller's image as
    // it was.
    image.swap(loaded);

    ProfileFound profile = findProfile(*decoder);
    // Must run before the profile bytes are moved into mediaInfo below, since the manager is built
    // from them. A picture without a profile is not converted.
    if (convertToDisplay && !profile.bytes.empty()) {
        const TSColorManager manager(profile.bytes.data(), profile.bytes.size());
        applyColorTransform(image, manager);
    }
    if (mediaInfo) {
        mediaInfo->fIccProfile = std::move(profile.bytes);
        mediaInfo->fLabel.clear();
        // The file's own bits, not the image's depth; a later save reads this field to choose
        // between 8-bit and 16-bit output.
        mediaInfo->fBitDepth = bits;
        mediaInfo->fProfileKind = profile.kind;
        if (reader)
            readPhotoProperties(*reader, *mediaInfo);
    }
    return true;
}

bool saveThroughCodecs(const std::string& path, const std::string& ext, const IntImage& image, float quality,
                       const MediaInfo* mediaInfo, std::string* errorMessage, const RowsReady* ready)
{
    // The output depth follows the media information, not the image: without it even a 16-bit
    // image is written at 8 bits.
    const bool sixteen = mediaInfo && mediaInfo->fBitDepth > 8;
    // An extension that is neither PNG nor TIFF, or none at all, is written as JPEG.
    const ContainerFormat container = ext == "png"                    ? ContainerFormat::Png
                                      : ext == "tif" || ext == "tiff" ? ContainerFormat::Tiff
                                                                      : ContainerFormat::Jpeg;
    // JPEG holds no alpha, so a four-channel image loses it there; PNG and TIFF keep it.
    const int d = container != ContainerFormat::Jpeg && image.channels == 4 ? 4 : 3;
    CodecPixelFormat format = d == 4 ? (sixteen ? CodecPixelFormat::Bgra64 : CodecPixelFormat::Bgra32)
                                     : (sixteen ? CodecPixelFormat::Bgr48 : CodecPixelFormat::Bgr24);
    // A JPEG of 8-bit RGB rows takes them as they are: the encoder converts red-first
    // rows to the same file as blue-first ones, and no copy is made.
    const bool rowsAsTheyAre =
        container == ContainerFormat::Jpeg && image.depth == IntImage::Depth8 && image.channels == 3;
    if (rowsAsTheyAre)
        format = CodecPixelFormat::Rgb24;

    std::unique_ptr<ImageEncoder> encoder = ImageEncoder::create(container, path);
    if (!encoder)
        return failSave(errorMessage, "no file name");
    if (container == ContainerFormat::Tiff &&
        !encoder->frameOptions().write("TiffCompressionMethod", PropValue::fromUInt8(6)))
        return failSave(errorMessage, "the compression is not available");
    // Quality runs from 0 to 100 for callers and 0 to 1 for the encoder: 85 becomes 0.85.
    if (container == ContainerFormat::Jpeg &&
        !encoder->frameOptions().write("ImageQuality", PropValue::fromFloat(quality * 0.01f)))
        return failSave(errorMessage, "the quality is out of range");
    if (!image.data)
        return failSave(errorMessage, "the image has no pixels");
    if (!encoder->setSize(image.width, image.height) || !encoder->setPixelFormat(format))
        return failSave(errorMessage, "the picture is too large for the format");

    if (mediaInfo) {
        // Without photo properties no metadata writer is asked for, so writer can be null in the
        // steps below.
        MetadataQueryWriter* writer = mediaInfo->fPhotoProperties ? encoder->metadataQueryWriter() : nullptr;
        if (writer)
            writePhotoProperties(*mediaInfo, *writer);
        if (!mediaInfo->fIccProfile.empty()) {
            const int kind = mediaInfo->fProfileKind;
            // A JPEG in one of these two spaces is tagged with the Exif number, 1 or 2, and its
            // profile bytes are not written. PNG, TIFF and the other kinds get the bytes
            // themselves.
            if (container == ContainerFormat::Jpeg && (kind == kColorSpaceSrgb || kind == kColorSpaceAdobeRgb)) {
                const std::uint16_t space = kind == kColorSpaceSrgb ? 1 : 2;
                encoder->setColorContext(CodecColorContext::fromExifColorSpace(space));
                if (writer)
                    writer->setMetadataByName("System.Image.ColorSpace", PropValue::fromUInt16(space));
            } else {
                encoder->setColorContext(CodecColorContext::fromProfile(mediaInfo->fIccProfile));
            }
        }
    }

    // ready goes along to the encoder, which reads straight from the image's own rows, so encoding
    // need not wait for the whole picture here.
    if (rowsAsTheyAre && format == CodecPixelFormat::Rgb24) {
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
        return encoder->writePixels(image.height, rowBytes, rowBytes * image.height, image.data8(), ready) &&
               encoder->commit();
    }
    // The copy below reads rows in parallel and in no set order, so all of them must be final
    // first.
    if (!allRowsFinal(ready, image.height))
        return false;
    // The layout is taken from format as it stands after setPixelFormat, and the buffer and the
    // row loop both depend on these values agreeing.
    const int bytes = codecBytesPerSample(format);
    const int samples = codecSamplesPerPixel(format);
    const bool blueFirst = codecIsBlueFirst(format);
    const std::size_t stride = static_cast<std::size_t>(image.width) * samples * bytes;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[stride * image.height]);
    if (!buffer) {
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    parallelFor(0, image.height, [&](int y) {
        std::uint8_t* row = buffer.get() + stride * y;
        if (image.depth == IntImage::Depth8 && image.channels == 3 && bytes == 1 && samples == 3) {
            // The common output: 8-bit RGB, only the order to set.
            const std::uint8_t* in = image.data8() + static_cast<std::size_t>(image.width) * 3 * y;
            // Blue first copies samples 2, 1, 0; otherwise the index works out to 0, 1, 2. Green
            // stays in the middle both ways.
            const int first = blueFirst ? 2 : 0;
            for (int x = 0; x < image.width; ++x, in += 3, row += 3) {
                row[0] = in[first];
                row[1] = in[1];
                row[2] = in[2 - first];
            }
            return;
        }
        for (int x = 0; x < image.width; ++x) {
            // The general path brings any depth and layout to four 16-bit samples, reorders them,
            // and writes as many as the format has, so alpha drops out of three-sample output.
            std::uint16_t p[4];
            image.pixel16(x, y, p);
            if (blueFirst)
                std::swap(p[0], p[2]);
            if (bytes == 2) {
                std::memcpy(row + static_cast<std::size_t>(x) * samples * 2, p, 2 * samples);
            } else {
                // Keeps the high byte: 65535 gives 255 and 32768 gives 128.
                for (int k = 0; k < samples; ++k)
                    row[static_cast<std::size_t>(x) * samples + k] = static_cast<std::uint8_t>(p[k] >> 8);
            }
        }
    });
    // The file is committed only when all pixels were accepted.
    return encoder->writePixels(image.height, stride, stride * image.height, buffer.get()) && encoder->commit();
}

} // namespace

bool loadIntImageFile(const std::string& path, IntImage& image, bool convertToDisplay, MediaInfo* mediaInfo,
                      std::string* errorMessage, LoadFailureNotice notice, int copyBytesPerPixel)
{
    // Sets the thread's notice for this load and puts it back to Shown on every return path, so a
    // quiet load cannot silence the next one on the same thread.
    struct NoticeScope
    {
        explicit NoticeScope(LoadFailureNotice n) { loadNotice = n; }
        ~NoticeScope() { loadNotice = LoadFailureNotice::Shown; }
    } scope(notice);
    // Otherwise a reason left by earlier work could be reported for this load.
    clearFailureReason();
    if (errorMessage)
        errorMessage->clear();
    // A raw image file takes neither the display conversion nor the media information, so
    // mediaInfo is left as the caller passed it.
    if (lowerExtension(path) == "tli")
        return withReason(readRawImageFile(path, image), errorMessage);
    return withReason(
        loadThroughCodecs(path, image, convertToDisplay, mediaInfo, errorMessage, nullptr, nullptr, copyBytesPerPixel),
        errorMessage);
}

bool loadIntImageFileReduced(const std::string& path, IntImage& image, bool convertToDisplay, const NeededSize& needed,
                             int* fullWidth, int* fullHeight, LoadFailureNotice notice)
{
    struct NoticeScope
    {
        explicit NoticeScope(LoadFailureNotice n) { loadNotice = n; }
        ~NoticeScope() { loadNotice = LoadFailureNotice::Shown; }
    } scope(notice);
    clearFailureReason();
    int full[2] = {0, 0};
    bool ok = false;
    // A raw image file is read whole whatever size is needed, so its full size is simply the
    // image's.
    if (lowerExtension(path) == "tli") {
        ok = readRawImageFile(path, image);
        full[0] = image.width;
        full[1] = image.height;
    } else {
        // No errorMessage is passed on, so a failure reaches the user through the notice alone.
        ok = loadThroughCodecs(path, image, convertToDisplay, nullptr, nullptr, &needed, full);
    }
    // The two sizes are written on success only; after a failure the caller's values are
    // unchanged.
    if (ok) {
        *fullWidth = full[0];
        *fullHeight = full[1];
    }
    return ok;
}

bool saveIntImageFile(const std::string& path, const IntImage& image, float quality, const MediaInfo* mediaInfo,
                      std::string* errorMessage, const RowsReady* ready)
{
    clearFailureReason();
    if (errorMessage)
        errorMessage->clear();
    const std::string ext = lowerExtension(path);
    // The raw writer takes the finished image, so it waits for all rows before the file is
    // started.
    if (ext == "tli")
        return withReason(allRowsFinal(ready, image.height) && writeRawImageFile(path, image), errorMessage);
    return withReason(saveThroughCodecs(path, ext, image, quality, mediaInfo, errorMessage, ready), errorMessage);
}

StillRowStream::StillRowStream() : image(std::make_unique<IntImage>(0, 0, IntImage::RGB, IntImage::Depth8)) {}

StillRowStream::~StillRowStream()
{
    // The thread works on this object's image and decoder, so they must outlive it, and destroying
    // a std::thread that is still joinable ends the program. The decoding is not cut short; this
    // waits for its end.
    if (thread.joinable())
        thread.join();
}

int StillRowStream::width() const
{
    // Zero until open succeeds. open sets the size before the thread starts, and the thread writes
    // pixels only, so the size can be read while rows still arrive.
    return image->width;
}

int StillRowStream::height() const
{
    return image->height;
}

// A false return means this route does not suit the file, not that the file is bad: no message is
// shown, mediaInfo stays untouched, and the caller can still load it whole.
bool StillRowStream::open(const std::string& path, MediaInfo& mediaInfo,
                          const std::function<bool(const MediaInfo&)>& accept)
{
    if (lowerExtension(path) == "tli" || !decodesRowByRow(path))
        return false;
    clearFailureReason();
    std::unique_ptr<ImageDecoder> opened = createDecoderFromFilename(path);
    // The thread decodes directly into 8-bit RGB rows, so pictures with possible alpha or deeper
    // samples have no place here.
    if (!opened || opened->mayHaveAlpha() || sourceBitsPerChannel(opened->pixelFormat()) != 8)
        return false;
    const MetadataQueryReader* reader = opened->metadataQueryReader();
    PropValue orientation;
    if (reader && reader->getMetadataByName("System.Photo.Orientation", orientation)) {
        const Upright u = uprightFor(orientation.asUInt16());
        // Rows are handed out from the top while decoding goes on and are never rearranged, so a
        // picture that needs turning, flipping or mirroring is refused.
        if (u.quarterTurn || u.flip || u.mirror)
            return false;
    }
    // Everything is gathered in a copy, so a refusal further down leaves the caller's information
    // alone.
    MediaInfo read = mediaInfo;
    ProfileFound profile = findProfile(*opened);
    read.fIccProfile = std::move(profile.bytes);
    read.fLabel.clear();
    read.fBitDepth = 8;
    read.fProfileKind = profile.kind;
    if (reader)
        readPhotoProperties(*reader, read);
    // A picture too large for the memory is left to the whole load, which refuses it.
    const std::uint64_t bytes = static_cast<std::uint64_t>(opened->width()) * opened->height() * 3;
    // The tests run from left to right: accept sees the complete information first, and memory is
    // taken only for a picture that passed. On refusal the properties read into the copy have to
    // be freed here.
    if ((accept && !accept(read)) || !pictureFitsInMemory(bytes) ||
        !image->resize(opened->width(), opened->height(), IntImage::RGB, IntImage::Depth8)) {
        read.freeProperties();
        return false;
    }
    // Reached only when nothing can refuse any more; the property list now belongs to the caller's
    // mediaInfo.
    mediaInfo = read;
    decoder = std::move(opened);
    // Connected before the thread starts, so that no finished row goes unreported.
    decoder->reportRowsTo(&rows);
    thread = std::thread([this] {
        const std::size_t stride = static_cast<std::size_t>(image->width) * 3;
        const bool ok = decoder->copyPixelsRgb(image->data, stride, 8);
        // 1 means success and -1 failure, with 0 as long as decoding runs. Stored before rows is
        // told of the end, so a reader woken by that can already find the outcome.
        ended.store(ok ? 1 : -1, std::memory_order_release);
        // On success the full height is published whatever the decoder reported along the way.
        if (ok)
            rows.publish(image->height);
        // Called after a failure too; otherwise a reader waiting for rows that never come could be
        // left hanging.
        rows.end();
    });
    return true;
}

int StillRowStream::waitForRows(int wanted)
{
    // The decoding thread feeds and ends the same object, which is the meeting point between it
    // and the reader.
    return rows.wait(wanted);
}

bool StillRowStream::finish()
{
    // After the join the outcome is final. The joinable test allows a second call, and a call when
    // open never started a thread, which then answers false.
    if (thread.joinable())
        thread.join();
    return ended.load() == 1;
}
