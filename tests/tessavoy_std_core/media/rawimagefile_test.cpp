/*
 * Pins the byte layout of raw RGBA8 picture files and the way images of different kinds convert to
 * and from it. A file is a 12-byte signature, width and height as four little-endian bytes each,
 * then four bytes per pixel from offset 20. The tests build or inspect these bytes directly, so
 * reader and writer are not merely checked against each other. Failures are seen through a false
 * result and the text that failureReason() gives afterwards.
 */
#include "media/rawimagefile.h"

#include "media/intimagefile.h"
#include "platform/failurereason.h"

#include "tessavoy_std_core/platform/stillfixtures.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include <gtest/gtest.h>

#include <cmath>

using stills::readBytes;
using stills::TempFolder;
using stills::writeBytes;

namespace {

// Copies exactly 12 signature bytes, so a replacement signature must have at least that many.
std::vector<std::uint8_t> header(std::uint32_t width, std::uint32_t height, const char* signature = "RGBA8XXXXXXX")
{
    std::vector<std::uint8_t> bytes(signature, signature + 12);
    // Lowest byte first: 4097 becomes 1, 16, 0, 0.
    for (std::uint32_t v : {width, height})
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    return bytes;
}

std::vector<std::uint8_t> pixelsOf(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path);
    // Capping the offset at the file's size makes a file shorter than its header give an empty
    // result instead of an iterator past the end.
    return std::vector<std::uint8_t>(bytes.begin() + std::min<std::size_t>(20, bytes.size()), bytes.end());
}

} // namespace

