/*
 * Reads and writes the raw RGBA8 picture format for float, byte and integer images through one
 * shared set of helpers. Reading goes through openRaw, which accepts the header and checks the
 * file length before the caller resizes its image, and then through readRows, which hands over one
 * row of bytes at a time. Writing goes through writeRaw, which puts out the header, asks a
 * callback for each row and commits the replacement file last. The callbacks hold the differences
 * between image types, so the file layout is handled in one place for each direction.
 */
#include "media/rawimagefile.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An array of exactly 12 characters with no terminating zero, so sizeof gives the length to
// compare and copy. The header is these 12 bytes plus two 4-byte sizes, 20 in all.
constexpr char kSignature[12] = {'R', 'G', 'B', 'A', '8', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
constexpr std::size_t kHeaderBytes = 20;
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;

// Closes the stream on every return path. unique_ptr does not call it for a null pointer.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t littleEndian32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; otherwise a top byte of 128 or more would be shifted
    // into the sign bit of an int. The bytes 80 07 00 00 (hex) give 0x780, which is 1920.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Opens the file and checks its header and length; the file is left at the first
// pixel. A size field cut short by the end of the file keeps the bytes it has, so a
// file that ends after the width reads a height of 0.
// Failures give null with the failure reason set.
File openRaw(const std::string& path, int& width, int& height)
{
    File f(openRegularFileStream(path));
    if (!f)
        return nullptr;
    // The zeros stand in for size bytes that the file does not have.
    std::uint8_t header[kHeaderBytes] = {};
    const std::size_t got = std::fread(header, 1, kHeaderBytes, f.get());
    if (got < sizeof kSignature || std::memcmp(header, kSignature, sizeof kSignature) != 0) {
        // A short read can mean a device error or just a short file; ferror tells them apart, and
        // errno is used only for the former.
        setFailureReason(std::ferror(f.get()) ? systemErrorText(errno) : "not a raw RGBA8 picture");
        return nullptr;
    }
    const std::uint64_t w = littleEndian32(header + 12);
    const std::uint64_t h = littleEndian32(header + 16);
    // The product of two 32-bit numbers fits in 64 bits. The limit also keeps each side within int
    // and the pixel data within 2^30 bytes; 16384 x 16384 is exactly 2^28 and passes.
    if (w == 0 || h == 0 || w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels) {
        setFailureReason("the picture size is not usable");
        return nullptr;
    }
    // The pixels must all be there before the image is touched.
    const long start = std::ftell(f.get());
    // The length is found by seeking to the end, and -1 stands for a failure of any of these
    // calls. The position must then be put back, since readRows continues from the first pixel.
    const long end = start >= 0 && std::fseek(f.get(), 0, SEEK_END) == 0 ? std::ftell(f.get()) : -1;
    if (end < 0 || std::fseek(f.get(), start, SEEK_SET) != 0) {
        setFailureReasonFromErrno(errno ? errno : EIO);
        return nullptr;
    }
    // A 2 x 2 picture needs 20 + 16 = 36 bytes. A longer file is accepted and its extra bytes are
    // not read.
    if (static_cast<std::uint64_t>(end) < kHeaderBytes + w * h * 4) {
        setFailureReason("the file ends before its pixels");
        return nullptr;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return f;
}

// The image could not take the picture's size.
bool failAllocation()
{
    setFailureReasonFromErrno(ENOMEM);
    return false;
}

// Calls store(y, bytes) for each row from the top. One buffer serves all rows, so store has to
// copy what it needs before it returns.
template <typename Store>
bool readRows(std::FILE* f, int width, int height, Store store)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
            // The length was checked earlier, but the file may have become shorter since, or the
            // device may fail.
            setFailureReason(std::ferror(f) ? systemErrorText(errno) : "the file ends before its pixels");
            return false;
        }
        store(y, row.data());
    }
    return true;
}

