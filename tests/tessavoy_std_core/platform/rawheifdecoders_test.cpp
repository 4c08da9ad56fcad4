/*
 * Checks decoding of camera raw and HEIF files from the file name to the finished pixels. Fixtures
 * are written into a temporary folder, opened with createDecoderFromFilename and compared as
 * 16-bit RGBA. The two kinds treat orientation differently: a raw picture keeps its stored layout
 * and reports the turn, while a HEIF picture comes out already turned and must not report it
 * again. Damaged files may be turned down on opening or on copying the pixels.
 */
#include "platform/imagecodecs.h"

#include "rawheiffixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace stills;

// The HEVC encoder that makes the HEIF fixtures keeps one allocation of its own until
// the process ends; the leak checker of the sanitizer build is told so. (One definition
// per test program: the platform tests keep it here.)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace {

// copyPixels delivers four 16-bit channels, 8 bytes a pixel, whatever pixelFormat() says about the
// source, so one buffer layout serves the tests here.
std::vector<std::uint16_t> decodeAll(ImageDecoder& decoder)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(decoder.width()) * decoder.height() * 4);
    EXPECT_TRUE(decoder.copyPixels(pixels.data(), static_cast<std::size_t>(decoder.width()) * 8));
    return pixels;
}

std::array<std::uint16_t, 4> pixelAt(const std::vector<std::uint16_t>& pixels, int width, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return { pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3] };
}

// A decoder without a metadata reader gives an empty value, the same as a property that is absent.
PropValue propertyOf(ImageDecoder& decoder, const char* name)
{
    PropValue value;
    if (const MetadataQueryReader* reader = decoder.metadataQueryReader())
        reader->getMetadataByName(name, value);
    return value;
}

// sRGB encoding of a linear 16-bit value.
double srgbOf(double linear)
{
    // A stored 16384 is 0.25 of full scale and encodes to about 0.537, or some 35200 of 65535.
    const double v = linear / 65535.0;
    return 65535.0 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

} // namespace

TEST(CameraRawDecoder, LinearDngDevelopsAtSixteenBitsAsStored)
{
    TempFolder folder;
    // The name picks LibRaw whatever the case; a plain TIFF reader would not develop
    // the linear greys into sRGB.
    for (const char* name : { "shot.dng", "SHOT.DNG", "shot.Nef" }) {
        SCOPED_TRACE(name);
        const std::string path = folder.path(name);
        writeLinearDng(path, 32, 24, 6);
        std::string error;
        const std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(path, &error);
        ASSERT_NE(decoder, nullptr) << error;
        // Orientation 6 asks for a quarter turn: the pixels stay as stored, the turn is
        // reported.
        EXPECT_EQ(decoder->width(), 32);
        EXPECT_EQ(decoder->height(), 24);
        EXPECT_EQ(decoder->pixelFormat(), CodecPixelFormat::Rgb48);
        EXPECT_EQ(propertyOf(*decoder, "System.Photo.Orientation"), PropValue::fromUInt16(6));
        EXPECT_EQ(propertyOf(*decoder, "System.Photo.CameraManufacturer"), PropValue::fromText("Tindra"));
        const std::vector<std::uint16_t> pixels = decodeAll(*decoder);
        for (int y : { 0, 23 })
            for (int x = 0; x < 32; ++x) {
                // The width of 32 is a multiple of 8, so every row starts again at the first
                // pattern entry.
                const auto& stored = dngPattern()[(y * 32 + x) % 8];
                const auto got = pixelAt(pixels, 32, x, y);
                EXPECT_EQ(got[3], 65535);
                for (int c = 0; c < 3; ++c) {
                    // Black and full scale map to themselves under the sRGB curve, so these
                    // channels must match exactly.
                    if (stored[c] == 0 || stored[c] == 65535)
                        EXPECT_EQ(got[c], stored[c]) << x << "," << y;
                    else // LibRaw's gamma table rounds on its own
                        EXPECT_NEAR(got[c], srgbOf(stored[c]), 8.0) << x << "," << y;
                }
            }
    }
}

TEST(CameraRawDecoder, RawNamesFallBackToTheContent)
{
    TempFolder folder;
    writePng(folder.path("really.cr2"), 2, 1, PNG_COLOR_TYPE_RGB, 8, { 10, 20, 30, 40, 50, 60 });
    writeJpeg(folder.path("really.nef"), 8, 8, 1, std::vector<std::uint8_t>(64, 128));
    struct Case
    {
        // Eight-bit samples widen by 257, which takes 255 to 65535 and 10 to 2570. The first value
        // is red even for Bgr24, as the buffer is RGBA. The JPEG is a flat 128, the middle level
        // of its coding, so it comes back without loss.
        const char* name;
        CodecPixelFormat format;
        std::uint16_t firstRed;
    } cases[]
        = { { "really.cr2", CodecPixelFormat::Bgr24, 10 * 257 }, { "really.nef", CodecPixelFormat::Gray8, 128 * 257 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(folder.path(c.name));
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->pixelFormat(), c.format);
        EXPECT_EQ(decodeAll(*decoder)[0], c.firstRed);
    }
}