TEST(RawImageFileRead, DamagedFilesFailAndLeaveTheImage)
{
    TempFolder folder;
    std::vector<std::uint8_t> good = header(2, 1);
    good.insert(good.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<std::uint8_t> nul = good;
    nul[5] = 0;
    // 12 signature bytes and 4 of width, so the height is missing.
    std::vector<std::uint8_t> afterWidth(good.begin(), good.begin() + 16);
    // The header promises 2 x 1 pixels, which is 8 bytes, and 7 remain.
    std::vector<std::uint8_t> shortPixels(good.begin(), good.end() - 1);
    // Each with the reason an integer-image load gives as its message.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a raw RGBA8 picture"},
        {"lower-case signature", [&] {
             auto b = good;
             b[5] = 'x';
             return b;
         }(), "not a raw RGBA8 picture"},
        {"NUL in signature", nul, "not a raw RGBA8 picture"},
        {"ends after the width", afterWidth, "the picture size is not usable"},
        {"zero width", header(0, 1), "the picture size is not usable"},
        {"zero height", header(1, 0), "the picture size is not usable"},
        {"pixels cut short", shortPixels, "the file ends before its pixels"},
        {"more than 2^28 pixels", header(65536, 4097), "the picture size is not usable"},
    };
    // The size cases carry no pixels, yet must report the size, so that check has to come before
    // the one for missing pixels. 65536 x 4097 is 268500992, one row of 65536 above 2^28.
    for (const Case& c : cases) {
        const std::string path = folder.path("bad.tli");
        writeBytes(path, c.bytes);
        // A successful read would turn this into 8-bit RGBA, so the grey layout and the 16-bit
        // value 4242 reveal an image that was touched by a failed one. Both calls below get the
        // same image, and the checks after them cover both.
        IntImage image(1, 1, IntImage::Grey, IntImage::Depth16);
        image.data16()[0] = 4242;
        std::string message;
        EXPECT_FALSE(loadIntImageFile(path, image, false, nullptr, &message)) << c.name;
        EXPECT_EQ(message, c.reason) << c.name;
        EXPECT_FALSE(readRawImageFile(path, image)) << c.name;
        EXPECT_EQ(failureReason(), c.reason) << c.name;
        EXPECT_EQ(image.layout, IntImage::Grey) << c.name;
        EXPECT_EQ(image.data16()[0], 4242) << c.name;
        ByteImage bytes(1, 1, 3);
        EXPECT_FALSE(readRawByteImageFile(path, bytes)) << c.name;
        EXPECT_EQ(bytes.width, 1) << c.name;
    }
    writeBytes(folder.path("good.tli"), good);
    IntImage image;
    ASSERT_TRUE(readRawImageFile(folder.path("good.tli"), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.layout, IntImage::RGBA);
    EXPECT_EQ(std::vector<std::uint8_t>(image.data8(), image.data8() + 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A file that cannot be opened reports the system's own text rather than one of the format
    // messages above.
    EXPECT_FALSE(readRawImageFile(folder.path("missing.tli"), image));
    EXPECT_EQ(failureReason(), "No such file or directory");
}

// Whatever the source layout, the file holds 8-bit RGBA. Grey is repeated into three channels, a
// missing alpha becomes 255, and 16-bit samples keep their high byte without rounding, so 0x00FF
// gives 0x00 and 0xABCD gives 0xAB.
TEST(RawImageFileWrite, IntImagesOfEveryLayout)
{
    TempFolder folder;
    struct Case {
        const char* name;
        int layout;
        int depth;
        // Wide enough for both depths; 8-bit cases are narrowed when the image is filled.
        std::vector<std::uint16_t> samples;
        std::vector<std::uint8_t> written;
    } cases[] = {
        {"rgba8", IntImage::RGBA, IntImage::Depth8, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {"rgb8", IntImage::RGB, IntImage::Depth8, {9, 8, 7}, {9, 8, 7, 255}},
        {"grey8", IntImage::Grey, IntImage::Depth8, {77}, {77, 77, 77, 255}},
        {"rgba16", IntImage::RGBA, IntImage::Depth16, {0x1234, 0xFFFF, 0x00FF, 0x8000}, {0x12, 0xFF, 0x00, 0x80}},
        {"grey16", IntImage::Grey, IntImage::Depth16, {0xABCD}, {0xAB, 0xAB, 0xAB, 255}},
    };
    for (const Case& c : cases) {
        IntImage image(1, 1, c.layout, c.depth);
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            if (c.depth == IntImage::Depth16)
                image.data16()[i] = c.samples[i];
            else
                image.data8()[i] = static_cast<std::uint8_t>(c.samples[i]);
        }
        const std::string path = folder.path(std::string(c.name) + ".tli");
        ASSERT_TRUE(writeRawImageFile(path, image)) << c.name;
        // Comparing the whole file also covers the header and catches surplus bytes after the
        // pixels.
        EXPECT_EQ(readBytes(path), [&] {
            auto b = header(1, 1);
            b.insert(b.end(), c.written.begin(), c.written.end());
            return b;
        }()) << c.name;
        // Starts in a different size, layout and depth, so the checks below need a read that
        // replaces the layout and depth instead of converting into the existing ones.
        IntImage back(3, 3, IntImage::Grey, IntImage::Depth16);
        ASSERT_TRUE(readRawImageFile(path, back)) << c.name;
        EXPECT_EQ(back.layout, IntImage::RGBA) << c.name;
        EXPECT_EQ(back.depth, IntImage::Depth8) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(back.data8(), back.data8() + 4), c.written) << c.name;
    }
}

TEST(RawImageFileWrite, FloatAndByteImagesKeepTheirChannelCount)
{
    TempFolder folder;
    FloatImage four(2, 1, 4);
    const float samples[] = {254.9f, 0.5f, -3.0f, 300.0f, NAN, 1.0f, 2.0f, 128.0f};
    std::copy(std::begin(samples), std::end(samples), four.buffer);
    const std::string path = folder.path("four.tli");
    ASSERT_TRUE(writeRawFloatImageFile(path, four));
    // Truncated, saturating to 0..255, NaN to 0.
    EXPECT_EQ(pixelsOf(path), (std::vector<std::uint8_t>{254, 0, 0, 255, 0, 1, 2, 128}));

    // Reading takes the size from the file but keeps the three channels of the image passed in.
    // The fourth byte of each pixel, 255 and 128 here, is dropped, and the values stay on the 0 to
    // 255 scale.
    FloatImage three(5, 5, 3);
    ASSERT_TRUE(readRawFloatImageFile(path, three));
    EXPECT_EQ(three.width, 2);
    EXPECT_EQ(three.channels, 3);
    EXPECT_EQ(std::vector<float>(three.buffer, three.buffer + 6), (std::vector<float>{254, 0, 0, 0, 1, 2}));

    ByteImage grey(1, 1, 1);
    grey.buffer[0] = 77;
    const std::string greyPath = folder.path("grey.tli");
    ASSERT_TRUE(writeRawByteImageFile(greyPath, grey));
    // Unlike a grey IntImage, a one-channel ByteImage is not spread over the colours: its sample
    // fills the first byte and the other three become 255.
    EXPECT_EQ(pixelsOf(greyPath), (std::vector<std::uint8_t>{77, 255, 255, 255}));
    // Four channels here, so the read returns all four stored bytes, including the filled ones.
    ByteImage back(1, 1, 4);
    ASSERT_TRUE(readRawByteImageFile(greyPath, back));
    EXPECT_EQ(std::vector<std::uint8_t>(back.buffer, back.buffer + 4), (std::vector<std::uint8_t>{77, 255, 255, 255}));
}

TEST(RawImageFileWrite, UnwritableFolderFailsWithoutAFile)
{
    TempFolder folder;
    IntImage image(1, 1, IntImage::RGB, IntImage::Depth8);
    EXPECT_FALSE(writeRawImageFile(folder.path("no/such/folder.tli"), image));
    EXPECT_EQ(failureReason(), "No such file or directory");
    // The writer must not create the missing parent folders, nor leave anything else behind.
    EXPECT_EQ(folder.entryCount(), 0u);
}
