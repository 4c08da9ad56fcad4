#pragma once

// Still-image fixtures for the codec and file tests, written straight through
// libjpeg, libpng, libtiff and Exiv2 into a temporary folder, and read back the same
// way, so the code under test is checked by readers of its own.

// Exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace stills {

class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/stills-test-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::size_t entryCount() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                      std::filesystem::directory_iterator()));
    }

private:
    std::string folder;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// samples: width * height * channels values of the bit depth (8-bit ones below 256).
inline void writePng(const std::string& path, int width, int height, int colorType, int bitDepth,
                     const std::vector<std::uint16_t>& samples, const std::vector<std::uint8_t>& icc = {},
                     const std::vector<png_color>& palette = {}, const std::vector<png_byte>& transparency = {})
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!icc.empty())
        png_set_iCCP(png, info, "test", 0, icc.data(), static_cast<png_uint_32>(icc.size()));
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t perRow = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (std::size_t i = 0; i < perRow; ++i) {
            const std::uint16_t v = samples[y * perRow + i];
            if (bitDepth == 16) {
                row.push_back(static_cast<std::uint8_t>(v >> 8));
                row.push_back(static_cast<std::uint8_t>(v));
            } else {
                row.push_back(static_cast<std::uint8_t>(v));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A PNG of zero samples whose file is a few hundred kilobytes whatever its size: the
// picture a small file can promise. transparency (grey or RGB files) adds a tRNS chunk,
// which gives the picture an alpha channel.
inline void writeSparsePng(const std::string& path, int width, int height, int colorType, int bitDepth,
                           bool transparency = false)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_16 clear{};
    clear.gray = 1;
    if (transparency)
        png_set_tRNS(png, info, nullptr, 0, &clear);
    png_write_info(png, info);
    const std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * png_get_channels(png, info) * (bitDepth / 8));
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

struct PngContent
{
    int width = 0, height = 0, bitDepth = 0, colorType = 0;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> icc;
};

inline PngContent readPng(const std::string& path)
{
    PngContent c;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return c;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    c.width = static_cast<int>(png_get_image_width(png, info));
    c.height = static_cast<int>(png_get_image_height(png, info));
    c.bitDepth = png_get_bit_depth(png, info);
    c.colorType = png_get_color_type(png, info);
    png_charp name;
    int compression;
    png_bytep icc;
    png_uint_32 iccSize;
    if (png_get_iCCP(png, info, &name, &compression, &icc, &iccSize))
        c.icc.assign(icc, icc + iccSize);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < c.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (std::size_t i = 0; i < rowBytes; i += c.bitDepth == 16 ? 2 : 1)
            c.samples.push_back(c.bitDepth == 16 ? static_cast<std::uint16_t>(row[i] << 8 | row[i + 1]) : row[i]);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return c;
}

// components 1 (grey), 3 (RGB) or 4 (CMYK).
inline void writeJpeg(const std::string& path, int width, int height, int components,
                      const std::vector<std::uint8_t>& samples, const std::vector<std::uint8_t>& icc = {},
                      bool progressive = false, int quality = 95)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (!icc.empty())
        jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned>(icc.size()));
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + static_cast<std::size_t>(y) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

// A JPEG file's pixels as libjpeg decodes them to RGB, into width x height x 3 bytes at
// out; the caller knows the size.
inline void decodeJpegRgb(const std::string& path, std::uint8_t* out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
}

// A camera's Exif tags, GPS position included: 48 deg 51' 29.7" N, 2 deg 17' 40.2" E.
inline const std::vector<std::pair<std::string, std::string>> kCameraTags = {
    {"Exif.Image.Make", "Canon"},
    {"Exif.Image.Model", "EOS 5D"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.FNumber", "28/10"},
    {"Exif.Photo.DateTimeOriginal", "2019:07:14 10:30:05"},
    {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 297/10"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 402/10"},
    {"Exif.GPSInfo.GPSLongitudeRef", "E"},
};

// The ICC profile of a JPEG file, read by libjpeg; empty when there is none.
inline std::vector<std::uint8_t> readJpegIcc(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    JOCTET* icc = nullptr;
    unsigned size = 0;
    std::vector<std::uint8_t> out;
    if (jpeg_read_icc_profile(&info, &icc, &size))
        out.assign(icc, icc + size);
    std::free(icc);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return out;
}

// RGB samples with the detail of a photo (gradients, edges and fine noise), so that its
// JPEG carries a realistic amount of entropy data per block.
inline std::vector<std::uint8_t> photoLikeSamples(int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) % 48);
            const int edge = ((x / 37 + y / 23) % 2) * 60;
            std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>((x * 200 / width + grain + edge) % 256);
            p[1] = static_cast<std::uint8_t>((y * 180 / height + grain / 2 + edge) % 256);
            p[2] = static_cast<std::uint8_t>(((x + y) * 90 / (width + height) + grain + 40) % 256);
        }
    return rgb;
}

// RGB samples as a camera gives them: smooth light, a fine texture and a few levels of
// grain in every sample.
inline std::vector<std::uint8_t> cameraLikeSamples(int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 2463534242u;
    std::uint8_t* p = rgb.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            const int light = 35 + x * 155 / width + y * 45 / height;
            const int texture = ((x / 7 + y / 5) % 9) * 3 + ((x * y) % 311) / 28;
            for (int k = 0; k < 3; ++k) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const int grain = static_cast<int>(state % 9) - 4;
                const int v = light + texture * (k + 1) / 2 + grain - k * 12;
                p[k] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return rgb;
}

