/*
 * Exercises the float picture type through its public fields: allocation, copying and swapping,
 * clearing and clamping, region copies, downscaling, conversion to and from integer pictures, and
 * area sampling. Tests typically fill a picture with values computed from coordinates, run one
 * operation, and compare the samples with numbers worked out by hand or by a second route. The
 * tests share only a NaN constant and two helpers, one that indexes a sample and one that builds a
 * numbered picture. Floats are compared for exact equality, so a change in rounding or in the
 * order of arithmetic can fail a test.
 */
#include "utilities/byteimage.h"
#include "utilities/fleximagemetadata.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

// NaN is unequal even to itself, so it serves only as an input here and expected values are
// ordinary numbers.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows are stored one after another with the samples of a pixel side by side. In a 3 x 2 picture
// with 4 channels, pixel (2, 1) starts at sample (1 * 3 + 2) * 4 = 20. There is no bounds check,
// so callers must stay inside the picture.
float& at(FloatImage& image, int x, int y, int k)
{
    // The cast comes before the multiplication, so the index is computed in std::size_t and a
    // large picture cannot overflow int.
    return image.buffer[(static_cast<std::size_t>(y) * image.width + x) * image.channels + k];
}

// Sample k of pixel (x, y) is 10 * y + x + 100 * k.
FloatImage numbered(int w, int h, int c)
{
    // Up to 10 columns and 10 rows the values are distinct, so a swapped coordinate or channel
    // shows up as a wrong number.
    FloatImage image(w, h, c);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k)
                at(image, x, y, k) = static_cast<float>(10 * y + x + 100 * k);
    return image;
}

TEST(FloatImageTest, ConstructionAllocatesOnlyForPositiveSizes)
{
    // A default image already reports three channels, so the channel count alone does not tell
    // whether there are pixels; the null buffer does.
    const FloatImage empty;
    EXPECT_EQ(empty.buffer, nullptr);
    EXPECT_EQ(empty.channels, 3);
    EXPECT_EQ(empty.colorChannels, 3);
    EXPECT_EQ(empty.scale, 1.0f);
    EXPECT_TRUE(empty.ownsBuffer);

    const FloatImage grey(4, 2, 1);
    EXPECT_NE(grey.buffer, nullptr);
    EXPECT_EQ(grey.colorChannels, 1);
    EXPECT_EQ(grey.sampleCount(), 8u);

    // Zero rows means no allocation, yet colorChannels still follows the requested count: four
    // channels give three colours plus alpha.
    const FloatImage noRows(4, 0, 4);
    EXPECT_EQ(noRows.buffer, nullptr);
    EXPECT_EQ(noRows.colorChannels, 3);
}

TEST(FloatImageTest, ResizeKeepsSamplesAtTheSameSizeAndPresetsAlpha)
{
    FloatImage image = numbered(3, 2, 4);
    const float* before = image.buffer;
    // A channel count of -1 keeps the current four. With the shape unchanged the block and its
    // contents must survive, so pixel (2, 1) still holds 10 * 1 + 2 = 12.
    EXPECT_TRUE(image.resize(3, 2, -1));
    EXPECT_EQ(image.buffer, before);
    EXPECT_EQ(at(image, 2, 1, 0), 12.0f);

    image.marginLeft = 5;
    image.scale = 2.0f;
    // A real size change makes the alpha of each pixel 255, while margins and scale stay as set.
    // The colour samples are not checked, so callers should not rely on them.
    EXPECT_TRUE(image.resize(5, 3));
    EXPECT_EQ(image.channels, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(image, x, y, 3), 255.0f);
    EXPECT_EQ(image.marginLeft, 5);
    EXPECT_EQ(image.scale, 2.0f);

    // The colour count has to follow the channel count down, otherwise loops over colours would
    // run past a one-sample pixel.
    EXPECT_TRUE(image.resize(5, 3, 1));
    EXPECT_EQ(image.colorChannels, 1);

    FloatImage noChannels;
    // The field is public and can be zero; resize then falls back to three channels.
    noChannels.channels = 0;
    EXPECT_TRUE(noChannels.resize(2, 2));
    EXPECT_EQ(noChannels.channels, 3);
}

