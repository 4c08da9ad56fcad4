/*
 * Tests the saturation filter, which moves each colour away from or towards a grey of the same
 * pixel. Two versions differ in how that grey is found, so most cases run for both. Amount 1 is
 * neutral, 0 gives the grey itself, and towards 2 the push grows steeply until a cap stops it.
 * Other cases cover the pull of a mask weight towards neutral, and the row functions called
 * directly, which must give the same picture as rendering the filter.
 */
#include "filters/tone/imagemodsaturation.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tonetest;

TEST(ImageModSaturation, PureRedAtAmountZeroTakesTheGreyOfItsVersion)
{
    // Version 2: the root of the weighted squares; version 1: the Rec.601 luminance.
    const float rootGrey = static_cast<float>(std::sqrt(0.299 * 65025.0));
    const float luminance = static_cast<float>(0.299 * 255.0);
    EXPECT_NEAR(rootGrey, 139.44f, 0.01f);
    EXPECT_NEAR(luminance, 76.245f, 0.001f);
    // Pairs a version with the grey it should give, so one loop body can check both.
    struct Case
    {
        int version;
        float grey;
    };
    for (const Case& c : {Case{2, rootGrey}, Case{1, luminance}}) {
        ImageModSaturation saturation(0.0f, c.version);
        const FloatImage red = rendered(saturation, pixel<FloatImage>({255, 0, 0, 40}));
        // At Amount 0 nothing is left of the colour, so red, green and blue must all equal the
        // grey.
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(red.buffer[k], c.grey) << c.version;
        EXPECT_EQ(red.buffer[3], 40.0f);
        // A byte result drops the fraction, giving 139 for version 2 and 76 for version 1.
        const ByteImage bytes = rendered(saturation, pixel<ByteImage>({255, 0, 0}));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bytes.buffer[k], static_cast<uint8_t>(c.grey)) << c.version;
    }
}

TEST(ImageModSaturation, AmountTwoIsCappedNearOneHundredThousand)
{
    // Blue a hair above grey: 0.886 of the difference is pushed out by about 99864.4.
    const float d = 1.0f / 1024.0f;
    // The difference is a power of two, so 100 + d is held exactly in a float. Any rounding there
    // would be multiplied by almost 100000 and swamp the result.
    ImageModSaturation saturation(2.0f, 1);
    const FloatImage p = rendered(saturation, pixel<FloatImage>({100, 100, 100 + d}));
    // Above 1 the strength is 1 / (2 - Amount), which would divide by zero at 2. The cap keeps
    // Amount just below that, leaving a divisor of about 0.0000100136.
    const double f = 1.0 / (2.0 - 1.9999899864196777);
    EXPECT_NEAR(f, 99864.4, 0.1);
    // d * f is about 97.52. Blue's own weight of 0.114 raises the grey by 0.114 * d, so blue lies
    // 0.886 * d above it and ends near 186.4, while red lies 0.114 * d below and ends near 88.9.
    EXPECT_NEAR(p.buffer[2], 100 + 0.886 * d * f, 1.0);
    EXPECT_NEAR(p.buffer[0], 100 - 0.114 * d * f, 1.0);

    // Far from grey every channel is driven to an end; beyond 2 (a document) the cap holds.
    ImageModSaturation beyond(7.0f, 2);
    for (ImageModSaturation* s : {&saturation, &beyond}) {
        // For version 1 the grey of this pixel is 59.8 + 58.7 + 5.7 = 124.2. Red lies above it and
        // goes to 255; green and blue lie below and go to 0.
        const ByteImage b = rendered(*s, pixel<ByteImage>({200, 100, 50}));
        EXPECT_EQ(b.buffer[0], 255);
        EXPECT_EQ(b.buffer[1], 0);
        EXPECT_EQ(b.buffer[2], 0);
    }
    const FloatImage colours = picture<FloatImage>(3);
    // The cap is given as a plain Amount here, so the comparison shows that 7 is treated exactly
    // like it.
    ImageModSaturation capped(1.9999899864196777f, 2);
    EXPECT_TRUE(identical(rendered(beyond, colours), rendered(capped, colours)));
}

