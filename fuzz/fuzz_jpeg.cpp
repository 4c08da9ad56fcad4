// JPEG decoding on arbitrary bytes: it must neither crash nor hang, and a file that
// libjpeg itself finds damaged before its last row (the warnings djpeg prints) must
// never decode as a picture.

#include "platform/codecbackends.h"
#include "platform/imagecodecs.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <jpeglib.h>

namespace {

struct Errors
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool damaged = false;
};

// Whether plain libjpeg reports damaged data before the last row is out (or fails).
bool damagedBeforeLastRow(const std::uint8_t* data, std::size_t size)
{
    Errors errors;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); };
    errors.base.emit_message = [](j_common_ptr c, int level) {
        if (level < 0 && isCorruptJpegDataWarning(c->err->msg_code))
            reinterpret_cast<Errors*>(c->err)->damaged = true;
    };
    jpeg_create_decompress(&info);
    std::vector<JSAMPLE> row;
    volatile bool damaged = true;
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height && !errors.damaged)
            jpeg_read_scanlines(&info, rows, 1);
        damaged = errors.damaged;
    }
    jpeg_destroy_decompress(&info);
    return damaged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return 0;
    std::unique_ptr<ImageDecoder> decoder = createDecoderFromMemory(std::vector<std::uint8_t>(data, data + size));
    if (!decoder)
        return 0;
    // Large frames are legitimate, but slow to fuzz.
    const std::size_t pixels = static_cast<std::size_t>(decoder->width()) * decoder->height();
    if (pixels > (std::size_t(1) << 22))
        return 0;
    std::vector<std::uint16_t> buffer(pixels * 4);
    const bool decoded = decoder->copyPixels(buffer.data(), static_cast<std::size_t>(decoder->width()) * 8);
    if (decoded && damagedBeforeLastRow(data, size))
        __builtin_trap();
    return 0;
}
