#pragma once

// What the codec dispatcher (imagecodecs.cpp) asks of each library: a probe of the
// first bytes, a decoder over the whole file in memory and an encoder into memory.
// Only the codec layer (and the fuzz target that checks it) includes this header.

#include "platform/imagecodecs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One picture for an encoder, in a format it accepted.
struct EncodeJob
{
    int width = 0;
    int height = 0;
    CodecPixelFormat format = CodecPixelFormat::Unknown;
    std::size_t stride = 0;
    const std::uint8_t* pixels = nullptr;
    const EncoderOptions* options = nullptr;
    const std::vector<std::uint8_t>* iccProfile = nullptr; // null or empty: none embedded
    const RowsReady* ready = nullptr; // null: every row is there already (JPEG only)
};

bool isJpegFile(const std::uint8_t* data, std::size_t size);
bool isPngFile(const std::uint8_t* data, std::size_t size);
bool isTiffFile(const std::uint8_t* data, std::size_t size);
bool isHeifFile(const std::uint8_t* data, std::size_t size);

// The libjpeg warnings (JWRN_...) it gives when it goes on over damaged data, making
// rows up; one of them before the last row fails a JPEG decode.
bool isCorruptJpegDataWarning(int messageCode);

// Each reads the header; null with *error set when the file is damaged or too large.
std::unique_ptr<ImageDecoder> openJpegDecoder(std::vector<std::uint8_t>& file, std::string& error);
std::unique_ptr<ImageDecoder> openPngDecoder(std::vector<std::uint8_t>& file, std::string& error);
std::unique_ptr<ImageDecoder> openTiffDecoder(std::vector<std::uint8_t>& file, std::string& error);
std::unique_ptr<ImageDecoder> openHeifDecoder(std::vector<std::uint8_t>& file, std::string& error);
// Qt's image readers, for whatever the others do not take.
std::unique_ptr<ImageDecoder> openQtImageDecoder(std::vector<std::uint8_t>& file, std::string& error);
// Camera raw, recognised by the file's extension (".dng", ".CR2", ...): many raw
// formats are TIFF files or carry no mark of their own. LibRaw develops the file; when
// it cannot, the file is left in place for the decoders chosen by content.
bool isCameraRawPath(const std::string& path);
std::unique_ptr<ImageDecoder> openRawDecoder(std::vector<std::uint8_t>& file, std::string& error);
// The preview stored in a camera raw file, without developing the file; null when it
// has none LibRaw can give.
std::unique_ptr<ImageDecoder> openRawPreviewDecoder(std::vector<std::uint8_t>& file);

// The format an encoder takes when offered one; Unknown when it takes none close to it.
CodecPixelFormat jpegAcceptedFormat(CodecPixelFormat offered);
CodecPixelFormat pngAcceptedFormat(CodecPixelFormat offered);
CodecPixelFormat tiffAcceptedFormat(CodecPixelFormat offered);

bool encodeJpeg(const EncodeJob& job, std::vector<std::uint8_t>& out);
bool encodePng(const EncodeJob& job, std::vector<std::uint8_t>& out);
bool encodeTiff(const EncodeJob& job, std::vector<std::uint8_t>& out);

// Widens 8-bit samples to 16 bits (x 257) in place: the n bytes at the start of the
// buffer become n words.
void widenBytesInPlace(std::uint16_t* buffer, std::size_t n);