TEST(FloatImageTest, UnallocatableResizeLeavesAnEmptyImage)
{
    FloatImage image(2, 2, 3);
    // The sample count just fits in 64 bits, but at four bytes a sample the byte count does not. A
    // wrapped product must not pass as a small allocation.
    EXPECT_FALSE(image.resize(INT_MAX, INT_MAX, 4));
    EXPECT_EQ(image.buffer, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.sampleCount(), 0u);
    // After the failure these calls meet a null buffer with zero width and height, and have to
    // return without touching memory.
    image.clear();
    image.clearOpaque();
    image.clamp(0, 255);
    FloatImage copy(image);
    EXPECT_EQ(copy.buffer, nullptr);
}

TEST(FloatImageTest, AssignTakesTheSourceShape)
{
    for (const int channels : {1, 3, 4}) {
        const FloatImage source = numbered(3, 2, channels);
        // The target starts with another size, so each pass has to replace its shape and cannot
        // pass by accident.
        FloatImage target(7, 7, 4);
        EXPECT_TRUE(target.assign(source));
        ASSERT_EQ(target.width, 3);
        ASSERT_EQ(target.channels, channels);
        EXPECT_EQ(target.colorChannels, std::min(channels, 3));
        for (std::size_t i = 0; i < source.sampleCount(); ++i)
            EXPECT_EQ(target.buffer[i], source.buffer[i]) << channels;
    }

    // Same size and channel count: the buffer is reused.
    FloatImage rgba(3, 2, 4);
    // The address is remembered to show that no new block was allocated. The last check reads
    // channel 3 of pixel (2, 1): 10 + 2 + 300 = 312.
    const float* before = rgba.buffer;
    rgba.assign(numbered(3, 2, 4));
    EXPECT_EQ(rgba.buffer, before);
    EXPECT_EQ(at(rgba, 2, 1, 3), 312.0f);

    // A source without a channel count copies as a 3-channel image.
    FloatImage zero(2, 2, 3);
    zero.channels = 0;
    FloatImage fromZero;
    fromZero.assign(zero);
    EXPECT_EQ(fromZero.channels, 3);
    EXPECT_EQ(fromZero.colorChannels, 3);
    EXPECT_NE(fromZero.buffer, nullptr);
    // Puts back the count the buffer was allocated with before the image is destroyed.
    zero.channels = 3;
}

TEST(FloatImageTest, BytesBecomeFloatsExactly)
{
    // Sixteen samples in steps of 16 end at 240, so the values fit a byte without wrapping.
    ByteImage bytes(2, 2, 4);
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        bytes.buffer[i] = static_cast<uint8_t>(i * 16);
    bytes.scale = 4.0f;
    // The target starts with three channels and must take over the four of the source.
    FloatImage image(2, 2, 3);
    EXPECT_TRUE(image.assignFromBytes(bytes));
    EXPECT_EQ(image.channels, 4);
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        EXPECT_EQ(image.buffer[i], static_cast<float>(i * 16));
    EXPECT_EQ(image.scale, 4.0f);
}

TEST(FloatImageTest, AssignCarriesMarginsAndScaleButNotLabelOrMetadata)
{
    FloatImage source = numbered(2, 2, 3);
    source.marginLeft = 1;
    source.marginRight = 2;
    source.marginTop = 3;
    source.marginBottom = 4;
    source.scale = 1.5f;
    source.label = "source";
    // The image takes ownership of the record, so the test does not delete it.
    source.attachMetadata(new FlexImageMetadata);
    const FloatImage copy(source);
    EXPECT_EQ(copy.marginLeft, 1);
    EXPECT_EQ(copy.marginRight, 2);
    EXPECT_EQ(copy.marginTop, 3);
    EXPECT_EQ(copy.marginBottom, 4);
    EXPECT_EQ(copy.scale, 1.5f);
    // Copying the pointer would leave two images owning one record, and both would delete it.
    EXPECT_EQ(copy.metadata, nullptr);
    EXPECT_EQ(copy.label.length(), 0);
}

