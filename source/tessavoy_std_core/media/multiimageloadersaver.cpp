/*
 * Loads and saves float and byte images, choosing the route by path: ".tli" goes to the raw reader
 * and writer, a load path beginning with ":/" to Qt's resources, and the rest to the imaging
 * codecs. The public methods forward to templates, so both image types share one road and part
 * only at small overloads that convert samples or pick the raw functions. Codec loads decode into
 * a buffer of their own and resize the image once that has worked. The failure reason is shared
 * state: it is cleared at the start of each load or save, filled where something fails, and joined
 * to the message shown. Messages go to the calling thread's innermost capture, or else to the
 * process-wide handler.
 */
#include "media/multiimageloadersaver.h"

#include "media/multiimageloadersavermetadata.h"
#include "media/rawimagefile.h"
#include "platform/failurereason.h"
#include "platform/imagecodecs.h"
#include "platform/memorybudget.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/growstring.h"
#include "utilities/sampleconvert.h"
#include "utilities/tsstring.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace {

void printMessage(const char* title, const char* message)
{
    std::fprintf(stderr, "%s: %s\n", title, message);
}

// Atomic, so the handler can be exchanged while another thread is loading.
std::atomic<ImageLoaderMessageHandler> messageHandler { printMessage };

// The one place a load failure reaches the user: the designed text, then the reason.
bool fail(const char* message)
{
    // The reason must be set before this call, since only the designed text is passed in.
    showImageLoaderMessage(messageWithReason(message).c_str());
    return false;
}

// A save refused before the pixels: the designed line on standard output; the reason
// stays for the caller.
bool failSave(const char* reason)
{
    setFailureReason(reason);
    std::fputs("SORRY - bad format for this format\n", stdout);
    // Flushed so that a program reading the output through a pipe sees the line at once.
    std::fflush(stdout);
    return false;
}

bool isRawImagePath(const GrowString& path)
{
    // The extension is compared without its dot and in any case, so "a.TLI" is raw as well.
    return TSString(path.fileExtension().c_str()).equalsIgnoreCase("tli");
}

// These overloads let the templates below call one name for either image type.
bool readRaw(const std::string& path, FloatImage& image)
{
    return readRawFloatImageFile(path, image);
}
bool readRaw(const std::string& path, ByteImage& image)
{
    return readRawByteImageFile(path, image);
}
bool writeRaw(const std::string& path, const FloatImage& image)
{
    return writeRawFloatImageFile(path, image);
}
bool writeRaw(const std::string& path, const ByteImage& image)
{
    return writeRawByteImageFile(path, image);
}

// The 16-bit decoded sample on the image's scale: v * 255 / 65535 in single precision,
// truncated for bytes (every multiple of 257 gives its quotient exactly).
inline void storeDecoded(std::uint16_t v, float& out)
{
    // The product is at most 65535 x 255 = 16711425, below 2^24, so it is exact in a float and
    // only the division rounds. A sample of 600 becomes about 2.33.
    out = static_cast<float>(v) * 255.0f / 65535.0f;
}
inline void storeDecoded(std::uint16_t v, std::uint8_t& out)
{
    // No clamp is needed, as the largest sample gives exactly 255. A sample of 256 gives 0.996 and
    // is stored as 0, while 257 gives 1.
    out = static_cast<std::uint8_t>(static_cast<float>(v) * 255.0f / 65535.0f);
}

// The image's sample as an encoder sample of 8 or 16 bits. Float samples are truncated
// and saturate to the range.
inline std::uint8_t toByteSample(float v)
{
    return saturateToByte(v);
}
inline std::uint8_t toByteSample(std::uint8_t v)
{
    return v;
}
inline std::uint16_t toWordSample(float v)
{
    // Scaling comes before the truncation, so fractions survive in 16 bits: 0.5 becomes 128, and
    // 255 becomes 65535.
    return saturateToWord(v * 257.0f);
}
inline std::uint16_t toWordSample(std::uint8_t v)
{
    // 255 x 257 = 65535, so the product fits, and storeDecoded turns it back into the same byte.
    return static_cast<std::uint16_t>(v * 257);
}

