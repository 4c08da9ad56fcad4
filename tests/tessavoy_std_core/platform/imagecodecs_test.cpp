/*
 * Checks the image decoders and encoders on small pictures written to a temporary folder or built
 * in memory. A decoder comes from createDecoderFromFilename or createDecoderFromMemory; a null
 * result means refusal at the header, while damage further in shows as a false result from
 * copyPixels. Decoded pictures are compared as 16-bit RGBA, four samples a pixel, mostly through
 * decodeAll. An encoder is taken through setSize, setPixelFormat, writePixels and commit in that
 * order. Most tests are tables of cases whose lambdas write the fixture, so one loop makes, opens
 * and compares each file.
 */
#include "platform/imagecodecs.h"
#include "platform/failurereason.h"

#include "stillfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>
#include <utility>

#include <QImage>
#include <zlib.h>

using namespace stills;

namespace {

// Decodes the picture into tightly packed RGBA: four samples of two bytes make 8 bytes a pixel, so
// a row of 37 pixels takes 296 bytes. A failed copyPixels is recorded as a test failure but does
// not stop the caller, which still gets a buffer of the full size.
std::vector<std::uint16_t> decodeAll(ImageDecoder& decoder)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(decoder.width()) * decoder.height() * 4);
    EXPECT_TRUE(decoder.copyPixels(pixels.data(), static_cast<std::size_t>(decoder.width()) * 8));
    return pixels;
}

// A PNG signature and header chunk declaring the given size, and nothing else.
std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    // The eight signature bytes, then the chunk's length of 13 as four big-endian bytes, then its
    // type.
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG integers are big-endian: 20000 is 0x4E20 and goes in as 00 00 4E 20.
    for (std::uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
    // Bit depth 8 and colour type 2, which is RGB, then zero for the compression, filter and
    // interlace methods.
    b.insert(b.end(), {8, 2, 0, 0, 0});
    // A chunk's checksum covers its type and data but not its length: it starts at byte 12, after
    // 8 bytes of signature and 4 of length, and runs over 4 + 13 = 17 bytes.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(crc >> s));
    return b;
}

} // namespace

TEST(ImageDecoder, PixelFormatClassOfEachKindOfFile)
{
    TempFolder folder;
    // Sized for the largest use, 2 x 2 RGBA with 16 samples; the RGB cases need 12 of them and the
    // grey ones 4.
    const std::vector<std::uint16_t> four(4 * 4, 100);
    const std::vector<std::uint8_t> bytes(2 * 2 * 4, 100);
    const std::vector<std::uint16_t> words(2 * 2 * 4, 1000);
    const std::vector<float> floats(2 * 2 * 3, 0.5f);
    // The lambdas hold the sample vectors by reference, so those vectors must outlive the loop
    // that calls make.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        CodecPixelFormat format;
    } cases[] = {
        {"rgb8.png", [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_RGB, 8, four); }, CodecPixelFormat::Bgr24},
        {"rgb16.png", [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_RGB, 16, four); }, CodecPixelFormat::Rgb48},
        {"rgba8.png", [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, four); }, CodecPixelFormat::Bgra32},
        {"rgba16.png", [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, four); }, CodecPixelFormat::Rgba64},
        {"grey8.png", [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_GRAY, 8, four); }, CodecPixelFormat::Gray8},
        {"grey16.png", [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_GRAY, 16, four); }, CodecPixelFormat::Gray16},
        {"palette.png",
         [&](auto& p) { writePng(p, 2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 0, 0, 0}, {}, {{1, 2, 3}}); },
         CodecPixelFormat::Indexed8},
        {"grey.jpg", [&](auto& p) { writeJpeg(p, 2, 2, 1, std::vector<std::uint8_t>(4, 9)); }, CodecPixelFormat::Gray8},
        {"colour.jpg", [&](auto& p) { writeJpeg(p, 2, 2, 3, std::vector<std::uint8_t>(12, 9)); },
         CodecPixelFormat::Bgr24},
        {"rgba8.tif", [&](auto& p) { writeTiff(p, 2, 2, 4, 8, bytes.data()); }, CodecPixelFormat::Rgba32},
        {"rgb16.tif", [&](auto& p) { writeTiff(p, 2, 2, 3, 16, words.data()); }, CodecPixelFormat::Rgb48},
        {"float.tif", [&](auto& p) { writeTiff(p, 2, 2, 3, 32, floats.data(), PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP); },
         CodecPixelFormat::Rgb96Fixed},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        c.make(path);
        const auto decoder = createDecoderFromFilename(path);
        // Stops the test here on a null decoder, since the next lines dereference it.
        ASSERT_NE(decoder, nullptr) << c.name;
        EXPECT_EQ(decoder->pixelFormat(), c.format) << c.name;
        EXPECT_EQ(decoder->width(), 2) << c.name;
    }
}