TEST(FloatImageTest, SwapPixelsExchangesThePicturesButNotLabelOrMetadata)
{
    FloatImage kept = numbered(2, 2, 3);
    kept.label = "kept";
    kept.attachMetadata(new FlexImageMetadata);
    // The raw addresses of the record and of both buffers are kept so that the checks can tell an
    // exchange of pointers from a copy of contents.
    FlexImageMetadata* record = kept.metadata;
    FloatImage handed = numbered(3, 1, 4);
    handed.marginLeft = 1;
    handed.marginBottom = 4;
    handed.scale = 2.0f;
    const float* keptPixels = kept.buffer;
    const float* handedPixels = handed.buffer;

    kept.swapPixels(handed);
    EXPECT_EQ(kept.buffer, handedPixels) << "no copy";
    EXPECT_EQ(std::make_tuple(kept.width, kept.height, kept.channels, kept.colorChannels), std::make_tuple(3, 1, 4, 3));
    // Margins and scale describe the picture, so they travel with the pixels.
    EXPECT_EQ(std::make_tuple(kept.marginLeft, kept.marginBottom, kept.scale), std::make_tuple(1, 4, 2.0f));
    EXPECT_EQ(handed.buffer, keptPixels);
    // The other side receives the default margin 0 and scale 1 that kept had before the swap.
    EXPECT_EQ(std::make_tuple(handed.width, handed.height, handed.channels, handed.marginLeft, handed.scale),
              std::make_tuple(2, 2, 3, 0, 1.0f));
    EXPECT_STREQ(kept.label.c_str(), "kept");
    EXPECT_EQ(kept.metadata, record);
    EXPECT_EQ(handed.metadata, nullptr);
}

TEST(FloatImageTest, MetadataIsOwnedAndReplaced)
{
    FlexImageMetadata record;
    record.bitsPerSample = 16;
    // An attached record is deleted by the image, so it has to live on the heap. The local record
    // cannot be attached itself; its clone can.
    FlexImageMetadata* clone = record.clone();
    EXPECT_EQ(clone->bitsPerSample, 16);

    FloatImage image(1, 1, 3);
    image.attachMetadata(clone);
    image.attachMetadata(new FlexImageMetadata); // the first record is deleted (leak check)
    EXPECT_EQ(image.metadata->bitsPerSample, 0);
}

TEST(FloatImageTest, ClampLimitsEverySampleAndNaNBecomesTheTop)
{
    FloatImage image(5, 1, 1);
    const float in[5] = {kNaN, -3.0f, 0.5f, 255.0f, 300.0f};
    // Ordered comparisons with NaN are false, so the way the limits are tested decides where NaN
    // ends up. Here it must become 255, whereas toIntImage turns it into 0.
    const float out[5] = {255.0f, 0.0f, 0.5f, 255.0f, 255.0f};
    for (int i = 0; i < 5; ++i)
        image.buffer[i] = in[i];
    image.clamp(0.0f, 255.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(image.buffer[i], out[i]) << i;
}

TEST(FloatImageTest, ClearAndClearOpaque)
{
    FloatImage rgba = numbered(3, 3, 4);
    rgba.clearOpaque();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(at(rgba, x, y, 0), 0.0f);
            EXPECT_EQ(at(rgba, x, y, 2), 0.0f);
            EXPECT_EQ(at(rgba, x, y, 3), 255.0f);
        }
    // Unlike clearOpaque, a plain clear zeroes alpha too.
    rgba.clear();
    EXPECT_EQ(at(rgba, 2, 2, 3), 0.0f);

    FloatImage grey = numbered(2, 2, 1);
    grey.clearOpaque(); // fewer than three channels: unchanged
    EXPECT_EQ(at(grey, 1, 1, 0), 11.0f);
}

TEST(FloatImageTest, CopyRegionClipsAndSetsAlpha)
{
    FloatImage source = numbered(4, 3, 3);
    source.scale = 2.0f;
    source.marginTop = 7;
    // The -1 fill marks untouched samples, since the numbered source holds no negative value.
    FloatImage destination(3, 3, 4);
    for (std::size_t i = 0; i < destination.sampleCount(); ++i)
        destination.buffer[i] = -1.0f;
    // Destination pixel (0, 0) reads source pixel (2, 1). The 4 x 3 source has 4 - 2 = 2 columns
    // and 3 - 1 = 2 rows left from there.
    source.copyRegion(destination, 2, 1); // only 2 columns and 2 rows lie inside
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x < 2 && y < 2) {
                EXPECT_EQ(at(destination, x, y, 0), at(source, x + 2, y + 1, 0));
                EXPECT_EQ(at(destination, x, y, 2), at(source, x + 2, y + 1, 2));
                // The source has three channels, so alpha is not copied but set to 255, and only
                // where a pixel was written.
                EXPECT_EQ(at(destination, x, y, 3), 255.0f);
            } else {
                EXPECT_EQ(at(destination, x, y, 0), -1.0f) << x << "," << y;
                EXPECT_EQ(at(destination, x, y, 3), -1.0f) << x << "," << y;
            }
        }
    // Scale and margins come over from the source even though just a part of it was copied.
    EXPECT_EQ(destination.scale, 2.0f);
    EXPECT_EQ(destination.marginTop, 7);

    FloatImage negative(2, 2, 3);
    for (std::size_t i = 0; i < negative.sampleCount(); ++i)
        negative.buffer[i] = -1.0f;
    // Destination column 0 would read source column -1 and is skipped. Column 1 reads source
    // column 0, so pixel (1, 1) receives 10.
    source.copyRegion(negative, -1, 0); // reads nothing outside the source
    EXPECT_EQ(at(negative, 0, 0, 0), -1.0f);
    EXPECT_EQ(at(negative, 1, 1, 0), at(source, 0, 1, 0));
}