// A resource that cannot be read returns false without passing through fail(), so no message is
// shown.
template <typename Image> bool loadResource(const char* path, Image& image)
{
    const QImage loaded(QString::fromUtf8(path));
    if (loaded.isNull())
        return false;
    // One conversion up front, so every row reads plain 0xAARRGGBB words.
    const QImage picture = loaded.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull() || !image.resize(picture.width(), picture.height()))
        return false;
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int channels = image.channels;
    // Samples go in R, G, B, A order, so a 3-channel image drops the alpha and a 1-channel image
    // keeps only red.
    const int copied = std::min(channels, 4);
    parallelFor(0, image.height, [&](int y) {
        // constScanLine does not detach Qt's shared pixel data, so the rows can be read in
        // parallel.
        const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        Sample* out = image.row(y);
        for (int x = 0; x < image.width; ++x, out += channels) {
            // ARGB32 is not premultiplied, so the colours are stored as they are, on the scale
            // 0..255 for float images too.
            const int argb[4] = { qRed(in[x]), qGreen(in[x]), qBlue(in[x]), qAlpha(in[x]) };
            for (int k = 0; k < copied; ++k)
                out[k] = static_cast<Sample>(argb[k]);
        }
    });
    return true;
}

// A format not listed gives 0.
int bitsPerChannelOf(CodecPixelFormat format)
{
    switch (format) {
    case CodecPixelFormat::Bgr24:
    case CodecPixelFormat::Rgb24:
    case CodecPixelFormat::Bgra32:
    case CodecPixelFormat::Rgba32:
    case CodecPixelFormat::Indexed8:
        return 8;
    case CodecPixelFormat::Bgr48:
    case CodecPixelFormat::Rgb48:
    case CodecPixelFormat::Bgra64:
    case CodecPixelFormat::Rgba64:
        return 16;
    default:
        return 0;
    }
}

// Both codec roads call this after the pixels are stored, so a failed load attaches nothing.
// Without a reader the image's metadata is not touched. The record is handed over as a raw pointer
// and is not freed here.
template <typename Image> void attachFileMetadata(ImageDecoder& decoder, Image& image)
{
    if (const MetadataQueryReader* reader = decoder.metadataQueryReader()) {
        auto* record = new MultiImageLoaderSaverMetadata();
        record->readFrom(*reader);
        // Set after readFrom, so the decoder's pixel format decides the value whatever the file's
        // tags gave.
        record->bitsPerSample = bitsPerChannelOf(decoder.pixelFormat());
        image.attachMetadata(record);
    }
}

// Formats whose 16-bit samples are all bytes times 257.
bool hasByteSamples(CodecPixelFormat format)
{
    // Leaving a byte format out costs memory but no accuracy: it is then decoded to 16 bits, and
    // storeDecoded brings multiples of 257 back to the exact byte.
    switch (format) {
    case CodecPixelFormat::Bgr24:
    case CodecPixelFormat::Rgb24:
    case CodecPixelFormat::Gray8:
    case CodecPixelFormat::Indexed8:
    case CodecPixelFormat::Cmyk32:
        return true;
    default:
        return false;
    }
}

// Every 16-bit level on the image's scale, as storeDecoded gives it.
template <typename Sample> const Sample* decodedLevels()
{
    // Built once for each sample type, on first use, and kept until the program ends, so the
    // returned pointer stays valid. Initialisation of a local static is thread-safe. The float
    // table takes 256 KB.
    static const std::vector<Sample> table = [] {
        std::vector<Sample> t(65536);
        // The counter is wider than 16 bits because a 16-bit one would wrap to 0 before reaching
        // 65536.
        for (std::size_t v = 0; v < t.size(); ++v)
            storeDecoded(static_cast<std::uint16_t>(v), t[v]);
        return t;
    }();
    return table.data();
}

