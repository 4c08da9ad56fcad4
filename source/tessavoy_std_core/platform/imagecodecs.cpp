/*
 * Picks a decoder for a picture read whole from disk or already in memory, and collects size,
 * format, options and pixels for an encoder until the finished bytes can replace the target. On
 * the reading side the bytes go to one codec opener, and the ImageDecoder keeps them, so metadata
 * can be read later without going back to the disk. On the writing side the size, pixel format,
 * options and ICC profile must be set before writePixels, which fills the encoded buffer. The Exif
 * colour space and other metadata are merged into that buffer by commit, which then writes the
 * file.
 */
#include "platform/imagecodecs.h"

#include "platform/codecbackends.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "platform/parallel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Whole files are read into memory; nothing the program opens comes near this.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(4) << 30;

// False with the reason in *error.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error)
{
    std::FILE* f = openRegularFileStream(path);
    if (!f) {
        error = failureReason();
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // ftell gives -1 on failure, so the sign is tested before the size is used. The && chain stops
    // at the first failed call, leaving its errno for the message below.
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (!ok) {
        // EIO stands in when errno is 0, so a failure is not worded as a success.
        error = systemErrorText(errno ? errno : EIO);
    } else if (static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        ok = false;
        error = "the file is larger than 4 GB";
    } else {
        // An exception must not skip the fclose below, so running out of memory becomes an
        // ordinary error here. An empty file passes, since 0 bytes read equals 0 wanted;
        // createDecoderFromMemory refuses it later.
        try {
            out.resize(static_cast<std::size_t>(size));
            ok = std::fread(out.data(), 1, out.size(), f) == out.size();
            if (!ok)
                error = std::ferror(f) ? systemErrorText(errno) : "the file ended while it was read";
        } catch (const std::bad_alloc&) {
            ok = false;
            error = systemErrorText(ENOMEM);
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace

// The 0 for other formats doubles as a test: it makes the row size in writePixels 0, which is
// refused there.
int codecBytesPerSample(CodecPixelFormat format)
{
    switch (format) {
    case CodecPixelFormat::Bgr24:
    case CodecPixelFormat::Rgb24:
    case CodecPixelFormat::Bgra32:
    case CodecPixelFormat::Rgba32:
        return 1;
    case CodecPixelFormat::Bgr48:
    case CodecPixelFormat::Rgb48:
    case CodecPixelFormat::Bgra64:
    case CodecPixelFormat::Rgba64:
        return 2;
    default:
        return 0;
    }
}

// Alpha counts as a sample, so one Bgra64 pixel takes 4 x 2 = 8 bytes.
int codecSamplesPerPixel(CodecPixelFormat format)
{
    switch (format) {
    case CodecPixelFormat::Bgr24:
    case CodecPixelFormat::Rgb24:
    case CodecPixelFormat::Bgr48:
    case CodecPixelFormat::Rgb48:
        return 3;
    case CodecPixelFormat::Bgra32:
    case CodecPixelFormat::Rgba32:
    case CodecPixelFormat::Bgra64:
    case CodecPixelFormat::Rgba64:
        return 4;
    default:
        return 0;
    }
}

bool codecIsBlueFirst(CodecPixelFormat format)
{
    return format == CodecPixelFormat::Bgr24 || format == CodecPixelFormat::Bgra32 ||
           format == CodecPixelFormat::Bgr48 || format == CodecPixelFormat::Bgra64;
}

// The n bytes sit packed at the start of a buffer with room for n words. Going from the last down,
// word i covers bytes 2i and 2i + 1, which are at or beyond byte i and so already used; going up,
// word 0 would destroy byte 1 before it was read. Multiplying by 257 repeats the byte in both
// halves: 0x80 becomes 0x8080, and 255 becomes 65535, full scale.
void widenBytesInPlace(std::uint16_t* buffer, std::size_t n)
{
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
    for (std::size_t i = n; i-- > 0;) {
        const std::uint8_t b = bytes[i]; // read before the word at i overwrites bytes 2i, 2i + 1
        buffer[i] = static_cast<std::uint16_t>(b * 257);
    }
}

CodecColorContext CodecColorContext::fromProfile(std::vector<std::uint8_t> icc)
{
    CodecColorContext c;
    c.type = Type::Profile;
    c.profile = std::move(icc);
    return c;
}

CodecColorContext CodecColorContext::fromExifColorSpace(std::uint32_t colorSpace)
{
    CodecColorContext c;
    c.type = Type::ExifColorSpace;
    c.exifColorSpace = colorSpace;
    return c;
}

// The frame size stays 0 x 0 until a derived decoder calls setFrame.
ImageDecoder::ImageDecoder(std::vector<std::uint8_t> bytes, bool metadata) : file(std::move(bytes)), hasMetadata(metadata)
{
}

ImageDecoder::~ImageDecoder() = default;

bool ImageDecoder::setFrame(std::uint64_t width, std::uint64_t height, CodecPixelFormat pixelFormat)
{
    // Each side is checked alone first, so the product is at most 2^56 and cannot wrap, and both
    // sides fit an int. 16384 x 16384 is exactly 2^28 and passes; 65536 x 65536 is 2^32 and is
    // refused.
    if (width == 0 || height == 0 || width > kMaxCodecPixels || height > kMaxCodecPixels ||
        width * height > kMaxCodecPixels)
        return false;
    frameWidth = static_cast<int>(width);
    frameHeight = static_cast<int>(height);
    fullFrameWidth = frameWidth;
    fullFrameHeight = frameHeight;
    format = pixelFormat;
    return true;
}

// The base offers no smaller picture, so callers must be ready to decode the full frame.
bool ImageDecoder::reduceTo(int, int)
{
    return false;
}

// Needs room for a whole 16-bit RGBA frame besides the caller's buffer, up to 2 GB at the pixel
// limit. The alpha sample is dropped, not blended into the colours.
bool ImageDecoder::copyPixelsRgb(void* buffer, std::size_t stride, int bitsPerSample)
{
    const std::size_t width = static_cast<std::size_t>(frameWidth);
    const std::size_t frameSamples = width * static_cast<std::size_t>(frameHeight) * 4;
    std::unique_ptr<std::uint16_t[]> frame(new (std::nothrow) std::uint16_t[frameSamples]);
    if (!frame) {
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    // Four samples of two bytes make 8 bytes per pixel, with no padding between rows.
    if (!copyPixels(frame.get(), width * 8))
        return false;
    // Rows can be converted in any order because each reads and writes its own row alone; stride
    // must therefore cover a full output row. In the 8-bit case 65535 x 255 still fits 32 bits,
    // and the division truncates: 257 gives 1, 256 gives 0.
    parallelFor(0, frameHeight, [&](int y) {
        const std::uint16_t* in = frame.get() + width * 4 * static_cast<std::size_t>(y);
        std::uint8_t* row = static_cast<std::uint8_t*>(buffer) + stride * static_cast<std::size_t>(y);
        if (bitsPerSample == 16) {
            auto* out = reinterpret_cast<std::uint16_t*>(row);
            for (std::size_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    out[3 * x + k] = in[4 * x + k];
        } else {
            for (std::size_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) // exactly trunc(v * 255 / 65535)
                    row[3 * x + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(in[4 * x + k]) * 255u / 65535u);
        }
    });
    return true;
}

std::unique_ptr<MetadataQueryReader> ImageDecoder::readMetadata()
{
    return std::make_unique<MetadataQueryReader>(file.data(), file.size());
}

const MetadataQueryReader* ImageDecoder::metadataQueryReader()
{
    // The reader is kept after the first call, so later calls return the same pointer, which lives
    // as long as the decoder.
    if (hasMetadata && !reader)
        reader = readMetadata();
    return reader.get();
}

std::vector<CodecColorContext> ImageDecoder::colorContexts()
{
    std::vector<CodecColorContext> contexts;
    if (!profile.empty())
        contexts.push_back(CodecColorContext::fromProfile(profile));
    // Asking for the colour space may trigger the first metadata read. With neither a profile nor
    // this property the list is empty.
    PropValue colorSpace;
    if (const MetadataQueryReader* r = metadataQueryReader();
        r && r->getMetadataByName("System.Image.ColorSpace", colorSpace))
        contexts.push_back(CodecColorContext::fromExifColorSpace(colorSpace.asUInt16()));
    return contexts;
}

std::unique_ptr<ImageDecoder> createDecoderFromMemory(std::vector<std::uint8_t> file, std::string* error)
{
    // Just one opener runs, the first whose signature matches. If it fails, the others are not
    // tried, so a damaged JPEG reports the JPEG decoder's reason. The empty case comes first
    // because there are no bytes to test.
    std::string reason;
    std::unique_ptr<ImageDecoder> decoder;
    const std::uint8_t* head = file.data();
    const std::size_t size = file.size();
    // Camera raw is chosen by name, in createDecoderFromFilename.
    if (size == 0)
        reason = "the file is empty";
    else if (isJpegFile(head, size))
        decoder = openJpegDecoder(file, reason);
    else if (isPngFile(head, size))
        decoder = openPngDecoder(file, reason);
    else if (isTiffFile(head, size))
        decoder = openTiffDecoder(file, reason);
    else if (isHeifFile(head, size))
        decoder = openHeifDecoder(file, reason);
    else
        decoder = openQtImageDecoder(file, reason);
    if (!decoder) {
        setFailureReason(reason);
        if (error)
            *error = reason;
    }
    return decoder;
}

std::unique_ptr<ImageDecoder> createDecoderFromFilename(const std::string& path, std::string* error)
{
    std::vector<std::uint8_t> file;
    std::string reason;
    if (!readWholeFile(path, file, reason)) {
        setFailureReason(reason);
        if (error)
            *error = reason;
        return nullptr;
    }
    // Many raw formats are built on TIFF, so the name has to be tried before the content. If the
    // raw decoder refuses the file, its reason stays in this inner variable and the content checks
    // decide, so a JPEG with a raw extension can still open.
    if (isCameraRawPath(path)) {
        std::string reason;
        if (std::unique_ptr<ImageDecoder> decoder = openRawDecoder(file, reason))
            return decoder;
    }
    return createDecoderFromMemory(std::move(file), error);
}

std::unique_ptr<ImageDecoder> createRawPreviewDecoder(const std::string& path)
{
    if (!isCameraRawPath(path))
        return nullptr;
    // The reason for a failed read is dropped; the caller learns just that there is no preview.
    std::vector<std::uint8_t> file;
    std::string reason;
    if (!readWholeFile(path, file, reason))
        return nullptr;
    return openRawPreviewDecoder(file);
}

bool decodesRowByRow(const std::string& path)
{
    if (isCameraRawPath(path))
        return false;
    std::uint8_t head[3] = {};
    std::FILE* f = openRegularFileStream(path); // never waits on a pipe or a device
    if (!f)
        return false;
    // A file shorter than three bytes gives a smaller count, which isJpegFile refuses.
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return isJpegFile(head, got);
}

// A false return leaves the earlier value in place. The name, the container and the value's type
// must all match: a quality offered to a PNG encoder, or as anything but a Float, is refused.
bool EncoderOptions::write(std::string_view name, const PropValue& value)
{
    if (name == "ImageQuality" && container == ContainerFormat::Jpeg && value.type() == PropValue::Type::Float) {
        const float q = value.asFloat();
        // Written as a negation so that NaN, which fails both comparisons, is refused too.
        if (!(q >= 0.0f && q <= 1.0f))
            return false;
        imageQuality = q;
        return true;
    }
    if (name == "TiffCompressionMethod" && container == ContainerFormat::Tiff &&
        value.type() == PropValue::Type::UInt8) {
        const int method = value.asUInt8();
        if (method != 0 && method != 1 && method != 4 && method != 6)
            return false;
        tiffCompression = method;
        return true;
    }
    return false;
}

ImageEncoder::ImageEncoder(ContainerFormat kind, std::string path) : container(kind), target(std::move(path))
{
    // The options check names against their own copy of the container, which defaults to JPEG;
    // without this a TIFF encoder would refuse its compression option.
    options.container = kind;
}

ImageEncoder::~ImageEncoder() = default;

std::unique_ptr<ImageEncoder> ImageEncoder::create(ContainerFormat container, const std::string& path)
{
    if (path.empty())
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<ImageEncoder>(new ImageEncoder(container, path));
}

bool ImageEncoder::setSize(int width, int height)
{
    // The product is taken in 64 bits, since two valid ints can overflow an int.
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxCodecPixels)
        return false;
    frameWidth = width;
    frameHeight = height;
    return true;
}

bool ImageEncoder::setPixelFormat(CodecPixelFormat& offered)
{
    switch (container) {
    case ContainerFormat::Jpeg:
        format = jpegAcceptedFormat(offered);
        break;
    case ContainerFormat::Png:
        format = pngAcceptedFormat(offered);
        break;
    case ContainerFormat::Tiff:
        format = tiffAcceptedFormat(offered);
        break;
    }
    // The caller's format is overwritten even on failure. A JPEG encoder offered Rgb48 answers
    // Rgb24, and the caller must then convert its pixels before writePixels.
    offered = format;
    return format != CodecPixelFormat::Unknown;
}

bool ImageEncoder::setColorContext(const CodecColorContext& context)
{
    if (context.type == CodecColorContext::Type::Uninitialized)
        return false;
    // A later context replaces an earlier one. A profile is used by writePixels and an Exif colour
    // space by commit, so a profile set after the pixels is not embedded.
    colorContext = context;
    return true;
}

bool ImageEncoder::writePixels(int lineCount, std::size_t stride, std::size_t bufferSize, const std::uint8_t* pixels,
                               const RowsReady* ready)
{
    const std::size_t rowBytes = static_cast<std::size_t>(frameWidth) * codecSamplesPerPixel(format) *
                                 codecBytesPerSample(format);
    // A row size of 0 means the size or format was not set. The last row needs no padding: 100
    // pixels of Bgr48 take 600 bytes, so 50 rows at a stride of 608 need 608 x 49 + 600 = 30392
    // bytes. Once an encode has succeeded, a second one is refused.
    if (pixelsWritten || !pixels || rowBytes == 0 || lineCount != frameHeight || stride < rowBytes ||
        bufferSize < stride * static_cast<std::size_t>(frameHeight - 1) + rowBytes) {
        setFailureReason("the pixels do not fit the frame");
        return false;
    }
    // The job borrows the pixels, options and profile by pointer, so they must stay unchanged
    // until the encoder returns.
    EncodeJob job;
    job.width = frameWidth;
    job.height = frameHeight;
    job.format = format;
    job.stride = stride;
    job.pixels = pixels;
    job.options = &options;
    if (colorContext.type == CodecColorContext::Type::Profile)
        job.iccProfile = &colorContext.profile;
    // The JPEG encoder takes rows as they come; the others want them all at once.
    if (ready && container == ContainerFormat::Jpeg)
        job.ready = ready;
    else if (!allRowsFinal(ready, frameHeight))
        return false;
    bool ok = false;
    switch (container) {
    case ContainerFormat::Jpeg:
        ok = encodeJpeg(job, encoded);
        break;
    case ContainerFormat::Png:
        ok = encodePng(job, encoded);
        break;
    case ContainerFormat::Tiff:
        ok = encodeTiff(job, encoded);
        break;
    }
    // Each library's own words say why, where it has them.
    if (!ok && container == ContainerFormat::Tiff)
        setFailureReason("the TIFF encoder refused the picture");
    // Stays false after a failed encode, which makes commit refuse.
    pixelsWritten = ok;
    return ok;
}

bool ImageEncoder::commit()
{
    if (!pixelsWritten) {
        setFailureReason("no pixels were written");
        return false;
    }
    // An Exif colour-space context is a tag in the Exif data, not a profile.
    if (colorContext.type == CodecColorContext::Type::ExifColorSpace &&
        !writer.setMetadataByName("System.Image.ColorSpace",
                                  PropValue::fromUInt16(static_cast<std::uint16_t>(colorContext.exifColorSpace)))) {
        setFailureReason("the colour space cannot be stored");
        return false;
    }
    // Metadata the container cannot take (Exif beyond a JPEG segment) is left out, as a
    // refused property is; the picture is still saved.
    if (!writer.isEmpty())
        writer.writeInto(encoded);
    // The replacement is opened after the metadata is merged, so the earlier failures create no
    // file. Returning before out.commit() leaves the target as it was.
    ReplacementFile out(target);
    if (!out.file())
        return false;
    if (!encoded.empty() && std::fwrite(encoded.data(), 1, encoded.size(), out.file()) != encoded.size())
        return false;
    return out.commit();
}