TEST(FloatImageTest, PasteRegionRowsClipToTheTarget)
{
    // Each call pastes one row, so the caller runs the loop and the clipping has to work for a
    // single row. Three channels go into four, which leaves the target's alpha untouched.
    FloatImage stored = numbered(3, 2, 3);
    FloatImage target(4, 3, 4);
    for (std::size_t i = 0; i < target.sampleCount(); ++i)
        target.buffer[i] = -1.0f;
    // At (-1, 2): the first column and the second row fall outside.
    for (int row = 0; row < stored.height; ++row)
        pasteRegionRowBody(target, stored, -1, 2, row);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Stored row 0 lands on target row 2 and stored row 1 on row 3, below the last one.
            // Stored columns 1 and 2 land on target columns 0 and 1.
            const bool pasted = y == 2 && x < 2;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(at(target, x, y, k), pasted ? at(stored, x + 1, 0, k) : -1.0f)
                    << x << "," << y << " " << k;
            EXPECT_EQ(at(target, x, y, 3), -1.0f) << "the stored image has no alpha to give";
        }
    pasteRegionRowBody(target, stored, 0, 0, 5); // a row the source does not have
    EXPECT_EQ(at(target, 0, 0, 0), -1.0f);
}

TEST(FloatImageTest, NearestDownscaleReadsTheDesignedPixels)
{
    // The largest value is 11,999,999, below 2^24, so each pixel number has an exact float and a
    // read from a neighbouring pixel is noticed.
    FloatImage source(4000, 3000, 1);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            at(source, x, y, 0) = static_cast<float>(y * 4000 + x); // exact in a float
    source.marginLeft = 40;
    source.marginRight = 60;
    source.marginTop = 100;
    source.marginBottom = 39;
    source.scale = 3.0f;

    // The ratio is 4000 / 200 = 20, and each target pixel reads the source at offset 10 within its
    // 20 x 20 cell. Target (1, 0) reads source (30, 10).
    FloatImage target(200, 150, 1);
    target.sampleNearest(source);
    for (int i = 0; i < 150; ++i)
        for (int j = 0; j < 200; ++j)
            ASSERT_EQ(at(target, j, i, 0), static_cast<float>((20 * i + 10) * 4000 + 10 + 20 * j)) << j << "," << i;
    // Margins are divided by the same ratio and truncated: 40 / 20 = 2, 60 / 20 = 3, 100 / 20 = 5,
    // and 39 / 20 = 1.95 becomes 1.
    EXPECT_EQ(target.marginLeft, 2);
    EXPECT_EQ(target.marginRight, 3);
    EXPECT_EQ(target.marginTop, 5);
    EXPECT_EQ(target.marginBottom, 1);
    EXPECT_EQ(target.scale, 1.0f); // left to the caller
}

TEST(FloatImageTest, NearestDownscaleFromBytesAndOfBytes)
{
    ByteImage source(4, 4, 3);
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        source.buffer[i] = static_cast<uint8_t>(i);
    // rx = 2: the second pixel of each 2 x 2 cell, columns and rows 1 and 3.
    FloatImage floats(2, 2, 3);
    floats.sampleNearestFromBytes(source);
    ByteImage bytes(2, 2, 3);
    bytes.sampleNearest(source);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k) {
                // For target column 1, row 0, this is source pixel (3, 1), number 1 * 4 + 3 = 7,
                // whose first sample is byte 21. Both routes must choose the same pixel.
                const uint8_t expected = source.buffer[((2 * i + 1) * 4 + 2 * j + 1) * 3 + k];
                EXPECT_EQ(at(floats, j, i, k), static_cast<float>(expected));
                EXPECT_EQ(bytes.buffer[(i * 2 + j) * 3 + k], expected);
            }
}

