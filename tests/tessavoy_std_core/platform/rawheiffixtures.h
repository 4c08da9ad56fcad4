#pragma once

// Camera-raw and HEIF fixtures, written by libtiff and libheif: a small linear DNG, and
// HEIF pictures stored turned with the turn in the container.

#include "stillfixtures.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>

namespace stills {

// The pixel values of the DNG fixture, repeated along its rows: black, white, the three
// primaries and three greys.
inline const std::vector<std::array<std::uint16_t, 3>>& dngPattern()
{
    static const std::vector<std::array<std::uint16_t, 3>> pattern
        = { { 0, 0, 0 }, { 65535, 65535, 65535 }, { 65535, 0, 0 }, { 0, 65535, 0 }, { 0, 0, 65535 },
              { 32768, 32768, 32768 }, { 16384, 16384, 16384 }, { 1000, 1000, 1000 } };
    return pattern;
}

// A linear (already demosaiced) DNG of 16-bit RGB: pixel i holds dngPattern()[i % 8].
// LibRaw takes nothing smaller than 22 pixels a side. With rows given, only that many
// rows are written, into one strip meant for the whole picture: a file whose pixels
// end early.
inline void writeLinearDng(const std::string& path, int width, int height, int orientation, int rows = -1)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows < 0 ? 1 : height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, "Tindra");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Body");
    const std::uint8_t version[4] = { 1, 4, 0, 0 };
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tindra Test Body");
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < (rows < 0 ? height : rows); ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = dngPattern()[(y * width + x) % 8][c];
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

// writeLinearDng's picture with the preview a camera stores beside it: an 8-bit RGB
// picture of previewWidth x previewHeight in the first directory, every pixel
// previewColour, the raw picture in a sub-directory.
inline void writeLinearDngWithPreview(const std::string& path, int width, int height, int orientation,
    int previewWidth, int previewHeight, std::array<std::uint8_t, 3> previewColour)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 1);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, previewWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, previewHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, previewHeight);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, "Tindra");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Body");
    const std::uint8_t version[4] = { 1, 4, 0, 0 };
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tindra Test Body");
    toff_t subDirectory[1] = { 0 };
    TIFFSetField(tif, TIFFTAG_SUBIFD, 1, subDirectory);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(previewWidth) * 3);
    for (int x = 0; x < previewWidth; ++x)
        std::copy(previewColour.begin(), previewColour.end(), row.begin() + 3 * x);
    for (int y = 0; y < previewHeight; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFWriteDirectory(tif);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<std::uint16_t> raw(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                raw[3 * x + c] = dngPattern()[(y * width + x) % 8][c];
        TIFFWriteScanline(tif, raw.data(), y, 0);
    }
    TIFFClose(tif);
}

// The Exif block of a camera that also states the turn.
inline std::vector<std::uint8_t> exifWithOrientation(const std::string& make, std::uint16_t orientation)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = make;
    exif["Exif.Image.Orientation"] = orientation;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return std::vector<std::uint8_t>(blob.begin(), blob.end());
}

// A width x height picture, red on the left half and blue on the right, stored with the
// container's instruction to show it turned a quarter clockwise, and with the Exif
// block. False when libheif has no encoder for the compression here.
inline bool writeTurnedHeif(const std::string& path, heif_compression_format compression, int width, int height,
    const std::vector<std::uint8_t>& exif)
{
    if (!heif_have_encoder_for_format(compression))
        return false;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, compression, &encoder).code == heif_error_Ok;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_image_handle* handle = nullptr;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = plane + y * stride + 3 * x;
                p[0] = x < width / 2 ? 220 : 20;
                p[1] = 20;
                p[2] = x < width / 2 ? 20 : 220;
            }
        options->image_orientation = heif_orientation_rotate_90_cw;
        ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
    }
    if (ok && !exif.empty())
        ok = heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size())).code
            == heif_error_Ok;
    if (ok)
        ok = heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// A HEIF picture of the given RGB samples with a stored thumbnail of 1/factor of its
// size, each thumbnail pixel the mean of factor x factor pixels, as a camera makes it.
// False when libheif has no HEVC encoder here.
inline bool writeHeifWithThumbnail(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
    int factor)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return false;
    const auto makeImage = [](int w, int h, const auto& sample) {
        heif_image* image = nullptr;
        heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    plane[y * stride + 3 * x + k] = sample(x, y, k);
        return image;
    };
    heif_image* image = makeImage(width, height, [&](int x, int y, int k) {
        return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + k];
    });
    heif_image* small = makeImage(width / factor, height / factor, [&](int x, int y, int k) {
        int sum = 0;
        for (int j = 0; j < factor; ++j)
            for (int i = 0; i < factor; ++i)
                sum += rgb[(static_cast<std::size_t>(y * factor + j) * width + x * factor + i) * 3 + k];
        return static_cast<std::uint8_t>((sum + factor * factor / 2) / (factor * factor));
    });
    // libheif's own thumbnails are scaled by the nearest pixel, so the averaged picture
    // is encoded as an image and made the thumbnail. Some libheif versions take the two
    // images of that call the other way round: the file is read back to see which.
    bool ok = false;
    for (int order = 0; order < 2 && !ok; ++order) {
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        heif_image_handle* handle = nullptr;
        heif_image_handle* thumbnail = nullptr;
        bool written = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
        if (written) {
            heif_encoder_set_lossy_quality(encoder, 95);
            written = heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok
                && heif_context_encode_image(context, small, encoder, nullptr, &thumbnail).code == heif_error_Ok
                && heif_context_assign_thumbnail(context, order ? thumbnail : handle, order ? handle : thumbnail).code
                    == heif_error_Ok
                && heif_context_set_primary_image(context, handle).code == heif_error_Ok
                && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
        }
        heif_image_handle_release(thumbnail);
        heif_image_handle_release(handle);
        if (encoder)
            heif_encoder_release(encoder);
        heif_context_free(context);
        if (!written)
            break;
        heif_context* check = heif_context_alloc();
        heif_image_handle* primary = nullptr;
        if (heif_context_read_from_file(check, path.c_str(), nullptr).code == heif_error_Ok
            && heif_context_get_primary_image_handle(check, &primary).code == heif_error_Ok)
            ok = heif_image_handle_get_number_of_thumbnails(primary) == 1;
        heif_image_handle_release(primary);
        heif_context_free(check);
    }
    heif_image_release(small);
    heif_image_release(image);
    return ok;
}

} // namespace stills
