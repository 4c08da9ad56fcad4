#include "platform/codecbackends.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cctype>

namespace {

struct RawFree
{
    void operator()(libraw_data_t* data) const { libraw_close(data); }
};
struct ProcessedFree
{
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// Camera raw through LibRaw, developed at 16 bits into sRGB with the camera's white
// balance and without automatic brightening, so a file develops the same every time.
// The pixels stay as the sensor stored them; the orientation is reported in the Exif
// data that Exiv2 reads from the file, for the callers that turn pictures upright.
class RawDecoder : public ImageDecoder
{
public:
    explicit RawDecoder(std::vector<std::uint8_t> bytes)
        : ImageDecoder(std::move(bytes), true)
    { }

    // The file, for the content probes after a failed open.
    std::vector<std::uint8_t> takeFile() { return std::move(file); }

    bool develop(std::string& error)
    {
        error = "not a readable camera raw file";
        // LibRaw's own memory callback would print on standard error.
        raw.reset(libraw_init(LIBRAW_OPIONS_NO_MEMERR_CALLBACK));
        if (!raw)
            return false;
        // LibRaw goes on past the end of a file or damaged data, filling in zeros; such
        // a file is a failure, not a picture with holes.
        libraw_set_dataerror_handler(raw.get(), noteDamage, &damaged);
        if (libraw_open_buffer(raw.get(), file.data(), file.size()) != LIBRAW_SUCCESS || damaged)
            return false;
        const std::uint64_t rawPixels = std::uint64_t(raw->sizes.raw_width) * raw->sizes.raw_height;
        if (rawPixels == 0 || rawPixels > kMaxCodecPixels)
            return false;
        libraw_output_params_t& p = raw->params;
        p.output_bps = 16;
        p.user_flip = 0;
        p.use_camera_wb = 1;
        p.no_auto_bright = 1;
        p.output_color = 1; // sRGB
        p.gamm[0] = 1.0 / 2.4;
        p.gamm[1] = 12.92;
        if (libraw_unpack(raw.get()) != LIBRAW_SUCCESS || damaged || libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS)
            return false;
        int status = LIBRAW_SUCCESS;
        developed.reset(libraw_dcraw_make_mem_image(raw.get(), &status));
        if (!developed || status != LIBRAW_SUCCESS || developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 16
            || (developed->colors != 1 && developed->colors != 3)
            || std::size_t(developed->width) * developed->height * developed->colors * 2 > developed->data_size
            || !setFrame(developed->width, developed->height, CodecPixelFormat::Rgb48))
            return false;
        // The developed picture is all that is needed from here on.
        raw.reset();
        error.clear();
        return true;
    }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        const int colors = developed->colors;
        const std::uint16_t* in = reinterpret_cast<const std::uint16_t*>(developed->data);
        for (int y = 0; y < frameHeight; ++y) {
            std::uint16_t* out = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y);
            for (int x = 0; x < frameWidth; ++x, in += colors, out += 4) {
                out[0] = in[0];
                out[1] = in[colors == 3 ? 1 : 0];
                out[2] = in[colors == 3 ? 2 : 0];
                out[3] = 65535;
            }
        }
        return true;
    }

private:
    static void noteDamage(void* flag, const char*, const int) { *static_cast<bool*>(flag) = true; }

    bool damaged = false;
    std::unique_ptr<libraw_data_t, RawFree> raw;
    std::unique_ptr<libraw_processed_image_t, ProcessedFree> developed;
};

struct ThumbFree
{
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// The preview a camera stores in its raw file, as LibRaw finds it: a JPEG (decoded by
// the JPEG decoder, at a reduced scale when that is enough) or an 8-bit bitmap. The
// frame's full size is the raw picture's; the metadata (the orientation among it) is
// the raw file's, since the preview is stored as the sensor's picture is.
class RawPreviewDecoder : public ImageDecoder
{
public:
    explicit RawPreviewDecoder(std::vector<std::uint8_t> bytes) : ImageDecoder(std::move(bytes), true) {}

