#pragma once

// The imaging codecs: decoders that give frame 0 of a still file as 16-bit RGBA, with
// the class of the file's own pixel format, its colour contexts and its metadata, and
// encoders for JPEG, PNG and TIFF at 8 and 16 bits with named options, one colour
// context and metadata.
//
// The decoder is chosen by the file's first bytes, not by its name: libjpeg-turbo,
// libpng, libtiff, libheif (HEIF and AVIF, which come upright: their Exif orientation
// is dropped) and, for anything else, Qt's image readers (pixels only); camera raw
// files are recognised by name and developed by LibRaw. Each object serves one thread at a time; separate objects may be
// used on several threads at once.
//
// Every size read from a file is checked before it drives an allocation: a picture of
// more than kMaxCodecPixels pixels is refused, and a file that ends before its pixels
// fails. An encoder writes beside its target and replaces the target only once the
// whole file, metadata included, is complete.

#include "platform/photometadata.h"
#include "platform/propvalue.h"
#include "platform/rowsready.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr std::uint64_t kMaxCodecPixels = std::uint64_t(1) << 28;

// The failure reason of a decode whose codec gave no words of its own.
constexpr char kDamagedPictureReason[] = "the picture data is damaged or incomplete";

// A file's own pixel layout, or the layout an encoder takes. The names give the bits
// per pixel; the fixed-point formats also stand for 32-bit float samples.
enum class CodecPixelFormat {
    Unknown,
    Bgr24,
    Rgb24,
    Bgra32,
    Rgba32,
    Indexed8,
    Bgr48,
    Rgb48,
    Bgra64,
    Rgba64,
    Rgb96Fixed,
    Rgba128Fixed,
    Gray8,
    Gray16,
    Cmyk32,
    Other
};

// Bytes per sample (1 or 2) and samples per pixel (3 or 4) of the formats the encoders
// take; 0 for the others. Blue comes first in the Bgr formats.
int codecBytesPerSample(CodecPixelFormat format);
int codecSamplesPerPixel(CodecPixelFormat format);
bool codecIsBlueFirst(CodecPixelFormat format);

struct CodecColorContext
{
    enum class Type { Uninitialized, Profile, ExifColorSpace };
    Type type = Type::Uninitialized;
    std::vector<std::uint8_t> profile; // ICC bytes, for Type::Profile
    std::uint32_t exifColorSpace = 0;  // 1 sRGB, 2 Adobe RGB, for Type::ExifColorSpace

    static CodecColorContext fromProfile(std::vector<std::uint8_t> icc);
    static CodecColorContext fromExifColorSpace(std::uint32_t colorSpace);
};

class ImageDecoder
{
public:
    virtual ~ImageDecoder();

    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    // The frame's own size, which width() and height() leave after reduceTo.
    int fullWidth() const { return fullFrameWidth; }
    int fullHeight() const { return fullFrameHeight; }
    CodecPixelFormat pixelFormat() const { return format; }

    // Decodes frame 0 as four 16-bit samples per pixel, red first, 65535 opaque, into
    // height rows of `stride` bytes (at least width * 8). False when the pixels cannot
    // be decoded; the buffer may then be partly written, and the failure reason
    // (platform/failurereason.h) holds the library's words when it gave any. Any
    // warning of damaged JPEG data before the last row fails the decode.
    virtual bool copyPixels(std::uint16_t* buffer, std::size_t stride) = 0;

    // False when no pixel of the picture can be translucent (its format has no alpha):
    // copyPixels then gives 65535 for every alpha sample.
    virtual bool mayHaveAlpha() const { return true; }

    // Decodes frame 0 as three samples per pixel, red first, of 8 or 16 bits, into
    // height rows of `stride` bytes: the samples of copyPixels, narrowed to 8 bits as
    // trunc(v x 255 / 65535). Decoders that can write these rows straight from the file
    // do; the base decodes the 16-bit frame and narrows it.
    virtual bool copyPixelsRgb(void* buffer, std::size_t stride, int bitsPerSample);

    // While copyPixelsRgb runs, decoders that write rows one by one (JPEG) publish the
    // number of rows written so far in the counter, so another thread may read those
    // rows before the decode ends. Others leave it.
    void reportRowsTo(RowCount* counter) { rowsWritten = counter; }

    // Makes the decoder give the smallest picture the file offers cheaply that is at
    // least minWidth x minHeight as stored (before any turn): a JPEG at a DCT scale of
    // 1/2, 1/4 or 1/8, a HEIF's stored thumbnail. width() and height() then give its
    // size. False, changing nothing, when nothing smaller than the frame fits.
    virtual bool reduceTo(int minWidth, int minHeight);