// A picture that its format keeps opaque, decoded as RGB rows: of bytes where that
// loses nothing (8-bit files; byte images keep trunc(v x 255 / 65535), which is what
// the narrowed rows hold), else of 16-bit samples stored through the table. False with
// the image untouched when the pixels cannot be decoded.
template <typename Image> bool loadOpaque(ImageDecoder& decoder, Image& image)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    const int width = decoder.width();
    const int height = decoder.height();
    // A byte image takes this way for every format. A float image takes it for Rgb24, say, but
    // gets 16-bit samples for Rgb48.
    const bool bytes = std::is_same_v<Sample, std::uint8_t> || hasByteSamples(decoder.pixelFormat());
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 3;
    const std::size_t sampleBytes = bytes ? 1 : 2;
    // Starting from a size_t keeps the product out of int range: 4000 x 3000 pixels at 16 bits
    // need 12000 x 3000 x 2 = 72000000 bytes. The nothrow form gives null instead of an exception.
    std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[rowSamples * height * sampleBytes]);
    if (!rows) {
        setFailureReasonFromErrno(ENOMEM);
        return fail("Cannot load format.");
    }
    if (!decoder.copyPixelsRgb(rows.get(), rowSamples * sampleBytes, bytes ? 8 : 16)) {
        // A reason the decoder has set is more exact and is kept; the general one fills in when
        // there is none.
        if (failureReason().empty())
            setFailureReason(kDamagedPictureReason);
        return fail("Cannot decode file.");
    }
    // The image is first changed here, after the decode has succeeded. A failure from here on
    // leaves a reason but shows no message.
    if (!image.resize(width, height)) {
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    const int channels = image.channels;
    const int copied = std::min(channels, 3);
    // The table is not built for byte samples, which are copied directly.
    const Sample* levels = bytes ? nullptr : decodedLevels<Sample>();
    parallelFor(0, height, [&](int y) {
        Sample* out = image.row(y);
        if (bytes) {
            const std::uint8_t* in = rows.get() + rowSamples * static_cast<std::size_t>(y);
            for (int x = 0; x < width; ++x, in += 3, out += channels)
                for (int k = 0; k < copied; ++k)
                    out[k] = static_cast<Sample>(in[k]);
        } else {
            // Cast before the offset is added, because rowSamples counts samples, not bytes.
            // Memory from new[] is aligned well enough for 16-bit reads.
            const auto* in = reinterpret_cast<const std::uint16_t*>(rows.get()) + rowSamples * static_cast<std::size_t>(y);
            for (int x = 0; x < width; ++x, in += 3, out += channels)
                for (int k = 0; k < copied; ++k)
                    out[k] = levels[in[k]];
        }
        // The decoded rows have no alpha, so a 4-channel image gets an opaque one here.
        if (channels == 4)
            for (int x = 0; x < width; ++x)
                image.row(y)[4 * x + 3] = Sample(255);
    });
    return true;
}