    bool open()
    {
        std::unique_ptr<libraw_data_t, RawFree> raw(libraw_init(LIBRAW_OPIONS_NO_MEMERR_CALLBACK));
        if (!raw || libraw_open_buffer(raw.get(), file.data(), file.size()) != LIBRAW_SUCCESS ||
            libraw_unpack_thumb(raw.get()) != LIBRAW_SUCCESS)
            return false;
        const int fullW = raw->sizes.width;
        const int fullH = raw->sizes.height;
        int status = LIBRAW_SUCCESS;
        thumb.reset(libraw_dcraw_make_mem_thumb(raw.get(), &status));
        if (!thumb || status != LIBRAW_SUCCESS || fullW <= 0 || fullH <= 0)
            return false;
        if (thumb->type == LIBRAW_IMAGE_JPEG) {
            std::vector<std::uint8_t> jpeg(thumb->data, thumb->data + thumb->data_size);
            std::string error;
            inner = openJpegDecoder(jpeg, error);
            thumb.reset();
            if (!inner || !setFrame(inner->width(), inner->height(), inner->pixelFormat()))
                return false;
        } else if (thumb->type != LIBRAW_IMAGE_BITMAP || thumb->bits != 8 || thumb->colors != 3 ||
                   std::size_t(thumb->width) * thumb->height * 3 > thumb->data_size ||
                   !setFrame(thumb->width, thumb->height, CodecPixelFormat::Rgb24)) {
            return false;
        }
        fullFrameWidth = fullW;
        fullFrameHeight = fullH;
        return true;
    }

    bool mayHaveAlpha() const override { return false; }

    // The preview serves when it is at least the size asked for.
    bool reduceTo(int minWidth, int minHeight) override
    {
        if (frameWidth < minWidth || frameHeight < minHeight)
            return false;
        if (inner && inner->reduceTo(minWidth, minHeight)) {
            frameWidth = inner->width();
            frameHeight = inner->height();
        }
        return true;
    }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        if (inner)
            return inner->copyPixels(buffer, stride);
        const std::uint8_t* in = thumb->data;
        for (int y = 0; y < frameHeight; ++y) {
            auto* out = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y);
            for (int x = 0; x < frameWidth; ++x, in += 3, out += 4) {
                for (int k = 0; k < 3; ++k)
                    out[k] = static_cast<std::uint16_t>(in[k] * 257);
                out[3] = 65535;
            }
        }
        return true;
    }

    bool copyPixelsRgb(void* buffer, std::size_t stride, int bitsPerSample) override
    {
        if (inner)
            return inner->copyPixelsRgb(buffer, stride, bitsPerSample);
        if (bitsPerSample != 8)
            return ImageDecoder::copyPixelsRgb(buffer, stride, bitsPerSample);
        for (int y = 0; y < frameHeight; ++y)
            std::copy_n(thumb->data + static_cast<std::size_t>(y) * frameWidth * 3, static_cast<std::size_t>(frameWidth) * 3,
                        static_cast<std::uint8_t*>(buffer) + stride * y);
        return true;
    }

private:
    std::unique_ptr<libraw_processed_image_t, ThumbFree> thumb;
    std::unique_ptr<ImageDecoder> inner;
};

} // namespace

std::unique_ptr<ImageDecoder> openRawPreviewDecoder(std::vector<std::uint8_t>& file)
{
    auto decoder = std::make_unique<RawPreviewDecoder>(std::move(file));
    if (!decoder->open())
        return nullptr;
    return decoder;
}

bool isCameraRawPath(const std::string& path)
{
    static const char* const extensions[]
        = { "crw", "cr2", "cr3", "nef", "nrw", "dng", "arw", "sr2", "raf", "mrw", "pef", "rw2", "orf", "rwl" };
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

std::unique_ptr<ImageDecoder> openRawDecoder(std::vector<std::uint8_t>& file, std::string& error)
{
    auto decoder = std::make_unique<RawDecoder>(std::move(file));
    if (!decoder->develop(error)) {
        file = decoder->takeFile();
        return nullptr;
    }
    return decoder;
}
