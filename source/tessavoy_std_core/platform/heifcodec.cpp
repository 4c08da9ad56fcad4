/*
 * Recognises HEIF-family files and decodes them into rows of four 16-bit samples per pixel, in
 * RGBA order. openHeifDecoder moves the file's bytes into a decoder and returns it only after
 * readHeader has opened the primary picture and set the frame size; the other methods rely on that
 * handle. reduceTo may then select a thumbnail, which changes the frame size and depth, so it
 * belongs before the buffer for copyPixels is sized.
 */
#include "platform/codecbackends.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// These deleters let unique_ptr release libheif's C objects on the early returns too.
struct ContextFree
{
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree
{
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree
{
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// HEIF and AVIF through libheif, which applies the file's rotation, mirroring and
// cropping while decoding: the sizes and pixels are upright already.
class HeifDecoder : public ImageDecoder
{
public:
    explicit HeifDecoder(std::vector<std::uint8_t> bytes) : ImageDecoder(std::move(bytes), true) {}

    bool readHeader(std::string& error)
    {
        // Set before the first check so that each early return carries it; cleared only on
        // success.
        error = "not a readable HEIF picture";
        if (file.size() > static_cast<std::size_t>(INT_MAX))
            return false;
        context.reset(heif_context_alloc());
        heif_image_handle* primary = nullptr;
        // libheif keeps reading from these bytes without a copy, so file must stay unchanged while
        // the context lives. As a base class member it is destroyed after the context.
        if (!context ||
            heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr).code !=
                heif_error_Ok ||
            heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
            return false;
        handle.reset(primary);
        const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
        const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
        deep = bits > 8;
        // Describes the stored picture, not the output: 10 bits without alpha gives Rgb48, yet
        // copyPixels still writes four samples per pixel.
        const CodecPixelFormat f = deep ? (alpha ? CodecPixelFormat::Rgba64 : CodecPixelFormat::Rgb48)
                                        : (alpha ? CodecPixelFormat::Bgra32 : CodecPixelFormat::Bgr24);
        const int w = heif_image_handle_get_width(handle.get());
        const int h = heif_image_handle_get_height(handle.get());
        if (w <= 0 || h <= 0 || !setFrame(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), f))
            return false;
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle.get());
        // Only these two types carry raw ICC bytes. A profile that cannot be read is dropped and
        // the picture still opens.
        if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
            profile.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
            if (heif_image_handle_get_raw_color_profile(handle.get(), profile.data()).code != heif_error_Ok)
                profile.clear();
        }
        error.clear();
        return true;
    }

