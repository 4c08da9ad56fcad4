#include "platform/codecbackends.h"

#include "platform/failurereason.h"
#include "platform/parallel.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports errors by longjmp; nothing with a destructor lives between the
// setjmp and the calls that can jump.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool corrupt = false;   // a warning that the entropy data is damaged
    bool truncated = false; // the file ended early
    char problem[JMSG_LENGTH_MAX] = {}; // the first error or damage, as libjpeg words it
};

void noteProblem(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (!errors->problem[0])
        info->err->format_message(info, errors->problem);
}

void onError(j_common_ptr info)
{
    noteProblem(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    if (level >= 0 || !isCorruptJpegDataWarning(info->err->msg_code))
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    noteProblem(info);
    errors->corrupt = true;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        errors->truncated = true;
}

void setUpErrors(ErrorManager& errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
}

// The compressed bytes go straight into a vector, which keeps them whatever way the
// encode ends (libjpeg's memory destination frees the buffers it grew through only
// when the encode finishes).
struct VectorDestination
{
    jpeg_destination_mgr base;
    std::vector<std::uint8_t>* bytes;
};

void startVector(j_compress_ptr info)
{
    auto* d = reinterpret_cast<VectorDestination*>(info->dest);
    bool grown = true;
    try {
        d->bytes->resize(1 << 16);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY); // outside the handler: the jump leaves no exception behind
    d->base.next_output_byte = d->bytes->data();
    d->base.free_in_buffer = d->bytes->size();
}

boolean growVector(j_compress_ptr info)
{
    auto* d = reinterpret_cast<VectorDestination*>(info->dest);
    const std::size_t used = d->bytes->size();
    bool grown = true;
    try {
        d->bytes->resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    d->base.next_output_byte = d->bytes->data() + used;
    d->base.free_in_buffer = d->bytes->size() - used;
    return TRUE;
}

void endVector(j_compress_ptr info)
{
    auto* d = reinterpret_cast<VectorDestination*>(info->dest);
    d->bytes->resize(d->bytes->size() - d->base.free_in_buffer);
}

// Huffman coding spends at least one bit on every 8 x 8 block of every component, so
// a sequential frame whose blocks outnumber the file's bits cannot be in the file.
// Progressive and arithmetic-coded files can code long runs of empty blocks in far
// less; their damage shows as warnings while decoding.
bool blocksFitInFile(const jpeg_decompress_struct& info, std::size_t fileBytes)
{
    if (info.progressive_mode || info.arith_code)
        return true;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks / 8 <= fileBytes;
}

class JpegDecoder : public ImageDecoder
{
public:
    explicit JpegDecoder(std::vector<std::uint8_t> bytes) : ImageDecoder(std::move(bytes), true) {}

    bool readHeader(std::string& error)
    {
        ErrorManager errors;
        jpeg_decompress_struct info;
        setUpErrors(errors);
        info.err = &errors.base;
        jpeg_create_decompress(&info);
        JOCTET* volatile icc = nullptr;
        unsigned int iccSize = 0;
        volatile bool ok = false;
        volatile bool fits = true;
        if (setjmp(errors.jump) == 0) {
            jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
            jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
            jpeg_read_header(&info, TRUE);
            CodecPixelFormat f = CodecPixelFormat::Bgr24;
            if (info.jpeg_color_space == JCS_GRAYSCALE)
                f = CodecPixelFormat::Gray8;
            else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
                f = CodecPixelFormat::Cmyk32;
            fits = blocksFitInFile(info, file.size());
            ok = fits && setFrame(info.image_width, info.image_height, f);
            JOCTET* bytes = nullptr;
            if (ok && jpeg_read_icc_profile(&info, &bytes, &iccSize)) {
                icc = bytes;
                profile.assign(bytes, bytes + iccSize);
            }
        }
        std::free(icc);
        jpeg_destroy_decompress(&info);
        if (!ok)
            error = fits ? "not a readable JPEG picture" : "the picture is larger than its file can hold";
        return ok;
    }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        // Rows are decoded into a byte row and widened forward, which vectorises. It is
        // made out here, so a jump out of libjpeg skips no destructor.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(frameWidth) * 4);
        return decodeRows(buffer, stride, row.data(), false);
    }

    bool mayHaveAlpha() const override { return false; }

    // libjpeg scales in the inverse DCT: at 1/8 each 8 x 8 block becomes its mean, so
    // most of the decode's work is never done.
    bool reduceTo(int minWidth, int minHeight) override
    {
        for (int denominator = 8; denominator > 1; denominator /= 2) {
            const int w = (fullFrameWidth + denominator - 1) / denominator; // as libjpeg rounds
            const int h = (fullFrameHeight + denominator - 1) / denominator;
            if (w >= minWidth && h >= minHeight) {
                scaleDenominator = denominator;
                frameWidth = w;
                frameHeight = h;
                return true;
            }
        }
        return false;
    }

    // JPEG samples are 8 bits: libjpeg writes the rows in place, CMYK through the row.
    bool copyPixelsRgb(void* buffer, std::size_t stride, int bitsPerSample) override
    {
        if (bitsPerSample != 8)
            return ImageDecoder::copyPixelsRgb(buffer, stride, bitsPerSample);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(frameWidth) * 4);
        return decodeRows(buffer, stride, row.data(), true);
    }

private:
    // Rows of four 16-bit samples, or with rgb8 of three bytes, the row `bytes` holding
    // what libjpeg gives when it cannot write the row itself.
    bool decodeRows(void* buffer, std::size_t stride, std::uint8_t* bytes, bool rgb8)
    {
        const std::size_t rowBytes = static_cast<std::size_t>(frameWidth) * 4;
        ErrorManager errors;
        jpeg_decompress_struct info;
        setUpErrors(errors);
        info.err = &errors.base;
        jpeg_create_decompress(&info);
        volatile bool ok = false;
        if (setjmp(errors.jump) == 0) {
            jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
            jpeg_read_header(&info, TRUE);
            const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
            info.out_color_space = cmyk ? JCS_CMYK : rgb8 ? JCS_EXT_RGB : JCS_EXT_RGBA;
            info.scale_num = 1;
            info.scale_denom = static_cast<unsigned int>(scaleDenominator);
            jpeg_start_decompress(&info);
            if (static_cast<int>(info.output_width) == frameWidth && static_cast<int>(info.output_height) == frameHeight) {
                // Adobe's CMYK files store the inks inverted.
                const bool inverted = cmyk && info.saw_Adobe_marker;
                RowBandToucher toucher(buffer, stride, frameHeight);
                // Damage anywhere before the last row fails the picture.
                while (info.output_scanline < info.output_height && !errors.corrupt) {
                    toucher.beforeRow(static_cast<int>(info.output_scanline));
                    std::uint8_t* out = static_cast<std::uint8_t*>(buffer) + stride * info.output_scanline;
                    JSAMPROW rows[1] = {rgb8 && !cmyk ? out : bytes};
                    jpeg_read_scanlines(&info, rows, 1);
                    if (cmyk) {
                        for (int x = 0; x < frameWidth; ++x) {
                            std::uint8_t* p = bytes + 4 * x;
                            int c = p[0], m = p[1], y = p[2], k = p[3];
                            if (!inverted) {
                                c = 255 - c;
                                m = 255 - m;
                                y = 255 - y;
                                k = 255 - k;
                            }
                            p[0] = static_cast<std::uint8_t>(c * k / 255);
                            p[1] = static_cast<std::uint8_t>(m * k / 255);
                            p[2] = static_cast<std::uint8_t>(y * k / 255);
                            p[3] = 255;
                        }
                    }
                    if (!rgb8) {
                        std::uint16_t* row = reinterpret_cast<std::uint16_t*>(out);
                        for (std::size_t i = 0; i < rowBytes; ++i)
                            row[i] = static_cast<std::uint16_t>(bytes[i] * 257);
                    } else if (cmyk) {
                        for (int x = 0; x < frameWidth; ++x)
                            for (int k = 0; k < 3; ++k)
                                out[3 * x + k] = bytes[4 * x + k];
                    }
                    const int written = static_cast<int>(info.output_scanline);
                    if (rowsWritten && (written % 8 == 0 || written == frameHeight) && !errors.corrupt) {
                        rowsWritten->publish(written);
                    }
                }
                // Past the last row only a file that ends early fails, as it always did.
                if (!errors.corrupt) {
                    jpeg_finish_decompress(&info);
                    ok = !errors.truncated;
                }
            }
        }
        jpeg_destroy_decompress(&info);
        if (!ok)
            setFailureReason(errors.problem[0] ? errors.problem : "damaged JPEG data");
        return ok;
    }

    int scaleDenominator = 1;
};

} // namespace

