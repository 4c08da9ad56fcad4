/*
 * Decodes and encodes PNG pictures held in memory, using libpng. Opening moves the file bytes into
 * a decoder and parses the header, which settles the frame, the colour profile and the alpha and
 * depth flags that later pixel requests rely on. Each decode then starts a new libpng read at the
 * first byte, so pixels can be asked for repeatedly. A libpng error records its message and jumps
 * back to the setjmp of the function at work, which frees the structs and returns false.
 */
#include "platform/codecbackends.h"

#include "platform/failurereason.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap. With 100 bytes, 90 of them read,
    // a request for 20 fails because only 10 remain; png_error does not return, so the copy is
    // never reached.
    if (length > source->size - source->position)
        png_error(png, "file ends early");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void writeToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but the callback must exist: given null, libpng would use its
// default and treat the vector as a FILE.
void flushNothing(png_structp) {}

void quietWarning(png_structp, png_const_charp) {}

// libpng's own handler prints its error; it becomes the failure's reason instead.
[[noreturn]] void recordError(png_structp png, png_const_charp message)
{
    // The message is stored first because nothing after the jump runs.
    setFailureReason(message);
    png_longjmp(png, 1);
}

// Names the layout nearest to the stored one, not what decode delivers. A 4-bit palette or grey
// file is Other, while grey with alpha counts as a four-sample format.
CodecPixelFormat classify(int colorType, int bitDepth)
{
    const bool sixteen = bitDepth == 16;
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        return bitDepth == 8 ? CodecPixelFormat::Indexed8 : CodecPixelFormat::Other;
    case PNG_COLOR_TYPE_GRAY:
        return bitDepth == 8 ? CodecPixelFormat::Gray8 : sixteen ? CodecPixelFormat::Gray16 : CodecPixelFormat::Other;
    case PNG_COLOR_TYPE_RGB:
        return sixteen ? CodecPixelFormat::Rgb48 : CodecPixelFormat::Bgr24;
    default: // RGB or grey with alpha
        return sixteen ? CodecPixelFormat::Rgba64 : CodecPixelFormat::Bgra32;
    }
}

class PngDecoder : public ImageDecoder
{
public:
    explicit PngDecoder(std::vector<std::uint8_t> bytes) : ImageDecoder(std::move(bytes), true) {}

    bool readHeader(std::string& error)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, recordError, quietWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        MemoryReader source{file.data(), file.size()};
        // volatile keeps the value defined after a longjmp; an ordinary local changed since setjmp
        // would be indeterminate.
        volatile bool ok = false;
        if (info && setjmp(png_jmpbuf(png)) == 0) {
            png_set_read_fn(png, &source, readFromMemory);
            png_read_info(png, info);
            const png_uint_32 w = png_get_image_width(png, info);
            const png_uint_32 h = png_get_image_height(png, info);
            const int channels = png_get_channels(png, info);
            const int depth = png_get_bit_depth(png, info);
            // Deflate packs at most 1032 bytes into one, so a file far shorter than
            // its rows cannot hold them: refuse it before anything is allocated.
            const std::uint64_t rowBytes = (std::uint64_t(w) * channels * depth + 7) / 8 + 1;
            // rowBytes includes the filter byte that precedes each row. An 8-bit RGB picture of
            // 1000 by 1000 has rows of 3001 bytes, so a file under 2907 bytes is refused.
            if (rowBytes * h / 1032 <= file.size() &&
                setFrame(w, h, classify(png_get_color_type(png, info), depth))) {
                png_charp name = nullptr;
                int compression = 0;
                png_bytep icc = nullptr;
                png_uint_32 iccSize = 0;
                // The profile belongs to info and is freed with it below, so it is copied out
                // here.
                if (png_get_iCCP(png, info, &name, &compression, &icc, &iccSize) && icc)
                    profile.assign(icc, icc + iccSize);
                // A palette or RGB file with a tRNS chunk has no alpha bit in its colour type, yet
                // decode expands the chunk into an alpha channel.
                alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                        png_get_valid(png, info, PNG_INFO_tRNS) != 0;
                sixteenBit = depth == 16;
                ok = true;
            }
        }
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        if (!ok)
            error = "not a readable PNG picture";
        return ok;
    }

    bool mayHaveAlpha() const override { return alpha; }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        bool sixteen = false;
        if (!decode(buffer, stride, true, sixteen))
            return false;
        // 8-bit samples arrive packed at the start of each row, whose stride leaves room for
        // 16-bit ones. A row of 100 pixels grows from 400 bytes to 800 in the same place.
        if (!sixteen)
            for (int y = 0; y < frameHeight; ++y)
                widenBytesInPlace(reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y),
                                  static_cast<std::size_t>(frameWidth) * 4);
        return true;
    }

    // An opaque picture at its own depth (8 bits for all but 16-bit files) is read
    // straight into the rows.
    bool copyPixelsRgb(void* buffer, std::size_t stride, int bitsPerSample) override
    {
        // decode keeps an existing alpha channel even when none is asked for, which would put four
        // samples per pixel into rows meant for three; such pictures, and other depths, go through
        // the base class.
        if (alpha || bitsPerSample != (sixteenBit ? 16 : 8))
            return ImageDecoder::copyPixelsRgb(buffer, stride, bitsPerSample);
        bool sixteen = false;
        return decode(buffer, stride, false, sixteen);
    }

