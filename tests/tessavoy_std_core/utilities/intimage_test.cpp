/*
 * Checks how IntImage stores pixels in several layouts at 8 or 16 bits and exchanges them through
 * one common form, four 16-bit values. Reading widens and fills in missing channels, while writing
 * narrows and drops what the layout cannot hold. Region copying, pasting and premultiplying are
 * tested on top of that, with sentinel values around the written area to reveal any write outside
 * it. The last tests cover allocation: when pixels survive a resize, what a copy takes over, and
 * the state left by a size that cannot be allocated.
 */
#include "utilities/intimage.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {

using Pixel = std::array<uint16_t, 4>;

// Yields four values whatever the layout, so tests can compare images of different formats
// directly.
Pixel read16(const IntImage& image, int x, int y)
{
    Pixel p{};
    image.pixel16(x, y, p.data());
    return p;
}

void write16(IntImage& image, int x, int y, Pixel p)
{
    image.setPixel16(x, y, p.data());
}

TEST(IntImageTest, InitSetsChannelsFromLayoutEvenWithoutPixels)
{
    struct Case {
        int layout;
        int channels;
        int colorChannels;
    };
    // The unknown layout 7 is stored as given but handled with three channels. The width of 0
    // means no pixels are allocated, yet the format fields must be set, since a later resize
    // builds on them.
    for (const Case c : {Case{IntImage::RGBA, 4, 3}, Case{IntImage::RGB, 3, 3}, Case{IntImage::Grey, 1, 1},
                         Case{7, 3, 3}}) {
        IntImage image(0, 5, c.layout, IntImage::Depth16);
        EXPECT_EQ(image.data, nullptr) << c.layout;
        EXPECT_EQ(image.channels, c.channels) << c.layout;
        EXPECT_EQ(image.colorChannels, c.colorChannels) << c.layout;
        EXPECT_EQ(image.layout, c.layout);
        EXPECT_EQ(image.depth, IntImage::Depth16);
    }
    // An unknown depth gives no sample size to allocate with, so the image stays without pixels
    // despite its valid dimensions.
    IntImage badDepth(4, 4, IntImage::RGB, 2);
    EXPECT_EQ(badDepth.data, nullptr);
}

TEST(IntImageTest, ReadsEveryFormatAsSixteenBitRgba)
{
    IntImage rgba8(1, 1, IntImage::RGBA, IntImage::Depth8);
    uint8_t* b = rgba8.data8();
    b[0] = 255, b[1] = 128, b[2] = 1, b[3] = 0;
    // A byte is multiplied by 257, which maps 255 to 65535 and 128 to 32896, so full intensity
    // stays full. A missing alpha reads as 65535, and grey is repeated in the three colour
    // channels.
    EXPECT_EQ(read16(rgba8, 0, 0), (Pixel{65535, 32896, 257, 0}));

    IntImage rgb8(1, 1, IntImage::RGB, IntImage::Depth8);
    rgb8.data8()[0] = 10, rgb8.data8()[1] = 20, rgb8.data8()[2] = 30;
    EXPECT_EQ(read16(rgb8, 0, 0), (Pixel{2570, 5140, 7710, 65535}));

    IntImage grey8(1, 1, IntImage::Grey, IntImage::Depth8);
    grey8.data8()[0] = 2;
    EXPECT_EQ(read16(grey8, 0, 0), (Pixel{514, 514, 514, 65535}));

    IntImage rgba16(1, 1, IntImage::RGBA, IntImage::Depth16);
    uint16_t* w = rgba16.data16();
    w[0] = 1, w[1] = 2, w[2] = 3, w[3] = 4;
    EXPECT_EQ(read16(rgba16, 0, 0), (Pixel{1, 2, 3, 4}));

    IntImage rgb16(1, 1, IntImage::RGB, IntImage::Depth16);
    rgb16.data16()[0] = 7, rgb16.data16()[1] = 8, rgb16.data16()[2] = 9;
    EXPECT_EQ(read16(rgb16, 0, 0), (Pixel{7, 8, 9, 65535}));

    IntImage grey16(1, 1, IntImage::Grey, IntImage::Depth16);
    grey16.data16()[0] = 40000;
    EXPECT_EQ(read16(grey16, 0, 0), (Pixel{40000, 40000, 40000, 65535}));
}