// Pictures that cannot have alpha take the smaller RGB road in loadOpaque; the others are decoded
// here as four 16-bit samples a pixel.
template <typename Image> bool loadThroughCodecs(const char* path, Image& image)
{
    std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(path);
    if (!decoder)
        return fail("Cannot decode file.");
    // The decoded rows or frame and the image are held at once; weighed before either
    // is made.
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    // Widened before multiplying: 50000 x 50000 pixels would overflow an int.
    const std::uint64_t pixelCount
        = static_cast<std::uint64_t>(decoder->width()) * static_cast<std::uint64_t>(decoder->height());
    // Bytes a pixel of the decode buffer: four 16-bit samples, three bytes or three 16-bit
    // samples. The test must stay in step with the one for bytes in loadOpaque, or the estimate no
    // longer matches what is allocated.
    const std::uint64_t decodedBytes = decoder->mayHaveAlpha() ? 8
                                       : std::is_same_v<Sample, std::uint8_t> || hasByteSamples(decoder->pixelFormat())
                                           ? 3
                                           : 6;
    // An image without channels yet is counted as having three. An 8-bit RGB file loaded into a
    // 3-channel float image thus weighs 3 + 12 = 15 bytes a pixel, or 180 MB for 12 million
    // pixels.
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(image.channels > 0 ? image.channels : 3) * sizeof(Sample);
    if (!pictureFitsInMemory(pixelCount * (decodedBytes + imageBytes)))
        return fail("");
    if (!decoder->mayHaveAlpha()) {
        if (!loadOpaque(*decoder, image))
            return false;
        attachFileMetadata(*decoder, image);
        return true;
    }
    const int width = decoder->width();
    const int height = decoder->height();
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 4;
    // The decoder has checked the size against its limit and the file; the buffer may
    // still not fit. It is not cleared: the decoder writes every sample, and a file
    // whose header promises more than it holds fails before touching much of it.
    const std::size_t samples = rowSamples * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint16_t[]> pixels(new (std::nothrow) std::uint16_t[samples]);
    if (!pixels) {
        setFailureReasonFromErrno(ENOMEM);
        return fail("Cannot load format.");
    }
    // A file that ends before its pixels is a failure, not a picture with holes.
    if (!decoder->copyPixels(pixels.get(), rowSamples * sizeof(std::uint16_t))) {
        if (failureReason().empty())
            setFailureReason(kDamagedPictureReason);
        return fail("Cannot decode file.");
    }
    if (!image.resize(width, height)) {
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    const int channels = image.channels;
    // A 3-channel image takes the colours and drops the alpha.
    const int copied = std::min(channels, 4);
    parallelFor(0, height, [&](int y) {
        const std::uint16_t* in = pixels.get() + rowSamples * static_cast<std::size_t>(y);
        auto* out = image.row(y);
        for (int x = 0; x < width; ++x, in += 4, out += channels)
            for (int k = 0; k < copied; ++k)
                storeDecoded(in[k], out[k]);
    });
    attachFileMetadata(*decoder, image);
    return true;
}

template <typename Image> bool loadImage(const GrowString& path, Image& image)
{
    // Without this, a reason left from an earlier load would pass the empty() tests further down
    // and be reported for this file.
    clearFailureReason();
    const char* text = path.c_str();
    if (isRawImagePath(path))
        return readRaw(text, image);
    // A bare ":/" names no resource, so it falls through to the codecs.
    if (std::strlen(text) > 2 && text[0] == ':' && text[1] == '/')
        return loadResource(text, image);
    return loadThroughCodecs(text, image);
}

ContainerFormat containerFor(const GrowString& path)
{
    const TSString extension(path.fileExtension().c_str());
    if (extension.equalsIgnoreCase("png"))
        return ContainerFormat::Png;
    if (extension.equalsIgnoreCase("tif") || extension.equalsIgnoreCase("tiff"))
        return ContainerFormat::Tiff;
    // Any other extension, or none, is written as JPEG: "photo.bmp" gets JPEG data.
    return ContainerFormat::Jpeg;
}

// Lays the image out in the encoder's format: blue or red first, 1 or 2 bytes per
// sample, alpha only when the format has four samples (opaque for a 3-channel image).
template <typename Image>
void fillEncoderBuffer(const Image& image, CodecPixelFormat format, std::uint8_t* buffer, std::size_t stride)
{
    const int samples = codecSamplesPerPixel(format);
    const bool wide = codecBytesPerSample(format) == 2;
    // Maps the encoder's sample position to the image's channel: 2, 1, 0, 3 when blue comes first,
    // else 0, 1, 2, 3. The image must have at least three channels, which saveThroughCodecs
    // checks.
    const int order[4] = { codecIsBlueFirst(format) ? 2 : 0, 1, codecIsBlueFirst(format) ? 0 : 2, 3 };
    const int channels = image.channels;
    const bool hasAlpha = channels >= 4;
    parallelFor(0, image.height, [&](int y) {
        const auto* in = image.row(y);
        std::uint8_t* row = buffer + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < image.width; ++x, in += channels) {
            for (int k = 0; k < samples; ++k) {
                const int source = order[k];
                if (wide) {
                    // The test on source keeps in[3] from being read in a 3-channel image, where
                    // it would belong to the next pixel.
                    const std::uint16_t v = source < 3 || hasAlpha ? toWordSample(in[source]) : 65535;
                    // Copied as bytes because the buffer is a plain byte array. For x = 2, three
                    // samples and k = 1 the offset is (6 + 1) x 2 = 14.
                    std::memcpy(row + (static_cast<std::size_t>(x) * samples + k) * 2, &v, 2);
                } else {
                    row[static_cast<std::size_t>(x) * samples + k]
                        = source < 3 || hasAlpha ? toByteSample(in[source]) : 255;
                }
            }
        }
    });
}