TEST(CameraRawDecoder, DamagedRawFails)
{
    // Four kinds of damage: a file cut in half, one with 5 of its 24 rows, one that is no picture
    // at all, and an empty one.
    TempFolder folder;
    const std::string whole = folder.path("whole.dng");
    writeLinearDng(whole, 32, 24, 1);
    std::vector<std::uint8_t> bytes = readBytes(whole);
    std::vector<std::uint8_t> cut = bytes;
    cut.resize(cut.size() / 2);
    writeBytes(folder.path("cut.dng"), cut);
    writeLinearDng(folder.path("short.dng"), 32, 24, 1, 5); // strips missing
    writeBytes(folder.path("noise.arw"), std::vector<std::uint8_t>(4096, 0x5A));
    writeBytes(folder.path("empty.orf"), {});
    for (const char* name : { "cut.dng", "short.dng", "noise.arw", "empty.orf" }) {
        SCOPED_TRACE(name);
        const std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(folder.path(name));
        // Either outcome counts as failure: no decoder, or a decoder whose copyPixels returns
        // false. The buffer still has to fit the size the decoder claims, since copying may write
        // rows before it fails.
        if (decoder) {
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(decoder->width()) * decoder->height() * 4);
            EXPECT_FALSE(decoder->copyPixels(pixels.data(), static_cast<std::size_t>(decoder->width()) * 8));
        }
    }
}

TEST(HeifDecoder, TurnedPictureComesUprightOnce)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        heif_compression_format compression;
    } cases[] = { { "turned.heic", heif_compression_HEVC }, { "turned.avif", heif_compression_AV1 } };
    // libheif may have an encoder for just one of the two formats; the test is skipped if neither
    // file could be written.
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        // The turn is stated twice, by the container and by Exif orientation 6. A decoder that
        // obeyed both would give 64 x 32 again instead of 32 x 64.
        if (!writeTurnedHeif(path, c.compression, 64, 32, exifWithOrientation("Tindra", 6)))
            continue;
        ++written;
        const std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(path);
        ASSERT_NE(decoder, nullptr);
        // Stored 64 x 32 with red on the left: shown turned a quarter clockwise, red is
        // on top.
        ASSERT_EQ(decoder->width(), 32);
        ASSERT_EQ(decoder->height(), 64);
        EXPECT_EQ(decoder->pixelFormat(), CodecPixelFormat::Bgr24);
        const std::vector<std::uint16_t> pixels = decodeAll(*decoder);
        // After the turn the seam between red and blue lies at row 32. The points stay at least 4
        // rows away from it, where compression may blur the colours.
        for (auto [x, y, red] : { std::tuple { 4, 4, true }, { 27, 27, true }, { 4, 36, false }, { 27, 60, false } }) {
            // The fixture's red and blue are 220 on their own half and 20 on the other, so 150
            // separates them even after lossy coding.
            const auto p = pixelAt(pixels, 32, x, y);
            // Lossy coding: the halves are told apart by a wide margin.
            EXPECT_EQ(p[0] > 150 * 257, red) << x << "," << y;
            EXPECT_EQ(p[2] > 150 * 257, !red) << x << "," << y;
            EXPECT_EQ(p[3], 65535);
        }
        // The turn is done: no reader may turn it again.
        const PropValue orientation = propertyOf(*decoder, "System.Photo.Orientation");
        // Both a missing orientation and the value 1 mean that nothing is left to turn.
        EXPECT_TRUE(orientation.isEmpty() || orientation == PropValue::fromUInt16(1)) << orientation.toText();
        EXPECT_EQ(propertyOf(*decoder, "System.Photo.CameraManufacturer"), PropValue::fromText("Tindra"));
    }
    if (written == 0)
        GTEST_SKIP() << "libheif has neither an HEVC nor an AV1 encoder here";
}

TEST(HeifDecoder, DamagedFilesFail)
{
    TempFolder folder;
    const std::string whole = folder.path("whole.heic");
    // AV1 is tried only if HEVC could not be written, and under the same name, so the .heic file
    // may hold either. The empty vector leaves out the Exif block.
    if (!writeTurnedHeif(whole, heif_compression_HEVC, 64, 32, {})
        && !writeTurnedHeif(whole, heif_compression_AV1, 64, 32, {}))
        GTEST_SKIP() << "libheif has no encoder here";
    const std::vector<std::uint8_t> bytes = readBytes(whole);
    // Loses the last 40 bytes, then half the file, then everything but the first 40 bytes.
    for (std::size_t keep : { bytes.size() - 40, bytes.size() / 2, std::size_t(40) }) {
        SCOPED_TRACE(keep);
        const std::string path = folder.path("cut.heic");
        writeBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
        const std::unique_ptr<ImageDecoder> decoder = createDecoderFromFilename(path);
        // As with damaged raw files, the failure may show on opening or only when the pixels are
        // copied.
        if (decoder) {
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(decoder->width()) * decoder->height() * 4);
            EXPECT_FALSE(decoder->copyPixels(pixels.data(), static_cast<std::size_t>(decoder->width()) * 8));
        }
    }
}