TEST(IntImageTest, EightBitRoundTripKeepsTheBytes)
{
    IntImage image(2, 1, IntImage::RGBA, IntImage::Depth8);
    const uint8_t bytes[4] = {255, 128, 1, 0};
    for (int k = 0; k < 4; ++k)
        image.data8()[4 + k] = bytes[k];
    // The second pixel is read and written over the first, passing through 16 bits. Since 128 *
    // 257 = 32896 has 128 as its high byte, narrowing restores the original exactly.
    write16(image, 0, 0, read16(image, 1, 0));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(image.data8()[k], bytes[k]);
}

TEST(IntImageTest, SixteenToEightBitsKeepsTheHighByte)
{
    struct Case {
        uint16_t value;
        uint8_t stored;
    };
    IntImage image(1, 1, IntImage::RGBA, IntImage::Depth8);
    // Narrowing truncates and does not round: 256 is stored as 1, but 255, just below it, as 0.
    for (const Case c : {Case{65535, 255}, Case{32896, 128}, Case{257, 1}, Case{256, 1}, Case{255, 0}}) {
        write16(image, 0, 0, {c.value, c.value, c.value, c.value});
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(image.data8()[k], c.stored) << c.value;
    }
}

TEST(IntImageTest, WritesDropWhatTheLayoutCannotHold)
{
    IntImage grey(2, 1, IntImage::Grey, IntImage::Depth16);
    // The sentinel sits directly behind the one sample of the grey pixel, where a write of four
    // values would land first. In the RGB case index 3 has the same role.
    grey.data16()[1] = 999;
    write16(grey, 0, 0, {100, 200, 300, 400});
    EXPECT_EQ(grey.data16()[0], 100); // the red value, not a luminance
    EXPECT_EQ(grey.data16()[1], 999); // the next pixel is untouched

    IntImage rgb(2, 1, IntImage::RGB, IntImage::Depth16);
    rgb.data16()[3] = 999;
    write16(rgb, 0, 0, {1, 2, 3, 4});
    EXPECT_EQ(rgb.data16()[0], 1);
    EXPECT_EQ(rgb.data16()[2], 3);
    EXPECT_EQ(rgb.data16()[3], 999);
}

TEST(IntImageTest, NormalizedPixelsAndOpaqueAlphaForRgb)
{
    IntImage rgb(1, 1, IntImage::RGB, IntImage::Depth8);
    rgb.data8()[0] = 255, rgb.data8()[1] = 51, rgb.data8()[2] = 0;
    double v[4];
    rgb.pixelNormalized(0, 0, v);
    // The comparison is exact, so the expected value uses a multiplication by the reciprocal.
    // Dividing by 255 can differ in the last bit.
    EXPECT_EQ(v[0], 255 * 0.00392156862745098);
    EXPECT_EQ(v[1], 51 * 0.00392156862745098);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 1.0);

    IntImage rgba(1, 1, IntImage::RGBA, IntImage::Depth16);
    uint16_t* w = rgba.data16();
    w[0] = 65535, w[1] = 0, w[2] = 0, w[3] = 32768;
    rgba.pixelNormalized(0, 0, v);
    EXPECT_EQ(v[0], 65535 * 1.5259021896696422e-05);
    EXPECT_EQ(v[3], 32768 * 1.5259021896696422e-05);
}

TEST(IntImageTest, TransparencyNeedsAnAlphaBelowTheMaximum)
{
    // The samples are 0, yet the image is opaque: without an alpha channel there is nothing to be
    // transparent.
    IntImage rgb(2, 2, IntImage::RGB, IntImage::Depth8);
    for (std::size_t i = 0; i < rgb.sampleCount(); ++i)
        rgb.data8()[i] = 0;
    EXPECT_FALSE(rgb.hasTransparency());

    IntImage rgba(2, 2, IntImage::RGBA, IntImage::Depth8);
    for (std::size_t i = 0; i < rgba.sampleCount(); ++i)
        rgba.data8()[i] = 255;
    EXPECT_FALSE(rgba.hasTransparency());
    // Index 15 is the alpha of the fourth and last pixel, so the scan has to reach the end, and
    // one step below the maximum already counts.
    rgba.data8()[15] = 254;
    EXPECT_TRUE(rgba.hasTransparency());

    IntImage rgba16(1, 1, IntImage::RGBA, IntImage::Depth16);
    uint16_t* w = rgba16.data16();
    // Black colour beside a full alpha shows that only the fourth sample is looked at.
    w[0] = w[1] = w[2] = 0;
    w[3] = 65535;
    EXPECT_FALSE(rgba16.hasTransparency());
    w[3] = 65534;
    EXPECT_TRUE(rgba16.hasTransparency());
}