// A JPEG decoded as djpeg would decode it, to RGB samples, with the number of warnings
// libjpeg gave; empty when it failed outright.
struct PlainJpegDecode
{
    std::vector<std::uint8_t> rgb;
    long warnings = 0;
};

inline PlainJpegDecode decodeJpegPlainly(const std::vector<std::uint8_t>& bytes)
{
    struct Errors
    {
        jpeg_error_mgr base;
        std::jmp_buf jump;
    };
    PlainJpegDecode out;
    Errors errors;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); };
    errors.base.emit_message = [](j_common_ptr c, int level) {
        if (level < 0)
            ++c->err->num_warnings;
    };
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        out.rgb.resize(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    } else {
        out.rgb.clear();
    }
    out.warnings = errors.base.num_warnings;
    jpeg_destroy_decompress(&info);
    return out;
}

// The offset of the first marker 0xFF, code in a JPEG, or 0 when there is none.
inline std::size_t jpegMarkerOffset(const std::vector<std::uint8_t>& bytes, std::uint8_t code)
{
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code)
            return i;
    return 0;
}

// Damaged copies of a baseline JPEG photo, as users meet them.
struct DamagedJpeg
{
    const char* name;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<DamagedJpeg> damagedJpegs(const std::vector<std::uint8_t>& photo)
{
    std::vector<DamagedJpeg> out;
    // A download cut in the middle whose writer still closed the file.
    std::vector<std::uint8_t> half(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() / 2));
    half.insert(half.end(), {0xFF, 0xD9});
    out.push_back({"first half and EOI", half});
    std::vector<std::uint8_t> cut(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() * 3 / 4));
    out.push_back({"cut without EOI", cut});
    // A run of one bits in the last rows' data: no Huffman code is all ones. (Further
    // from the end libjpeg-turbo's fast decoder reads such codes as zeros unnoticed.)
    std::vector<std::uint8_t> ones = photo;
    for (std::size_t i = photo.size() - 300; i < photo.size() - 236; i += 2) {
        ones[i] = 0xFF;
        ones[i + 1] = 0x00;
    }
    out.push_back({"bad Huffman code", ones});
    return out;
}

// The JPEG with the height and width of its frame header replaced.
inline std::vector<std::uint8_t> withJpegFrameSize(std::vector<std::uint8_t> bytes, std::uint16_t width,
                                                   std::uint16_t height)
{
    const std::size_t sof = jpegMarkerOffset(bytes, 0xC0) ? jpegMarkerOffset(bytes, 0xC0) : jpegMarkerOffset(bytes, 0xC2);
    bytes[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[sof + 6] = static_cast<std::uint8_t>(height);
    bytes[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[sof + 8] = static_cast<std::uint8_t>(width);
    return bytes;
}

// Interleaved contiguous samples; bits 8, 16 or 32 (float when sampleFormat says so).
inline void writeTiff(const std::string& path, int width, int height, int samplesPerPixel, int bits,
                      const void* data, int photometric = PHOTOMETRIC_RGB, int sampleFormat = SAMPLEFORMAT_UINT,
                      const std::vector<std::uint8_t>& icc = {})
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    if (samplesPerPixel == 4 || samplesPerPixel == 2) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * samplesPerPixel * bits / 8;
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data) + y * rowBytes), y, 0);
    TIFFClose(tif);
}

// Adds Exif entries ("Exif.Photo.FNumber" = "28/10") to an existing file.
inline void addExif(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    for (const auto& [key, value] : entries)
        image->exifData()[key] = value;
    image->writeMetadata();
}

inline Exiv2::ExifData readExif(const std::string& path)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return image->exifData();
}

inline bool hasExif(const Exiv2::ExifData& exif, const std::string& key)
{
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

inline std::string exifText(const Exiv2::ExifData& exif, const std::string& key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("<missing>") : it->toString();
}


// A Canon photo whose maker note holds values stored by offset, behind tags the program
// does not keep, so that a note copied as it is would point at the wrong place.
inline void writeCanonJpeg(const std::string& path)
{
    writeJpeg(path, 16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
    std::vector<std::pair<std::string, std::string>> tags = kCameraTags;
    tags.insert(tags.end(), {{"Exif.Image.ImageDescription", std::string(300, 'd')},
                             {"Exif.Image.Software", "Camera firmware"},
                             {"Exif.Canon.FirmwareVersion", "Firmware Version 1.0.0"},
                             {"Exif.Canon.OwnerName", "Test Owner"},
                             {"Exif.Canon.ModelID", "2147484293"}});
    addExif(path, tags);
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::UShortValue settings;
    settings.read("20 2 0 4 0 1 0 0 3 1");
    image->exifData()["Exif.Canon.CameraSettings"] = settings;
    image->writeMetadata();
}

// What Exiv2 warns about while it reads a file's metadata; Exiv2 is muted again after.
inline std::vector<std::string> exiv2WarningsReading(const std::string& path)
{
    static std::vector<std::string> warnings;
    warnings.clear();
    Exiv2::LogMsg::setHandler([](int, const char* text) { warnings.emplace_back(text); });
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    try {
        readExif(path);
    } catch (const std::exception& e) {
        warnings.emplace_back(e.what());
    }
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::LogMsg::setHandler(Exiv2::LogMsg::defaultHandler);
    return warnings;
}

} // namespace stills