    // The smallest stored thumbnail that is large enough; it is upright like the
    // primary picture. The metadata stays the primary picture's.
    bool reduceTo(int minWidth, int minHeight) override
    {
        const int count = heif_image_handle_get_number_of_thumbnails(handle.get());
        if (count < 1)
            return false;
        std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
        const int listed = heif_image_handle_get_list_of_thumbnail_IDs(handle.get(), ids.data(), count);
        std::unique_ptr<heif_image_handle, HandleFree> best;
        for (int i = 0; i < listed; ++i) {
            heif_image_handle* thumbnail = nullptr;
            if (heif_image_handle_get_thumbnail(handle.get(), ids[static_cast<std::size_t>(i)], &thumbnail).code !=
                heif_error_Ok)
                continue;
            std::unique_ptr<heif_image_handle, HandleFree> candidate(thumbnail);
            const int w = heif_image_handle_get_width(thumbnail);
            const int h = heif_image_handle_get_height(thumbnail);
            // A candidate must cover the wanted size and be smaller than the current frame in both
            // directions. For a 4000x3000 picture and a wanted 300x200, thumbnails of 160x120,
            // 320x240 and 640x480 leave the 320x240 one.
            if (w < minWidth || h < minHeight || w >= frameWidth || h >= frameHeight)
                continue;
            if (!best || w < heif_image_handle_get_width(best.get()))
                best = std::move(candidate);
        }
        if (!best)
            return false;
        frameWidth = heif_image_handle_get_width(best.get());
        frameHeight = heif_image_handle_get_height(best.get());
        // The thumbnail's depth can differ from the primary's, and copyPixels picks its sample
        // layout from this flag.
        deep = heif_image_handle_get_luma_bits_per_pixel(best.get()) > 8;
        decodeHandle = std::move(best);
        return true;
    }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        heif_image* decoded = nullptr;
        const heif_chroma chroma = deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA;
        if (heif_decode_image(decodeHandle ? decodeHandle.get() : handle.get(), &decoded, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok)
            return false;
        const std::unique_ptr<heif_image, ImageFree> image(decoded);
        // The loops below run over the frame size, so a decoded image of another size is refused
        // before a row is read.
        if (heif_image_get_width(decoded, heif_channel_interleaved) != frameWidth ||
            heif_image_get_height(decoded, heif_channel_interleaved) != frameHeight)
            return false;
        int planeStride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &planeStride);
        if (!plane)
            return false;
        // Deep samples come at their own depth (10 or 12 bits); they are stretched to 16.
        const int bits = deep ? heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) : 8;
        // The clamp keeps the shift valid and the maximum at least 1, so the division below never
        // divides by zero. 10 bits give 1023.
        const std::uint32_t maximum = (1u << std::clamp(bits, 1, 16)) - 1;
        const std::size_t samples = static_cast<std::size_t>(frameWidth) * 4;
        for (int y = 0; y < frameHeight; ++y) {
            const std::uint8_t* in = plane + static_cast<std::size_t>(planeStride) * y;
            // Both strides count bytes, hence the detour through a byte pointer.
            std::uint16_t* out = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y);
            for (std::size_t i = 0; i < samples; ++i) {
                if (!deep) {
                    // 257 maps the 8-bit range exactly onto 16 bits: 255 becomes 65535 and 128
                    // becomes 32896.
                    out[i] = static_cast<std::uint16_t>(in[i] * 257);
                    continue;
                }
                // Low byte first, as the LE layout requires; the cap keeps stray high bits from
                // exceeding the range.
                const std::uint32_t v = std::min<std::uint32_t>(in[2 * i] | in[2 * i + 1] << 8, maximum);
                // Adding half the maximum rounds to nearest: at 10 bits, 512 becomes 32800 and
                // 1023 becomes 65535. Even at 16 bits the sum still fits 32 bits.
                out[i] = static_cast<std::uint16_t>((v * 65535u + maximum / 2) / maximum);
            }
        }
        return true;
    }

protected:
    // The Exif block of the primary image; its orientation is dropped, since libheif
    // has turned the pixels already.
    std::unique_ptr<MetadataQueryReader> readMetadata() override
    {
        heif_item_id id = 0;
        // Only the first Exif block is used; without one, the reader is built from an empty block.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1)
            return MetadataQueryReader::fromExifBlock(nullptr, 0, true);
        std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), id));
        if (block.size() < 4 || heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok)
            return MetadataQueryReader::fromExifBlock(nullptr, 0, true);
        // The block starts with the offset of the TIFF header after these four bytes.
        const std::uint64_t offset = 4 + (std::uint64_t(block[0]) << 24 | std::uint64_t(block[1]) << 16 |
                                          std::uint64_t(block[2]) << 8 | block[3]);
        // The 64-bit sum cannot wrap, and an offset past the end becomes an empty block. This also
        // keeps the subtraction below from underflowing. Leading bytes 0, 0, 0, 6 give start 10.
        std::size_t start = offset < block.size() ? static_cast<std::size_t>(offset) : block.size();
        if (block.size() - start >= 6 && std::equal(block.begin() + start, block.begin() + start + 6, "Exif\0\0"))
            start += 6; // some writers keep the JPEG marker's prefix
        return MetadataQueryReader::fromExifBlock(block.data() + start, block.size() - start, true);
    }

private:
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleFree> handle;
    std::unique_ptr<heif_image_handle, HandleFree> decodeHandle; // a thumbnail's, after reduceTo
    bool deep = false;
};

} // namespace

bool isHeifFile(const std::uint8_t* data, std::size_t size)
{
    // At most 64 bytes are examined, so the size fits an int. Only a definite "supported" counts;
    // libheif's "maybe" is a no.
    return size >= 12 && heif_check_filetype(data, static_cast<int>(std::min<std::size_t>(size, 64))) ==
                             heif_filetype_yes_supported;
}

std::unique_ptr<ImageDecoder> openHeifDecoder(std::vector<std::uint8_t>& file, std::string& error)
{
    // The caller's vector is emptied here, even when the header then proves unreadable and null is
    // returned.
    auto decoder = std::make_unique<HeifDecoder>(std::move(file));
    if (!decoder->readHeader(error))
        return nullptr;
    return decoder;
}