template <typename Sample>
bool readRawBuffer(const std::string& path, ImageBuffer<Sample>& image)
{
    int width = 0, height = 0;
    File f = openRaw(path, width, height);
    if (!f)
        return false;
    if (!image.resize(width, height, image.channels))
        return failAllocation();
    // Samples past the fourth channel have no byte in the file and are not set here. Values are
    // not scaled: a byte of 128 becomes 128.0 in a float image.
    const int n = std::min(image.channels, 4);
    return readRows(f.get(), width, height, [&](int y, const std::uint8_t* in) {
        Sample* out = image.row(y);
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < n; ++k)
                out[static_cast<std::size_t>(x) * image.channels + k] = static_cast<Sample>(in[4 * x + k]);
    });
}

// The inverse of littleEndian32, taking bytes by shifts so that the machine's own byte order does
// not matter: 1920 is stored as 80 07 00 00 (hex).
bool writeHeader(std::FILE* f, int width, int height)
{
    std::uint8_t header[kHeaderBytes];
    std::memcpy(header, kSignature, sizeof kSignature);
    const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            header[12 + 4 * i + b] = static_cast<std::uint8_t>(sizes[i] >> (8 * b));
    return std::fwrite(header, 1, kHeaderBytes, f) == kHeaderBytes;
}

// Writes the file through fill(y, row), which sets the 4 * width bytes of row y.
template <typename Fill>
bool writeRaw(const std::string& path, int width, int height, Fill fill)
{
    ReplacementFile out(path);
    if (!out.file() || !writeHeader(out.file(), width, height))
        return false;
    // A negative width would turn into a huge unsigned size, so it is clamped to 0 first.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(width, 0)) * 4);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        if (std::fwrite(row.data(), 1, row.size(), out.file()) != row.size())
            return false;
    }
    // Only this step puts the new file in place; each earlier return leaves without it.
    return out.commit();
}

template <typename Sample>
bool writeRawBuffer(const std::string& path, const ImageBuffer<Sample>& image)
{
    const int n = std::min(image.channels, 4);
    return writeRaw(path, image.width, image.height, [&](int y, std::uint8_t* row) {
        const Sample* in = image.row(y);
        // Presets the whole row to 255, so channels the image lacks need no code of their own: an
        // RGB pixel 10, 20, 30 is written as 10, 20, 30, 255.
        std::fill(row, row + static_cast<std::size_t>(image.width) * 4, 0xFF);
        for (int x = 0; x < image.width; ++x)
            for (int k = 0; k < n; ++k)
                row[4 * x + k] = convertSample<std::uint8_t>(in[static_cast<std::size_t>(x) * image.channels + k]);
    });
}

} // namespace

// The template takes its sample type from the image's ImageBuffer base, so the float and byte
// versions differ only in the type stored.
bool readRawFloatImageFile(const std::string& path, FloatImage& image)
{
    return readRawBuffer(path, image);
}

bool readRawByteImageFile(const std::string& path, ByteImage& image)
{
    return readRawBuffer(path, image);
}

bool readRawImageFile(const std::string& path, IntImage& image)
{
    int width = 0, height = 0;
    File f = openRaw(path, width, height);
    if (!f)
        return false;
    // This layout matches the file's own, four bytes per pixel with no gap between rows, so each
    // row can be copied whole.
    if (!image.resize(width, height, IntImage::RGBA, IntImage::Depth8))
        return failAllocation();
    return readRows(f.get(), width, height, [&](int y, const std::uint8_t* in) {
        std::memcpy(image.data8() + static_cast<std::size_t>(y) * width * 4, in, static_cast<std::size_t>(width) * 4);
    });
}

bool writeRawFloatImageFile(const std::string& path, const FloatImage& image)
{
    return writeRawBuffer(path, image);
}

bool writeRawByteImageFile(const std::string& path, const ByteImage& image)
{
    return writeRawBuffer(path, image);
}

bool writeRawImageFile(const std::string& path, const IntImage& image)
{
    return writeRaw(path, image.width, image.height, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < image.width; ++x) {
            std::uint16_t p[4];
            image.pixel16(x, y, p); // grey repeats, alpha 65535 when absent, 8-bit x 257
            // Taking the high byte undoes the widening exactly: 200 x 257 = 51400 = 0xC8C8, whose
            // high byte is 200. True 16-bit samples are cut, not rounded: 0x12FF becomes 0x12.
            for (int k = 0; k < 4; ++k)
                row[4 * x + k] = static_cast<std::uint8_t>(p[k] >> 8);
        }
    });
}