TEST(FloatImageTest, ToIntImageScalesAndSaturates)
{
    struct Case {
        float sample;
        uint8_t eight;
        uint16_t sixteen;
    };
    // Values are limited to 0..255 and truncated, not rounded: 127.9 gives 127. The 16-bit result
    // scales by 257 before truncating, so 127.9 * 257 = 32870.3 gives 32870, and 255 reaches
    // exactly 65535.
    const Case cases[] = {
        {0.0f, 0, 0},          {128.0f, 128, 32896}, {255.0f, 255, 65535},
        {127.9f, 127, 32870},  {300.0f, 255, 65535}, {-1.0f, 0, 0},
        {kNaN, 0, 0},
    };
    for (const Case& c : cases) {
        FloatImage image(1, 1, 3);
        image.buffer[0] = image.buffer[1] = image.buffer[2] = c.sample;
        // Starts as RGBA so that the conversion has to change the layout to match three channels.
        IntImage eight(1, 1, IntImage::RGBA, IntImage::Depth8);
        EXPECT_TRUE(image.toIntImage(eight));
        EXPECT_EQ(eight.layout, IntImage::RGB);
        EXPECT_EQ(eight.data8()[0], c.eight) << c.sample;
        IntImage sixteen(1, 1, IntImage::RGB, IntImage::Depth16);
        image.toIntImage(sixteen);
        EXPECT_EQ(sixteen.data16()[2], c.sixteen) << c.sample;
    }
}

TEST(FloatImageTest, ToIntImagePicksTheLayoutFromTheChannels)
{
    struct Case {
        int channels;
        int layout;
    };
    for (const Case c : {Case{4, IntImage::RGBA}, Case{3, IntImage::RGB}, Case{1, IntImage::Grey}}) {
        FloatImage image = numbered(3, 2, c.channels);
        // The target starts without pixels and must be given its size by the conversion. The depth
        // is the caller's choice and stays as it was.
        IntImage target(0, 0, IntImage::RGB, IntImage::Depth16);
        image.toIntImage(target);
        EXPECT_EQ(target.layout, c.layout);
        EXPECT_EQ(target.depth, IntImage::Depth16);
        EXPECT_EQ(target.width, 3);
        // Pixel (2, 1) holds 12 in its first channel, and the stride follows the layout just
        // chosen.
        EXPECT_EQ(target.data16()[(1 * 3 + 2) * target.channels], 12 * 257);
    }
}

TEST(FloatImageTest, FromIntImageDividesSixteenBitsBy257)
{
    IntImage sixteen(3, 1, IntImage::RGBA, IntImage::Depth16);
    // 65535 / 257 = 255, 32896 / 257 = 128 and 514 / 257 = 2 have no remainder, so these samples
    // can be compared exactly.
    const uint16_t values[12] = {65535, 257, 0, 32896, 514, 1, 2, 65535, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        sixteen.data16()[i] = values[i];
    FloatImage image;
    EXPECT_TRUE(image.fromIntImage(sixteen));
    ASSERT_EQ(image.channels, 4);
    EXPECT_EQ(image.buffer[0], 255.0f);
    EXPECT_EQ(image.buffer[1], 1.0f);
    EXPECT_EQ(image.buffer[2], 0.0f);
    EXPECT_EQ(image.buffer[3], 128.0f);
    EXPECT_EQ(image.buffer[4], 2.0f);
    EXPECT_EQ(image.buffer[7], 255.0f);

    // The same image is reused for grey and then RGB, so its channel count must change each time.
    // Eight-bit samples are taken over unscaled.
    IntImage grey(2, 1, IntImage::Grey, IntImage::Depth8);
    grey.data8()[0] = 7;
    grey.data8()[1] = 255;
    image.fromIntImage(grey);
    ASSERT_EQ(image.channels, 1);
    EXPECT_EQ(image.buffer[0], 7.0f);
    EXPECT_EQ(image.buffer[1], 255.0f);

    IntImage rgb(1, 1, IntImage::RGB, IntImage::Depth8);
    rgb.data8()[0] = 1, rgb.data8()[1] = 2, rgb.data8()[2] = 3;
    image.fromIntImage(rgb);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.buffer[2], 3.0f);
}