TEST(ImageDecoder, SamplesBecomeSixteenBitRgbaRedFirst)
{
    TempFolder folder;
    // Two grey pixels for a TIFF where 0 means white, so the decoder must invert them: 0 becomes
    // 65535 and 255 becomes 0.
    const std::uint8_t whiteIsZero[] = {0, 255};
    // Two RGB pixels: 0.5 is in range, 2.0 and -1.0 lie on either side of it, and the second pixel
    // starts with not-a-number.
    const float floats[] = {0.5f, 2.0f, -1.0f, NAN, 1.0f, 0.0f};
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        // Bytes widen by 257, so that 255 reaches 65535 exactly: 128 gives 32896. Samples of 16
        // bits stay as they are, and 0.5 gives 32767.5, rounded to 32768. In the palette case the
        // one transparency entry makes the first colour clear, and the second, having none, stays
        // opaque at 65535.
        std::vector<std::uint16_t> pixels;
    } cases[] = {
        {"bytes.png", [](auto& p) { writePng(p, 1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 128, 255}); }, {257, 32896, 65535, 65535}},
        {"words.png", [](auto& p) { writePng(p, 1, 1, PNG_COLOR_TYPE_GRAY, 16, {4660}); }, {4660, 4660, 4660, 65535}},
        // A palette with a transparency entry expands to RGBA.
        {"palette.png",
         [](auto& p) { writePng(p, 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {}, {{10, 20, 30}, {40, 50, 60}}, {0}); },
         {2570, 5140, 7710, 0, 10280, 12850, 15420, 65535}},
        {"white.tif", [&](auto& p) { writeTiff(p, 2, 1, 1, 8, whiteIsZero, PHOTOMETRIC_MINISWHITE); },
         {65535, 65535, 65535, 65535, 0, 0, 0, 65535}},
        // Float samples saturate to 0..1; not-a-number gives 0.
        {"float.tif", [&](auto& p) { writeTiff(p, 2, 1, 3, 32, floats, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP); },
         {32768, 65535, 0, 65535, 0, 65535, 0, 65535}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        c.make(path);
        const auto decoder = createDecoderFromFilename(path);
        ASSERT_NE(decoder, nullptr) << c.name;
        EXPECT_EQ(decodeAll(*decoder), c.pixels) << c.name;
    }
}