template <typename Image>
bool saveThroughCodecs(const GrowString& path, const Image& image, float quality, bool sixteenBit)
{
    const ContainerFormat container = containerFor(path);
    // Alpha is kept for PNG and TIFF when the image has exactly four channels; JPEG gets three
    // samples.
    const int d = container != ContainerFormat::Jpeg && image.channels == 4 ? 4 : 3;
    CodecPixelFormat format = d == 4 ? (sixteenBit ? CodecPixelFormat::Bgra64 : CodecPixelFormat::Bgra32)
                                     : (sixteenBit ? CodecPixelFormat::Bgr48 : CodecPixelFormat::Bgr24);
    // The samples are read as R, G, B (and alpha): a grey or empty image has none.
    if (!image.buffer || image.channels < 3)
        return failSave("the image has no colour pixels");
    std::unique_ptr<ImageEncoder> encoder = ImageEncoder::create(container, path.c_str());
    if (!encoder)
        return failSave("no file name");
    EncoderOptions& options = encoder->frameOptions();
    if (container == ContainerFormat::Tiff && !options.write("TiffCompressionMethod", PropValue::fromUInt8(6)))
        return failSave("the compression is not available");
    // The caller's 0..100 becomes the encoder's 0..1, so 85 is written as 0.85.
    if (container == ContainerFormat::Jpeg && !options.write("ImageQuality", PropValue::fromFloat(quality * 0.01f)))
        return failSave("the quality is out of range");
    if (!encoder->setSize(image.width, image.height) || !encoder->setPixelFormat(format))
        return failSave("the picture is too large for the format");
    // The image may carry no metadata or a record of another type; the cast then gives null and no
    // metadata is written.
    if (const auto* record = dynamic_cast<const MultiImageLoaderSaverMetadata*>(image.metadata))
        record->writeTo(*encoder->metadataQueryWriter());
    // A row of 4000 pixels in Bgr48 takes 4000 x 3 x 2 = 24000 bytes, with no padding.
    // fillEncoderBuffer and writePixels must get this same stride.
    const std::size_t stride
        = static_cast<std::size_t>(image.width) * codecSamplesPerPixel(format) * codecBytesPerSample(format);
    const std::size_t size = stride * static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        // Past the format checks, a failure leaves its reason without printing the designed line.
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    fillEncoderBuffer(image, format, buffer.data(), stride);
    // The commit is skipped when writing the pixels fails.
    return encoder->writePixels(image.height, stride, size, buffer.data()) && encoder->commit();
}

template <typename Image> bool saveImage(const GrowString& path, const Image& image, float quality, bool sixteenBit)
{
    clearFailureReason();
    // Quality and bit depth have no effect on a raw file.
    if (isRawImagePath(path))
        return writeRaw(path.c_str(), image);
    return saveThroughCodecs(path, image, quality, sixteenBit);
}

} // namespace

// The unnamed flag is ignored, here and in loadByteImage.
bool MultiImageLoaderSaver::loadFloatImage(const GrowString& path, FloatImage& image, bool)
{
    return loadImage(path, image);
}

bool MultiImageLoaderSaver::loadByteImage(const GrowString& path, ByteImage& image, bool)
{
    return loadImage(path, image);
}

bool MultiImageLoaderSaver::saveFloatImage(const GrowString& path, const FloatImage& image, float quality)
{
    // Only the value 1 asks for 16 bits; anything else saves 8.
    return saveImage(path, image, quality, fSaveSixteenBit == 1);
}

bool MultiImageLoaderSaver::saveByteImage(const GrowString& path, const ByteImage& image, float quality)
{
    return saveImage(path, image, quality, fSaveSixteenBit == 1);
}

void setImageLoaderMessageHandler(ImageLoaderMessageHandler handler)
{
    // Null brings back the default, so the stored pointer is never null and can be called
    // unchecked.
    messageHandler.store(handler ? handler : printMessage);
}

namespace {

// Kept per thread, so a capture does not catch messages raised on other threads.
thread_local ImageLoaderMessageCapture* activeCapture = nullptr;

} // namespace

// Captures nest: each remembers the one before it and puts it back when destroyed. They must
// therefore end in reverse order, on the thread that made them.
ImageLoaderMessageCapture::ImageLoaderMessageCapture() : fOuter(activeCapture)
{
    activeCapture = this;
}

ImageLoaderMessageCapture::~ImageLoaderMessageCapture()
{
    activeCapture = fOuter;
}

void showImageLoaderMessage(const char* message)
{
    if (ImageLoaderMessageCapture* capture = activeCapture) {
        // The first message that is not empty is kept, as later ones tend to follow from it. Outer
        // captures and the handler do not see a captured message.
        if (capture->fMessage.empty())
            capture->fMessage = message ? message : "";
        return;
    }
    // The handler runs on the thread where the load failed.
    messageHandler.load()("Error", message);
}

MultiImageLoaderSaver* installGlobalImageLoaderSaver()
{
    // The first call creates and installs the loader, even when several threads arrive together.
    // Later calls return the same object without setting the global again, and it is not deleted
    // here, so it stays usable during shutdown.
    static MultiImageLoaderSaver* const loader = [] {
        auto* made = new MultiImageLoaderSaver();
        globalImageLoaderSaver = made;
        return made;
    }();
    return loader;
}