TEST(ImageModSaturation, GreyAndOneChannelPicturesKeepTheirValues)
{
    for (int version : {1, 2}) {
        // The values cover full grey, a weaker colour, a stronger colour and the capped end.
        for (float amount : {0.0f, 0.4f, 1.6f, 2.0f}) {
            ImageModSaturation saturation(amount, version);
            const FloatImage grey = rendered(saturation, pixel<FloatImage>({77, 77, 77, 9}));
            // Version 1 must return a grey exactly. Version 2 squares the samples and takes a
            // root, which may round, so it gets a small tolerance.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(grey.buffer[k], 77.0f, version == 1 ? 0.0f : 1e-3f) << version << " " << amount;
            // One channel holds no colour to strengthen or weaken, so the picture must come back
            // bit for bit, whatever the Amount.
            const FloatImage single = picture<FloatImage>(1);
            EXPECT_TRUE(identical(rendered(saturation, single), single)) << version << " " << amount;
            const ByteImage singleBytes = picture<ByteImage>(1);
            EXPECT_TRUE(identical(rendered(saturation, singleBytes), singleBytes)) << version << " " << amount;
        }
    }
}

TEST(ImageModSaturation, MaskScalesTheStrengthAndAlphaStays)
{
    for (int version : {1, 2}) {
        ImageModSaturation saturation(0.3f, version);
        expectMaskEnds(saturation, picture<FloatImage>(4));
        expectMaskEnds(saturation, picture<ByteImage>(3));
        expectWeightsPerPixel(saturation, picture<FloatImage>(4));
        expectWeightsPerPixel(saturation, picture<ByteImage>(4));

        // Amount 0 behind weight 0.5 is Amount 0.5.
        FlatMask half(0.5f);
        const FilterRenderContext ctx = masked(&half);
        // The weight draws Amount towards the neutral 1, not towards 0: 1 + (0 - 1) * 0.5 = 0.5.
        // Multiplying Amount by the weight would give 0 here and turn the picture grey.
        ImageModSaturation grey(0.0f, version), direct(0.5f, version);
        const FloatImage source = picture<FloatImage>(4);
        EXPECT_TRUE(identical(rendered(grey, source, &ctx), rendered(direct, source)));

        ImageModSaturation strong(1.7f, version);
        const ByteImage bytes = picture<ByteImage>(4);
        const ByteImage out = rendered(strong, bytes, &ctx);
        // Starts at the first alpha sample and steps from pixel to pixel. The mask and the strong
        // Amount are both at work, and alpha must still not move.
        for (std::size_t i = 3; i < bytes.sampleCount(); i += 4)
            EXPECT_EQ(out.buffer[i], bytes.buffer[i]);
    }
}

TEST(ImageModSaturation, RowKernelsRunOnBareImages)
{
    ImageModSaturation saturation(1.6f, 2);
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    const FloatImage source = picture<FloatImage>(4);
    const FloatImage whole = rendered(saturation, source, &ctx);
    // The row function writes into the image it is given, so the rows are processed in a copy and
    // the source stays usable.
    FloatImage rows = source;
    // One call handles one row, so y has to run over the full height. Version and Amount are
    // passed by hand and must repeat those of the filter above; 1.6 is below the cap, so the
    // capping plays no part in the comparison.
    for (int y = 0; y < rows.height; ++y)
        ImageModSaturation::processFloatRow(rows, 2, &grid, nullptr, 1.6f, rows.width, rows.channels, y);
    EXPECT_TRUE(identical(rows, whole));

    const ByteImage bytes = picture<ByteImage>(3);
    const ByteImage wholeBytes = rendered(saturation, bytes);
    ByteImage byteRows = bytes;
    // A null selector means no mask, which is why the result is compared with a rendering that had
    // no context.
    for (int y = 0; y < byteRows.height; ++y)
        ImageModSaturation::processByteRow(byteRows, 2, static_cast<const ImageModSelector*>(nullptr), nullptr, 1.6f,
                                           byteRows.width, byteRows.channels, y);
    EXPECT_TRUE(identical(byteRows, wholeBytes));
}