// A 16-bit RGBA image whose pixel (x, y) is (x, y, x + y, 7) times 256 plus a low byte.
IntImage numbered16(int w, int h)
{
    // The coordinates sit in the high bytes, so an 8-bit copy shows them directly and the low
    // bytes 17 and 200 disappear. Pixel (2, 1) is (529, 456, 768, 1792). The casts are needed
    // because a braced list does not allow narrowing from int.
    IntImage image(w, h, IntImage::RGBA, IntImage::Depth16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            write16(image, x, y,
                    {uint16_t(x * 256 + 17), uint16_t(y * 256 + 200), uint16_t((x + y) * 256), uint16_t(7 * 256)});
    return image;
}

TEST(IntImageTest, CopyRegionConvertsAndClipsToTheSource)
{
    const IntImage source = numbered16(4, 3);
    IntImage destination(3, 3, IntImage::RGB, IntImage::Depth8);
    for (std::size_t i = 0; i < destination.sampleCount(); ++i)
        destination.data8()[i] = 99;

    // The offset is the source position of the destination's corner: destination (x, y) takes
    // source (x + 2, y + 1). Pixels with no source behind them keep their old value of 99.
    source.copyRegion16(destination, 2, 1); // only a 2 x 2 part lies inside the source
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = destination.data8() + (y * 3 + x) * 3;
            if (x < 2 && y < 2) {
                EXPECT_EQ(p[0], 2 + x);
                EXPECT_EQ(p[1], 1 + y);
                EXPECT_EQ(p[2], 3 + x + y);
            } else {
                EXPECT_EQ(p[0], 99) << x << "," << y;
                EXPECT_EQ(p[2], 99) << x << "," << y;
            }
        }
    }
}

TEST(IntImageTest, CopyRegionWithANegativeOffsetStaysInside)
{
    const IntImage source = numbered16(2, 2);
    IntImage destination(3, 3, IntImage::RGBA, IntImage::Depth16);
    for (std::size_t i = 0; i < destination.sampleCount(); ++i)
        destination.data16()[i] = 5;
    // A negative offset shifts the source into the destination, so its pixel (0, 0) lands at (1,
    // 1) and the first row and column stay as they were.
    source.copyRegion16(destination, -1, -1);
    EXPECT_EQ(read16(destination, 0, 0), (Pixel{5, 5, 5, 5}));
    EXPECT_EQ(read16(destination, 1, 1), read16(source, 0, 0));
    EXPECT_EQ(read16(destination, 2, 2), read16(source, 1, 1));
}

TEST(IntImageTest, PremultiplyGoesThroughSixteenBits)
{
    IntImage image(2, 2, IntImage::RGBA, IntImage::Depth8);
    const uint8_t pixel[4] = {200, 100, 50, 128};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            image.data8()[i * 4 + k] = pixel[k];
    // Handles one row, so rows can be processed independently. The byte 200 widens to 51400, times
    // 32896 / 65535 gives about 25801, and its high byte is 100. Alpha itself is not multiplied.
    premultiplyRowBody(image, 1);
    const uint8_t* row0 = image.data8();
    // A row is 2 pixels of 4 bytes, so row 1 starts at byte 8.
    const uint8_t* row1 = image.data8() + 8;
    EXPECT_EQ(row1[0], 100);
    EXPECT_EQ(row1[1], 50);
    EXPECT_EQ(row1[2], 25);
    EXPECT_EQ(row1[3], 128);
    EXPECT_EQ(row1[4], 100);
    EXPECT_EQ(row0[0], 200); // other rows untouched
    premultiplyRowBody(image, 2); // past the last row: nothing
}