    // The file's metadata, read on the first call; null for files that carry none.
    const MetadataQueryReader* metadataQueryReader();

    // The ICC profile stored in the file first, then the Exif colour space when the
    // metadata names one.
    std::vector<CodecColorContext> colorContexts();

protected:
    explicit ImageDecoder(std::vector<std::uint8_t> file, bool hasMetadata);
    // Reads the metadata for metadataQueryReader(); the base reads the Exif data of the
    // whole file.
    virtual std::unique_ptr<MetadataQueryReader> readMetadata();
    bool setFrame(std::uint64_t width, std::uint64_t height, CodecPixelFormat format); // false when too large

    std::vector<std::uint8_t> file;    // the whole file
    std::vector<std::uint8_t> profile; // ICC bytes found by the decoder
    int frameWidth = 0;
    int frameHeight = 0;
    int fullFrameWidth = 0;
    int fullFrameHeight = 0;
    CodecPixelFormat format = CodecPixelFormat::Unknown;
    RowCount* rowsWritten = nullptr;

private:
    bool hasMetadata;
    std::unique_ptr<MetadataQueryReader> reader;
};

// Opens a decoder on the file by its content; null, with the reason in *error when
// asked and as the failure reason, when the file cannot be read or is no picture a
// decoder knows. A frame larger than its file could hold is refused here.
std::unique_ptr<ImageDecoder> createDecoderFromFilename(const std::string& path, std::string* error = nullptr);
// A decoder of the preview a camera raw file stores (the file is not developed): its
// full size is the raw picture's, its metadata the raw file's. Null when the path is no
// camera raw file or holds no preview.
std::unique_ptr<ImageDecoder> createRawPreviewDecoder(const std::string& path);
// True when the file's decoder gives its rows one by one as it decodes them (a JPEG,
// told by its first bytes; not a camera raw file); reads only those bytes.
bool decodesRowByRow(const std::string& path);
// The same on a file already in memory.
std::unique_ptr<ImageDecoder> createDecoderFromMemory(std::vector<std::uint8_t> file, std::string* error = nullptr);

enum class ContainerFormat { Jpeg, Png, Tiff };

// The named options of an encoder frame: "ImageQuality" (Float 0..1, JPEG) and
// "TiffCompressionMethod" (UInt8: 0 or 1 none, 4 LZW, 6 deflate).
class EncoderOptions
{
public:
    bool write(std::string_view name, const PropValue& value);

    float imageQuality = 0.9f;
    int tiffCompression = 0;

private:
    friend class ImageEncoder;
    ContainerFormat container = ContainerFormat::Jpeg;
};

class ImageEncoder
{
public:
    // An encoder whose output will replace `path`; null for an empty path. Nothing is
    // written before commit().
    static std::unique_ptr<ImageEncoder> create(ContainerFormat container, const std::string& path);
    ~ImageEncoder();
    ImageEncoder(const ImageEncoder&) = delete;
    ImageEncoder& operator=(const ImageEncoder&) = delete;

    EncoderOptions& frameOptions() { return options; }
    bool setSize(int width, int height);
    // Offers a format; on return it holds the format the encoder takes, in which the
    // pixels must be laid out.
    bool setPixelFormat(CodecPixelFormat& format);
    MetadataQueryWriter* metadataQueryWriter() { return &writer; }
    bool setColorContext(const CodecColorContext& context);

    // Encodes the whole picture: lineCount rows of stride bytes in the negotiated
    // format, multi-byte samples in host order. With ready, the rows are still being
    // made: each is read once ready says it is final, and the encode fails when ready
    // says no more will come.
    bool writePixels(int lineCount, std::size_t stride, std::size_t bufferSize, const std::uint8_t* pixels,
                     const RowsReady* ready = nullptr);

    // Adds the metadata and puts the finished file in place of the target. False, with
    // the target untouched and the failure reason set, when any step failed.
    bool commit();

private:
    ImageEncoder(ContainerFormat container, std::string path);

    ContainerFormat container;
    std::string target;
    EncoderOptions options;
    MetadataQueryWriter writer;
    CodecColorContext colorContext;
    int frameWidth = 0;
    int frameHeight = 0;
    CodecPixelFormat format = CodecPixelFormat::Unknown;
    std::vector<std::uint8_t> encoded;
    bool pixelsWritten = false;
};