// Pixel (x, y) of a 4 x 4 grey image is 10 * y + x.
TEST(SampleAreaTest, AverageAtTheCornerWeighsOnlyPixelsInside)
{
    const FloatImage image = numbered(4, 4, 1);
    float out = -1.0f;
    // x0 = y0 = 1.5, x1 = y1 = 3: weights 0.5, 1 and 0 for columns (rows) 1, 2, 3.
    EXPECT_TRUE(image.sampleArea(3.0f, 3.0f, 3.0f, &out));
    // The weights of the two axes multiply: 2.75 + 6 + 10.5 + 22 = 41.25, divided by the total
    // weight 2.25, gives about 18.33. The byte version below stores 18.
    EXPECT_EQ(out, (0.25f * 11 + 0.5f * 12 + 0.5f * 21 + 22.0f) / 2.25f);

    ByteImage bytes(4, 4, 1);
    for (int i = 0; i < 16; ++i)
        bytes.buffer[i] = static_cast<uint8_t>(image.buffer[i]);
    uint8_t b = 0;
    EXPECT_TRUE(bytes.sampleArea(3.0f, 3.0f, 3.0f, &b));
    EXPECT_EQ(b, 18);

    // The last pixel alone has no weight: nothing is written.
    out = -1.0f;
    EXPECT_FALSE(image.sampleArea(5.0f, 5.0f, 1.5f, &out));
    EXPECT_EQ(out, -1.0f);
}

TEST(SampleAreaTest, UniformAreasAndTransparentPixelsReturnTheReference)
{
    FloatImage uniform(6, 6, 3);
    // Values such as 0.1 have no exact float, so a weighted mean could differ in the last bit.
    // Exact equality holds because a uniform area returns the reference pixel.
    for (std::size_t i = 0; i < uniform.sampleCount(); ++i)
        uniform.buffer[i] = 0.1f * static_cast<float>(i % 3 + 1);
    float out[3];
    EXPECT_TRUE(uniform.sampleArea(2.7f, 3.1f, 2.5f, out));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out[k], uniform.buffer[k]);

    // Every covered pixel transparent: the reference pixel itself.
    FloatImage clear(4, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            at(clear, x, y, 0) = static_cast<float>(x * 40);
            at(clear, x, y, 1) = static_cast<float>(y * 40);
            at(clear, x, y, 2) = 9.0f;
            at(clear, x, y, 3) = 0.0f;
        }
    float rgba[4];
    EXPECT_TRUE(clear.sampleArea(2.0f, 2.0f, 2.0f, rgba));
    // Red and green of 40 identify pixel (1, 1), where the area starts. With zero alpha everywhere
    // there is no visible colour to average.
    EXPECT_EQ(rgba[0], 40.0f);
    EXPECT_EQ(rgba[1], 40.0f);
    EXPECT_EQ(rgba[2], 9.0f);
    EXPECT_EQ(rgba[3], 0.0f);
}