bool isCorruptJpegDataWarning(int messageCode)
{
    switch (messageCode) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

bool isJpegFile(const std::uint8_t* data, std::size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::unique_ptr<ImageDecoder> openJpegDecoder(std::vector<std::uint8_t>& file, std::string& error)
{
    auto decoder = std::make_unique<JpegDecoder>(std::move(file));
    if (!decoder->readHeader(error))
        return nullptr;
    return decoder;
}

CodecPixelFormat jpegAcceptedFormat(CodecPixelFormat offered)
{
    return offered == CodecPixelFormat::Rgb24 || offered == CodecPixelFormat::Rgb48 ? CodecPixelFormat::Rgb24
                                                                                   : CodecPixelFormat::Bgr24;
}

bool encodeJpeg(const EncodeJob& job, std::vector<std::uint8_t>& out)
{
    ErrorManager errors;
    jpeg_compress_struct info;
    setUpErrors(errors);
    info.err = &errors.base;
    jpeg_create_compress(&info);
    VectorDestination destination{};
    destination.base.init_destination = startVector;
    destination.base.empty_output_buffer = growVector;
    destination.base.term_destination = endVector;
    destination.bytes = &out;
    volatile bool ok = false;
    if (setjmp(errors.jump) == 0) {
        info.dest = &destination.base;
        info.image_width = static_cast<JDIMENSION>(job.width);
        info.image_height = static_cast<JDIMENSION>(job.height);
        info.input_components = 3;
        info.in_color_space = job.format == CodecPixelFormat::Rgb24 ? JCS_EXT_RGB : JCS_EXT_BGR;
        jpeg_set_defaults(&info);
        float q = job.options->imageQuality * 100.0f;
        q = q > 0.0f ? (q < 100.0f ? q : 100.0f) : 0.0f;
        jpeg_set_quality(&info, static_cast<int>(q + 0.5f), TRUE);
        jpeg_start_compress(&info, TRUE);
        if (job.iccProfile && !job.iccProfile->empty())
            jpeg_write_icc_profile(&info, job.iccProfile->data(), static_cast<unsigned int>(job.iccProfile->size()));
        int final = job.ready ? 0 : job.height;
        bool cut = false;
        while (info.next_scanline < info.image_height) {
            const int y = static_cast<int>(info.next_scanline);
            if (y >= final && (final = (*job.ready)(y + 1)) <= y) {
                cut = true; // the picture was never finished
                break;
            }
            JSAMPROW rows[1] = {const_cast<JSAMPROW>(job.pixels + job.stride * info.next_scanline)};
            jpeg_write_scanlines(&info, rows, 1);
        }
        if (cut) {
            jpeg_abort_compress(&info);
            std::snprintf(errors.problem, sizeof errors.problem, "%s", kPictureNotFinished);
        } else {
            jpeg_finish_compress(&info);
            ok = true;
        }
    }
    jpeg_destroy_compress(&info);
    if (!ok) {
        out.clear();
        setFailureReason(errors.problem);
    }
    return ok;
}