TEST(ImageDecoder, ChosenByContentNotByName)
{
    TempFolder folder;
    const std::string path = folder.path("really-a-png.jpg");
    // The name ends in .jpg but the bytes are a PNG, so a choice by extension would hand them to
    // the wrong decoder.
    writePng(path, 1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    const auto decoder = createDecoderFromFilename(path);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decodeAll(*decoder), (std::vector<std::uint16_t>{257, 514, 771, 65535}));
    std::string error;
    // A bare GIF signature gives no decoder, and the reason comes back through the second
    // argument, which callers may leave out.
    EXPECT_EQ(createDecoderFromMemory({'G', 'I', 'F', '8', '9', 'a'}, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ImageDecoder, OtherFormatsThroughQtWithoutMetadata)
{
    TempFolder folder;
    // RGB32 has no alpha, so both pixels must come back with alpha 65535. The colours widen as in
    // the other formats: 250 * 257 = 64250.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(1, 2, 3));
    picture.setPixel(1, 0, qRgb(250, 128, 0));
    const std::string path = folder.path("picture.bmp");
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
    const auto decoder = createDecoderFromFilename(path);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->pixelFormat(), CodecPixelFormat::Other);
    EXPECT_EQ(decodeAll(*decoder), (std::vector<std::uint16_t>{257, 514, 771, 65535, 64250, 32896, 0, 65535}));
    // Callers must be ready for a null metadata reader even when the picture itself decodes.
    EXPECT_EQ(decoder->metadataQueryReader(), nullptr);
    EXPECT_TRUE(decoder->colorContexts().empty());
}

// 20000 x 20000 is 400,000,000 pixels, above 2^28 = 268,435,456. 4000 x 4000 passes that bound,
// but its rows take 4000 * (1 + 12000) = 48,004,000 bytes; at deflate's limit of about 1032 to 1
// they need some 46,500 bytes of file, and the header alone is 33.
TEST(ImageDecoder, OversizedAndTruncatedFilesFail)
{
    TempFolder folder;
    // Headers that promise more than 2^28 pixels are refused before any allocation.
    EXPECT_EQ(createDecoderFromMemory(pngHeaderOnly(20000, 20000)), nullptr);
    // So is a header whose rows could not fit in the file even at deflate's best.
    EXPECT_EQ(createDecoderFromMemory(pngHeaderOnly(4000, 4000)), nullptr);

    std::vector<std::uint16_t> noise(64 * 64 * 3);
    // The remainder keeps the samples at 250 or less, so they fit the 8-bit PNG, and makes
    // neighbouring samples differ.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint16_t>((i * 7919) % 251);
    writePng(folder.path("cut.png"), 64, 64, PNG_COLOR_TYPE_RGB, 8, noise);
    std::vector<std::uint8_t> png = readBytes(folder.path("cut.png"));
    // The cut leaves the header at the front whole, so a decoder is still made and the missing
    // data comes to light in copyPixels.
    png.resize(png.size() * 2 / 3);
    const std::vector<std::uint8_t> bytes(64 * 64 * 3, 7);
    writeTiff(folder.path("cut.tif"), 64, 64, 3, 8, bytes.data());
    std::vector<std::uint8_t> tiff = readBytes(folder.path("cut.tif"));
    auto decoder = createDecoderFromMemory(png);
    ASSERT_NE(decoder, nullptr);
    std::vector<std::uint16_t> pixels(64 * 64 * 4);
    EXPECT_FALSE(decoder->copyPixels(pixels.data(), 64 * 8));
    // The directory lies behind the pixels in this file, so half the file keeps a header whose
    // directory offset points past the end. Unlike the cut PNG, it already fails when the decoder
    // is made.
    tiff.resize(tiff.size() / 2);
    EXPECT_EQ(createDecoderFromMemory(tiff), nullptr); // its directory is gone
}

// A file may label an extra sample as alpha while it stores no sample beyond the
// colours: the picture is read as opaque, never from past the end of a row.
TEST(ImageDecoder, AlphaLabelWithoutItsSampleReadsAsOpaque)
{
    TempFolder folder;
    struct Case {
        const char* name;
        // Exactly as many samples as the photometric kind has colours, 1 for grey and 3 for RGB,
        // which leaves none for the alpha declared below.
        int samples;
        int photometric;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint16_t> firstTwo; // RGBA of the two pixels
    } cases[] = {
        {"grey.tif", 1, PHOTOMETRIC_MINISBLACK, {10, 20}, {2570, 2570, 2570, 65535, 5140, 5140, 5140, 65535}},
        {"rgb.tif", 3, PHOTOMETRIC_RGB, {1, 2, 3, 4, 5, 6}, {257, 514, 771, 65535, 1028, 1285, 1542, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        // libtiff accepts a count of extra samples up to the samples per pixel, so one passes even
        // for the grey file, whose single sample is the grey itself.
        ASSERT_EQ(TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra), 1);
        // TIFFWriteScanline takes a pointer to non-const data, and the case is const, so it gets a
        // copy.
        std::vector<std::uint8_t> row = c.bytes;
        TIFFWriteScanline(tif, row.data(), 0, 0);
        // Closing writes out the pixels and the directory, so it must come before the decoder
        // opens the file.
        TIFFClose(tif);
        auto decoder = createDecoderFromFilename(path);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decodeAll(*decoder), c.firstTwo);
    }
}

TEST(ImageDecoder, ColourContextsFromTheFileAndItsExif)
{
    TempFolder folder;
    // The first four bytes are the profile's own size, big-endian, and match the vector's length
    // of 20.
    const std::vector<std::uint8_t> icc = {0, 0, 0, 20, 'a', 'b', 'c', 'd', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<std::uint8_t> bytes(4 * 3, 5);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"icc.jpg", [&](auto& p) { writeJpeg(p, 2, 2, 3, bytes, icc); }},
        {"icc.tif", [&](auto& p) { writeTiff(p, 2, 2, 3, 8, bytes.data(), PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, icc); }},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        c.make(path);
        // The Exif tag is added to a finished file, so this must follow make; the embedded profile
        // has to survive the change.
        addExif(path, {{"Exif.Photo.ColorSpace", "2"}});
        const auto decoder = createDecoderFromFilename(path);
        ASSERT_NE(decoder, nullptr) << c.name;
        const auto contexts = decoder->colorContexts();
        // Both sources are reported, and their order is fixed: the embedded profile comes first,
        // then the Exif colour space.
        ASSERT_EQ(contexts.size(), 2u) << c.name;
        EXPECT_EQ(contexts[0].type, CodecColorContext::Type::Profile) << c.name;
        EXPECT_EQ(contexts[0].profile, icc) << c.name;
        EXPECT_EQ(contexts[1].type, CodecColorContext::Type::ExifColorSpace) << c.name;
        EXPECT_EQ(contexts[1].exifColorSpace, 2u) << c.name;
    }
    const std::string plain = folder.path("plain.png");
    writePng(plain, 1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    // With neither a profile nor an Exif tag the list is empty; no default context is put in.
    EXPECT_TRUE(createDecoderFromFilename(plain)->colorContexts().empty());
}

TEST(ImageEncoder, NegotiatesTheFormatItTakes)
{
    struct Case {
        ContainerFormat container;
        CodecPixelFormat offered;
        CodecPixelFormat accepted;
    } cases[] = {
        {ContainerFormat::Jpeg, CodecPixelFormat::Bgr24, CodecPixelFormat::Bgr24},
        {ContainerFormat::Jpeg, CodecPixelFormat::Bgr48, CodecPixelFormat::Bgr24},
        {ContainerFormat::Png, CodecPixelFormat::Bgra64, CodecPixelFormat::Bgra64},
        {ContainerFormat::Png, CodecPixelFormat::Bgr48, CodecPixelFormat::Bgr48},
        {ContainerFormat::Tiff, CodecPixelFormat::Bgr24, CodecPixelFormat::Bgr24},
        {ContainerFormat::Tiff, CodecPixelFormat::Bgr48, CodecPixelFormat::Rgb48},
        {ContainerFormat::Tiff, CodecPixelFormat::Bgra64, CodecPixelFormat::Rgba64},
    };
    for (const Case& c : cases) {
        // No pixels are given and commit is not called here; the path is there because create
        // needs one.
        auto encoder = ImageEncoder::create(c.container, "/tmp/unused.img");
        CodecPixelFormat format = c.offered;
        // The format is passed by reference and may be rewritten, and the call succeeds even then.
        // A caller must lay out its pixels by the value that comes back: a JPEG offered Bgr48
        // answers Bgr24, and a TIFF turns 16-bit samples red first but takes Bgr24 as it is.
        EXPECT_TRUE(encoder->setPixelFormat(format));
        EXPECT_EQ(format, c.accepted) << static_cast<int>(c.offered);
    }
}

TEST(ImageEncoder, OptionsByNameAndKind)
{
    auto jpeg = ImageEncoder::create(ContainerFormat::Jpeg, "/tmp/unused.jpg");
    auto tiff = ImageEncoder::create(ContainerFormat::Tiff, "/tmp/unused.tif");
    // The value's kind must match as well as its name: the same quality is taken as a float and
    // refused as a double, and 1.5 is refused as out of range.
    EXPECT_TRUE(jpeg->frameOptions().write("ImageQuality", PropValue::fromFloat(0.85f)));
    EXPECT_EQ(jpeg->frameOptions().imageQuality, 0.85f);
    EXPECT_FALSE(jpeg->frameOptions().write("ImageQuality", PropValue::fromDouble(0.85)));
    EXPECT_FALSE(jpeg->frameOptions().write("ImageQuality", PropValue::fromFloat(1.5f)));
    // The TIFF option is unknown to a JPEG encoder. The TIFF encoder takes 6 as an 8-bit value but
    // refuses the same 6 as a 32-bit one, and refuses the value 2.
    EXPECT_FALSE(jpeg->frameOptions().write("TiffCompressionMethod", PropValue::fromUInt8(6)));
    EXPECT_TRUE(tiff->frameOptions().write("TiffCompressionMethod", PropValue::fromUInt8(6)));
    EXPECT_FALSE(tiff->frameOptions().write("TiffCompressionMethod", PropValue::fromUInt8(2)));
    EXPECT_FALSE(tiff->frameOptions().write("TiffCompressionMethod", PropValue::fromUInt32(6)));
}

TEST(ImageEncoder, WritesNothingUnlessTheWholePictureWasGiven)
{
    TempFolder folder;
    const std::string path = folder.path("out.png");
    auto encoder = ImageEncoder::create(ContainerFormat::Png, path);
    ASSERT_TRUE(encoder->setSize(2, 2));
    CodecPixelFormat format = CodecPixelFormat::Bgr24;
    ASSERT_TRUE(encoder->setPixelFormat(format));
    const std::vector<std::uint8_t> pixels(2 * 2 * 3, 1);
    // A row is 2 pixels of 3 bytes, so the stride is 6 and the whole picture needs 2 rows and 12
    // bytes.
    EXPECT_FALSE(encoder->writePixels(1, 6, pixels.size(), pixels.data())); // too few rows
    EXPECT_FALSE(encoder->writePixels(2, 6, 11, pixels.data()));            // buffer too short
    EXPECT_FALSE(encoder->commit());
    // The folder holds no file at all after the refused commit, so nothing half-written or
    // temporary is left behind.
    EXPECT_EQ(folder.entryCount(), 0u);
    // Refused writes do not spoil the encoder: the same object takes the full picture and saves
    // it.
    EXPECT_TRUE(encoder->writePixels(2, 6, pixels.size(), pixels.data()));
    EXPECT_TRUE(encoder->commit());
    EXPECT_EQ(readPng(path).samples, (std::vector<std::uint16_t>(12, 1)));
    // 70000 x 70000 is 4,900,000,000 pixels, more than a 32-bit count can hold, so the size itself
    // is refused.
    EXPECT_FALSE(ImageEncoder::create(ContainerFormat::Png, path)->setSize(70000, 70000));
}

// Rows still being made: the JPEG encoder reads each row only once it is final and
// gives the file of the whole picture; rows that stop short save nothing. The other
// containers take the rows once they all are there.
TEST(ImageEncoder, RowsStillBeingMadeAreReadOnlyOnceFinal)
{
    TempFolder folder;
    // Neither side is a multiple of 8, so the last JPEG blocks in each direction are only partly
    // filled.
    constexpr int kW = 37, kH = 45;
    std::vector<std::uint8_t> pixels(kW * kH * 3);
    // Samples stay at 250 or less, which leaves 255 free to mark rows that are not made yet.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
    // The encoder reads the shared pixels buffer, so the callback can fill it during writePixels.
    // A null callback means that all rows are already there. If writePixels fails, commit is not
    // called.
    const auto encode = [&](ContainerFormat container, const std::string& name, const RowsReady* ready) {
        auto encoder = ImageEncoder::create(container, folder.path(name));
        CodecPixelFormat format = CodecPixelFormat::Rgb24;
        EXPECT_TRUE(encoder->setSize(kW, kH) && encoder->setPixelFormat(format));
        return encoder->writePixels(kH, kW * 3, pixels.size(), pixels.data(), ready) && encoder->commit();
    };
    ASSERT_TRUE(encode(ContainerFormat::Jpeg, "whole.jpg", nullptr));
    ASSERT_TRUE(encode(ContainerFormat::Png, "whole.png", nullptr));

    // Rows made five at a time; a row not yet made holds a value the file must not show.
    std::vector<std::uint8_t> kept = pixels;
    // Count of rows already copied from kept into pixels; the rows from this index on still hold
    // the marker value.
    int made = 0;
    // Copies rows until upTo of them are final, stops at the picture's height, and returns the
    // count. Rows made earlier are not copied again.
    const auto make = [&](int upTo) {
        for (; made < std::min(upTo, kH); ++made)
            std::copy_n(kept.begin() + made * kW * 3, kW * 3, pixels.begin() + made * kW * 3);
        return made;
    };
    for (const auto& [container, name, whole] : {std::tuple{ContainerFormat::Jpeg, "rows.jpg", "whole.jpg"},
                                                 std::tuple{ContainerFormat::Png, "rows.png", "whole.png"}}) {
        SCOPED_TRACE(name);
        // Both containers share the buffer, so each pass starts again with no row made. Had an
        // encoder read a row too early, the 255s would change its file and the comparison below
        // would fail.
        std::fill(pixels.begin(), pixels.end(), 255);
        made = 0;
        int asked = 0;
        // Makes four rows more than wanted, so the answer may run ahead of the question: asked for
        // 1 it returns 5, and asked for 43 it returns 45, the height. The next question must then
        // be for more rows than that answer.
        const RowsReady ready = [&](int wanted) {
            EXPECT_GT(wanted, asked); // never asks again for rows it was told are final
            asked = make(wanted + 4);
            return asked;
        };
        ASSERT_TRUE(encode(container, name, &ready));
        EXPECT_EQ(readBytes(folder.path(name)), readBytes(folder.path(whole)));
    }

    // Rows that stop at 20: nothing is saved, and the reason says why.
    for (const auto& [container, name] : {std::pair{ContainerFormat::Jpeg, "short.jpg"},
                                          std::pair{ContainerFormat::Png, "short.png"}}) {
        SCOPED_TRACE(name);
        // An answer below the wanted count tells the encoder that no more rows will come. The
        // buffer is complete by now from the passes above, so the refusal rests on this answer
        // alone.
        const RowsReady stops = [](int wanted) { return std::min(wanted, 20); };
        EXPECT_FALSE(encode(container, name, &stops));
        EXPECT_NE(failureReason().find("not finished"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder.path(name)));
    }
}

// Damaged JPEG data fails the decode instead of giving a whole picture with made-up
// rows; files libjpeg reads without a warning still decode as djpeg decodes them.
TEST(ImageDecoder, DamagedJpegsFailAndSoundOnesDecodeExactly)
{
    TempFolder folder;
    const int w = 480, h = 320;
    writeJpeg(folder.path("photo.jpg"), w, h, 3, photoLikeSamples(w, h));
    const std::vector<std::uint8_t> photo = readBytes(folder.path("photo.jpg"));

    for (const DamagedJpeg& damaged : damagedJpegs(photo)) {
        SCOPED_TRACE(damaged.name);
        // libjpeg fills in for damaged data and carries on with a warning, so a count above zero
        // proves that the fixture really tests the damage.
        ASSERT_GT(decodeJpegPlainly(damaged.bytes).warnings, 0); // the fixture is damaged
        auto decoder = createDecoderFromMemory(damaged.bytes);
        ASSERT_NE(decoder, nullptr); // the header is sound
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(w) * h * 4);
        EXPECT_FALSE(decoder->copyPixels(pixels.data(), static_cast<std::size_t>(w) * 8));
    }

    // Bytes left over after the last row, before the end marker, as some writers leave
    // them: the picture is whole and loads.
    std::vector<std::uint8_t> padded = photo;
    // The last two bytes are the end marker, so the extra bytes go just before it. None of them is
    // 0xFF, so they cannot start a marker of their own.
    padded.insert(padded.end() - 2, {0x00, 0x11, 0x22});
    // This harmless padding raises a warning too, so a decoder that failed on each libjpeg warning
    // would refuse a whole picture.
    ASSERT_GT(decodeJpegPlainly(padded).warnings, 0);
    auto paddedDecoder = createDecoderFromMemory(padded);
    ASSERT_NE(paddedDecoder, nullptr);
    // The check that matters is inside decodeAll, which expects copyPixels to succeed; the size
    // follows from the width and height.
    EXPECT_EQ(decodeAll(*paddedDecoder).size(), static_cast<std::size_t>(w) * h * 4);

    // Uniform pictures code each block in a few bits, progressive ones far less: the
    // size bound leaves them alone.
    const std::vector<std::uint8_t> grey(1024 * 1024 * 3, 128);
    writeJpeg(folder.path("grey.jpg"), 1024, 1024, 3, grey);
    writeJpeg(folder.path("grey-progressive.jpg"), 1024, 1024, 3, grey, {}, true);
    writeJpeg(folder.path("photo-progressive.jpg"), w, h, 3, photoLikeSamples(w, h), {}, true);
    for (const char* name : {"photo.jpg", "photo-progressive.jpg", "grey.jpg", "grey-progressive.jpg"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = readBytes(folder.path(name));
        const PlainJpegDecode plain = decodeJpegPlainly(bytes);
        ASSERT_EQ(plain.warnings, 0);
        auto decoder = createDecoderFromMemory(bytes);
        ASSERT_NE(decoder, nullptr);
        const std::vector<std::uint16_t> pixels = decodeAll(*decoder);
        // Counts pixels on both sides, four samples each here and three in the plain decode, so
        // that the loop below stays inside both buffers.
        ASSERT_EQ(pixels.size() / 4, plain.rgb.size() / 3);
        bool same = true;
        // Stops at the first difference and reports once, instead of once for each of up to a
        // million pixels.
        for (std::size_t i = 0; i < pixels.size() / 4 && same; ++i)
            same = pixels[4 * i] == plain.rgb[3 * i] * 257 && pixels[4 * i + 1] == plain.rgb[3 * i + 1] * 257 &&
                   pixels[4 * i + 2] == plain.rgb[3 * i + 2] * 257 && pixels[4 * i + 3] == 65535;
        EXPECT_TRUE(same);
    }
}

// A frame header that claims more blocks than the file has bits is refused before
// anything is sized by it.
TEST(ImageDecoder, JpegFramesLargerThanTheirFileAreRefused)
{
    TempFolder folder;
    writeJpeg(folder.path("small.jpg"), 16, 16, 3, photoLikeSamples(16, 16));
    const std::vector<std::uint8_t> small = readBytes(folder.path("small.jpg"));
    // Under 1500 bytes means under 12,000 bits, the figure that the claimed frame sizes are set
    // against.
    ASSERT_LT(small.size(), 1500u);
    std::string reason;
    // 16384 x 16384 is exactly 2^28 pixels, which is not above the general pixel bound, so the
    // refusal must come from the file's size. It claims 2048 x 2048 = 4,194,304 blocks in a
    // full-size component, while 64 x 64 claims just 64.
    EXPECT_EQ(createDecoderFromMemory(withJpegFrameSize(small, 16384, 16384), &reason), nullptr);
    EXPECT_EQ(reason, "the picture is larger than its file can hold");
    // Sizes the file can hold are not refused (their pixels then fail to decode).
    EXPECT_NE(createDecoderFromMemory(withJpegFrameSize(small, 64, 64)), nullptr);
}

// The RGB rows a decoder writes straight from the file are the 16-bit samples of
// copyPixels, narrowed to 8 bits where asked; only formats with alpha may be translucent.
TEST(ImageDecoder, RgbRowsAreTheSixteenBitSamplesAndOnlyAlphaFormatsMayBeTranslucent)
{
    TempFolder folder;
    constexpr int w = 37, h = 23; // odd sizes: no row is a whole number of blocks
    // Room for four samples a pixel, 37 * 23 * 4 = 3404; pictures with one or three channels use
    // the front part.
    std::vector<std::uint8_t> bytes(w * h * 4);
    std::vector<std::uint16_t> words(w * h * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The i / 97 term shifts the pattern as it goes; without it the bytes would repeat every
        // 256 samples.
        bytes[i] = static_cast<std::uint8_t>((i * 7919 + i / 97) % 256);
        // The multiplier is odd, so the 3404 words all differ, and a lost low byte or swapped
        // samples would show.
        words[i] = static_cast<std::uint16_t>(i * 40503u);
    }
    std::vector<std::uint16_t> pngSamples(bytes.begin(), bytes.end());
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        // Depth asked of copyPixelsRgb, not the depth of the file: the 16-bit grey files are asked
        // for 8 bits and so test the narrowing.
        int bits;
        // Follows from the format, not from the count of channels: the CMYK file has four but no
        // alpha, and a palette counts as having alpha once it has a transparency entry.
        bool mayHaveAlpha;
    } cases[] = {
        {"rgb.jpg", [&](auto& p) { writeJpeg(p, w, h, 3, bytes); }, 8, false},
        {"grey.jpg", [&](auto& p) { writeJpeg(p, w, h, 1, bytes); }, 8, false},
        {"cmyk.jpg", [&](auto& p) { writeJpeg(p, w, h, 4, bytes); }, 8, false},
        {"rgb8.tif", [&](auto& p) { writeTiff(p, w, h, 3, 8, bytes.data()); }, 8, false},
        {"rgb16.tif", [&](auto& p) { writeTiff(p, w, h, 3, 16, words.data()); }, 16, false},
        {"grey16.tif", [&](auto& p) { writeTiff(p, w, h, 1, 16, words.data(), PHOTOMETRIC_MINISBLACK); }, 8, false},
        {"white.tif", [&](auto& p) { writeTiff(p, w, h, 1, 8, bytes.data(), PHOTOMETRIC_MINISWHITE); }, 8, false},
        {"rgba8.tif", [&](auto& p) { writeTiff(p, w, h, 4, 8, bytes.data()); }, 8, true},
        {"rgb8.png", [&](auto& p) { writePng(p, w, h, PNG_COLOR_TYPE_RGB, 8, pngSamples); }, 8, false},
        {"rgba8.png", [&](auto& p) { writePng(p, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, pngSamples); }, 8, true},
        {"rgb16.png", [&](auto& p) { writePng(p, w, h, PNG_COLOR_TYPE_RGB, 16, words); }, 16, false},
        {"grey16.png", [&](auto& p) { writePng(p, w, h, PNG_COLOR_TYPE_GRAY, 16, words); }, 8, false},
        {"palette.png",
         [&](auto& p) { writePng(p, 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {}, {{10, 20, 30}, {40, 50, 60}}); }, 8,
         false},
        {"keyed.png",
         [&](auto& p) { writePng(p, 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {}, {{10, 20, 30}, {40, 50, 60}}, {0}); },
         8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        c.make(path);
        const auto decoder = createDecoderFromFilename(path);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->mayHaveAlpha(), c.mayHaveAlpha);
        const std::vector<std::uint16_t> rgba = decodeAll(*decoder);
        const std::size_t pixels = rgba.size() / 4;
        std::vector<std::uint16_t> expected;
        // Builds the expected RGB by dropping alpha. Narrowing divides by 257 and rounds down, the
        // reverse of the widening: 32896 gives 128 again. It is not the same as taking the high
        // byte, since 256 gives 0 here and not 1.
        for (std::size_t i = 0; i < pixels; ++i)
            for (int k = 0; k < 3; ++k)
                expected.push_back(c.bits == 16 ? rgba[4 * i + k] : static_cast<std::uint16_t>(rgba[4 * i + k] / 257));
        const int sampleBytes = c.bits / 8;
        std::vector<std::uint8_t> rows(pixels * 3 * sampleBytes);
        // Rows are packed without padding: 37 pixels take 111 bytes at 8 bits and 222 at 16. The
        // width comes from the decoder because the palette pictures are 2 pixels wide, not 37.
        ASSERT_TRUE(decoder->copyPixelsRgb(rows.data(), static_cast<std::size_t>(decoder->width()) * 3 * sampleBytes, c.bits));
        std::vector<std::uint16_t> got(pixels * 3);
        // Samples of 16 bits are read back in the machine's own byte order, which is how
        // copyPixelsRgb has to write them.
        for (std::size_t i = 0; i < got.size(); ++i)
            got[i] = c.bits == 16 ? reinterpret_cast<const std::uint16_t*>(rows.data())[i] : rows[i];
        EXPECT_EQ(got, expected);
        // A false answer is a promise that all pixels are opaque, so each one is checked. A true
        // answer only says that some may not be, so nothing is asserted for it.
        if (!c.mayHaveAlpha) {
            for (std::size_t i = 0; i < pixels; ++i)
                ASSERT_EQ(rgba[4 * i + 3], 65535) << "pixel " << i;
        }
    }
}