private:
    // Palette, transparency key and grey all become RGB, with alpha when asked; the
    // samples are taken as stored, without gamma, 16-bit ones in host order.
    bool decode(void* buffer, std::size_t stride, bool withAlpha, bool& sixteenOut)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, recordError, quietWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        MemoryReader source{file.data(), file.size()};
        // Built before setjmp, so an error jump cannot skip the vector's destructor.
        std::vector<png_bytep> rows(static_cast<std::size_t>(frameHeight));
        for (int y = 0; y < frameHeight; ++y)
            rows[y] = static_cast<png_bytep>(buffer) + stride * static_cast<std::size_t>(y);
        volatile bool ok = false;
        volatile bool sixteen = false;
        if (info && setjmp(png_jmpbuf(png)) == 0) {
            png_set_read_fn(png, &source, readFromMemory);
            png_read_info(png, info);
            png_set_expand(png);
            png_set_gray_to_rgb(png);
            // Asked before the transformations take effect, this is the depth in the file;
            // expansion brings every depth below 8 up to 8.
            sixteen = png_get_bit_depth(png, info) == 16;
            // Adds an opaque sample only where the picture has no alpha of its own.
            if (withAlpha)
                png_set_add_alpha(png, sixteen ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
            // PNG stores 16-bit samples high byte first; unswapped, 0x1234 would read as 0x3412 on
            // a little-endian host.
            if (sixteen && std::endian::native == std::endian::little)
                png_set_swap(png);
            // Has to precede png_read_update_info, which fixes the row layout, so that the passes
            // of an interlaced file merge into whole rows.
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            // The row size after all transformations is checked against the stride, so that no row
            // is written past its end.
            if (png_get_rowbytes(png, info) <= stride) {
                png_read_image(png, rows.data());
                // Reads the chunks after the pixels. An error here still makes the decode fail,
                // although the rows are already filled.
                png_read_end(png, nullptr);
                ok = true;
            }
        }
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        sixteenOut = sixteen;
        return ok;
    }

    bool alpha = true;       // an alpha channel or a transparency key
    bool sixteenBit = false; // 16-bit samples in the file
};

} // namespace

bool isPngFile(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

// The caller's vector is moved from even when the header turns out to be unreadable and null is
// returned.
std::unique_ptr<ImageDecoder> openPngDecoder(std::vector<std::uint8_t>& file, std::string& error)
{
    auto decoder = std::make_unique<PngDecoder>(std::move(file));
    if (!decoder->readHeader(error))
        return nullptr;
    return decoder;
}

// The listed layouts can be written by encodePng directly; for anything else, grey and palette
// included, the answer is Bgra32 and the pixels must be converted first.
CodecPixelFormat pngAcceptedFormat(CodecPixelFormat offered)
{
    switch (offered) {
    case CodecPixelFormat::Bgr24:
    case CodecPixelFormat::Rgb24:
    case CodecPixelFormat::Bgra32:
    case CodecPixelFormat::Rgba32:
    case CodecPixelFormat::Bgr48:
    case CodecPixelFormat::Rgb48:
    case CodecPixelFormat::Bgra64:
    case CodecPixelFormat::Rgba64:
        return offered;
    default:
        return CodecPixelFormat::Bgra32;
    }
}

// Encoded bytes are appended to out, so a failure midway leaves a partial file there. A format
// with no sample count is refused before anything is written.
bool encodePng(const EncodeJob& job, std::vector<std::uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, recordError, quietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int samples = codecSamplesPerPixel(job.format);
    const int bytes = codecBytesPerSample(job.format);
    std::vector<png_bytep> rows(static_cast<std::size_t>(job.height));
    for (int y = 0; y < job.height; ++y)
        rows[y] = const_cast<png_bytep>(job.pixels + job.stride * static_cast<std::size_t>(y));
    volatile bool ok = false;
    if (info && samples && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, writeToMemory, flushNothing);
        png_set_benign_errors(png, 1); // a profile libpng finds faulty is left out, not fatal
        png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), bytes * 8,
                     samples == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (job.iccProfile && !job.iccProfile->empty())
            png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, job.iccProfile->data(),
                         static_cast<png_uint_32>(job.iccProfile->size()));
        png_write_info(png, info);
        // PNG wants red first and the high byte first. The swap must follow png_write_info,
        // because libpng ignores it until the header has set the depth to 16.
        if (codecIsBlueFirst(job.format))
            png_set_bgr(png);
        if (bytes == 2 && std::endian::native == std::endian::little)
            png_set_swap(png);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}