TEST(IntImageTest, PasteRowClipsToTheTarget)
{
    const IntImage source = numbered16(3, 2);
    IntImage target(4, 2, IntImage::RGBA, IntImage::Depth16);
    for (std::size_t i = 0; i < target.sampleCount(); ++i)
        target.data16()[i] = 1;
    // The arguments are the target position and then the source row. Source row 0 lands in target
    // row 1 + 0, and its columns 0 and 1 in columns 2 and 3; column 2 would fall outside.
    pasteRegionRowBody(target, source, 2, 1, 0); // only columns 0 and 1 of the source fit
    pasteRegionRowBody(target, source, 2, 1, 1); // row 2 of the target does not exist
    EXPECT_EQ(read16(target, 2, 1), read16(source, 0, 0));
    EXPECT_EQ(read16(target, 3, 1), read16(source, 1, 0));
    EXPECT_EQ(read16(target, 1, 1), (Pixel{1, 1, 1, 1}));
    EXPECT_EQ(read16(target, 3, 0), (Pixel{1, 1, 1, 1}));

    // With an offset of -2, source column 2 is the first to fall inside and lands in column 0. The
    // target row is 0 + 1.
    pasteRegionRowBody(target, source, -2, 0, 1); // a negative offset keeps the part inside
    EXPECT_EQ(read16(target, 0, 1), read16(source, 2, 1));
}

TEST(IntImageTest, ResizeKeepsPixelsOnlyWhenNothingChanges)
{
    IntImage image = numbered16(3, 2);
    // An unchanged size and format must not reallocate, so pointers into the buffer stay valid and
    // the pixels are kept.
    void* before = image.data;
    EXPECT_TRUE(image.resize(3, 2));
    EXPECT_EQ(image.data, before);
    EXPECT_EQ(read16(image, 2, 1), (Pixel{2 * 256 + 17, 256 + 200, 3 * 256, 7 * 256}));

    // An omitted depth keeps the current one. A changed layout gives new storage of 3 * 2 * 1
    // samples, and nothing is checked about its contents.
    EXPECT_TRUE(image.resize(3, 2, IntImage::Grey));
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(image.depth, IntImage::Depth16);
    EXPECT_EQ(image.sampleCount(), 6u);

    EXPECT_TRUE(image.resize(5, 1, IntImage::RGB, IntImage::Depth8));
    EXPECT_EQ(image.byteCount(), 15u);
}

TEST(IntImageTest, CopiesMatchAndReallocateOnFormatChange)
{
    const IntImage source = numbered16(5, 4);
    // Both targets start with another size, layout and depth, so copying has to replace their
    // storage as well as their pixels.
    IntImage assigned(1, 1, IntImage::Grey, IntImage::Depth8);
    assigned = source;
    IntImage parallel(2, 2, IntImage::RGB, IntImage::Depth8);
    EXPECT_TRUE(parallel.copyFrom(source));
    const IntImage constructed(source);
    // The casts give the list elements one common type, without which the loop's list could not be
    // deduced. The sizes are asserted first because the pixel reads depend on them.
    for (const IntImage* copy : {static_cast<const IntImage*>(&assigned), static_cast<const IntImage*>(&parallel), &constructed}) {
        ASSERT_EQ(copy->width, 5);
        ASSERT_EQ(copy->height, 4);
        EXPECT_EQ(copy->layout, IntImage::RGBA);
        EXPECT_EQ(copy->depth, IntImage::Depth16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(read16(*copy, x, y), read16(source, x, y));
    }
}

TEST(IntImageTest, UnaddressableSizesLeaveAnEmptyImage)
{
    IntImage image(2, 2, IntImage::RGB, IntImage::Depth16);
    // The byte count, INT_MAX * INT_MAX * 4 channels * 2 bytes, exceeds even 64 bits, so the size
    // has to be refused before a wrapped product is allocated. The old pixels are gone after the
    // failure.
    EXPECT_FALSE(image.resize(INT_MAX, INT_MAX, IntImage::RGBA));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.layout, IntImage::RGBA); // the format is kept for the next resize
    EXPECT_EQ(image.depth, IntImage::Depth16);
    EXPECT_EQ(image.byteCount(), 0u);
    EXPECT_FALSE(image.hasTransparency());

    // Copying an image without pixels is allowed and gives another one. The failed image can be
    // used again: the next resize allocates with the remembered format.
    const IntImage copy(image);
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_TRUE(image.resize(2, 2));
    EXPECT_NE(image.data, nullptr);
}

} // namespace