// Three-sample pixels take their own loop; an opaque four-sample copy of the same
// picture takes the general one, which must give the same bits.
TEST(SampleAreaTest, ThreeSamplePixelsGiveTheBitsOfTheGeneralLoop)
{
    constexpr int kW = 53, kH = 41;
    FloatImage rgb(kW, kH, 3), rgba(kW, kH, 4);
    ByteImage bytes(kW, kH, 3), bytesAlpha(kW, kH, 4);
    // A fixed start value makes the pseudo-random picture the same on each run. Unsigned
    // arithmetic wraps by definition, and the top byte is used because the low bits of such a
    // generator repeat quickly.
    std::uint32_t state = 12345u;
    for (int i = 0; i < kW * kH; ++i) {
        for (int k = 0; k < 3; ++k) {
            state = state * 1664525u + 1013904223u;
            // Flat patches keep some spans uniform, so their reference is returned.
            const std::uint8_t v = (i / kW) % 7 == 0 ? 90 : static_cast<std::uint8_t>(state >> 24);
            // The quarter steps give the float channels different fractions, which are exact in
            // binary.
            rgb.buffer[i * 3 + k] = static_cast<float>(v) + 0.25f * static_cast<float>(k);
            rgba.buffer[i * 4 + k] = rgb.buffer[i * 3 + k];
            bytes.buffer[i * 3 + k] = v;
            bytesAlpha.buffer[i * 4 + k] = v;
        }
        // Full alpha keeps the general loop from leaving out any pixel, so both pictures describe
        // the same colours.
        rgba.buffer[i * 4 + 3] = 255.0f;
        bytesAlpha.buffer[i * 4 + 3] = 255;
    }
    int covered = 0;
    // Positions run from outside one border to beyond the opposite one, with spans from about one
    // pixel to nearly the whole picture, so clipped and uncovered areas are compared as well.
    for (const float c : {1.044f, 1.7f, 2.89f, 7.3f, 40.0f})
        for (float y = -3.0f; y < kH + 3; y += 2.3f)
            for (float x = -3.0f; x < kW + 3; x += 1.9f) {
                SCOPED_TRACE(testing::Message() << "c " << c << " at " << x << ", " << y);
                float three[3] = {-1, -1, -1}, four[4] = {-1, -1, -1, -1};
                const bool made = rgb.sampleArea(x, y, c, three);
                ASSERT_EQ(made, rgba.sampleArea(x, y, c, four));
                std::uint8_t b3[3] = {}, b4[4] = {};
                ASSERT_EQ(made, bytes.sampleArea(x, y, c, b3));
                ASSERT_EQ(made, bytesAlpha.sampleArea(x, y, c, b4));
                if (!made)
                    continue;
                ++covered;
                for (int k = 0; k < 3; ++k) {
                    // Comparing bits is stricter than comparing floats, since == treats 0.0 and
                    // -0.0 as equal.
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(three[k]), std::bit_cast<std::uint32_t>(four[k]));
                    ASSERT_EQ(b3[k], b4[k]);
                }
            }
    // Without this count the test would also pass if sampleArea returned false everywhere.
    EXPECT_GT(covered, 1000);
}

TEST(SampleAreaTest, TransparentPixelsAddWeightButNoColour)
{
    FloatImage image(4, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 3; ++k)
                at(image, x, y, k) = 100.0f;
            at(image, x, y, 3) = 255.0f;
        }
    at(image, 1, 2, 0) = 160.0f;
    at(image, 2, 2, 0) = 200.0f;
    at(image, 2, 2, 3) = 0.0f;
    // x0 = y0 = 1, x1 = y1 = 3: pixels (1..2, 1..2) weigh 1 each, the last column and
    // row 0. The transparent pixel counts in the weight but not in the sums.
    float out[4];
    EXPECT_TRUE(image.sampleArea(2.0f, 2.0f, 2.0f, out));
    // The visible reds are 100, 100 and 160, their sum 360 is divided by four pixels, and the
    // result is 90.
    EXPECT_EQ(out[0], 360.0f / 4.0f);
    // A plain mean would give 300 / 4 = 75; the uniform rule comes first and returns 100.
    EXPECT_EQ(out[1], 100.0f); // every visible pixel equals the reference
    EXPECT_EQ(out[3], 765.0f / 4.0f);
}

TEST(SampleAreaTest, NearestAndBilinear)
{
    const FloatImage image = numbered(4, 4, 1);
    float out;
    // At size 1 the nearest pixel is read: 2.9 truncates to column 2, and a row of -5 is limited
    // to row 0.
    EXPECT_TRUE(image.sampleArea(2.9f, -5.0f, 1.0f, &out));
    EXPECT_EQ(out, 2.0f);
    EXPECT_TRUE(image.sampleArea(9.0f, 9.0f, 1.0f, &out));
    EXPECT_EQ(out, 33.0f);

    // Below size 1 the four neighbours are blended. The picture rises evenly, so the result is 10
    // * 2.5 + 1.25 = 26.25, with no half-pixel shift.
    EXPECT_TRUE(image.sampleArea(1.25f, 2.5f, 0.5f, &out));
    EXPECT_EQ(out, 26.25f);
    // At the last column the pair is columns 2 and 3 with fx = 1.
    EXPECT_TRUE(image.sampleArea(3.0f, 0.0f, 0.5f, &out));
    EXPECT_EQ(out, 3.0f);

    // One column only: the column repeats instead of reading past the row.
    const FloatImage column = numbered(1, 3, 1);
    EXPECT_TRUE(column.sampleArea(0.5f, 0.5f, 0.5f, &out));
    EXPECT_EQ(out, 5.0f);

    const FloatImage none;
    EXPECT_FALSE(none.sampleArea(0, 0, 0.5f, &out));
}

} // namespace
