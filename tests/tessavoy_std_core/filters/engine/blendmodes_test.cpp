/*
 * Checks the pixel blends and the picture operations built around them against results worked out
 * by hand. The blend tests send single pixels through the 8-bit, 16-bit and float functions, where
 * colours and opacity run from 0 to 1 while samples run to the maximum of their type, and integer
 * results are cut off rather than rounded. The remaining tests cover blending two pictures by a
 * mask, adding one picture onto another at an offset, and painting rounded frame corners. These
 * fill small pictures with a constant, so a changed sample shows exactly where the operation
 * reached.
 */
#include "filters/engine/blendmodes.h"

#include "filters/engine/renderregion.h"
#include "testfilters.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using Byte4 = std::array<uint8_t, 4>;

// The pixel comes in by value and the blend changes that copy in place, so a caller can reuse one
// pixel for several modes.
Byte4 blendByte(Byte4 pixel, BlendColor color, int mode)
{
    blendPixelByte(pixel.data(), color, mode);
    return pixel;
}

TEST(BlendModesTest, ByteOperatorsGiveTheWorkedResults)
{
    struct Case {
        const char* what;
        int mode;
        BlendColor color;
        Byte4 pixel;
        Byte4 expected;
    };
    // With white at half opacity, 100 becomes 0.5 * 255 + 0.5 * 100 = 177.5, stored as 177.
    // Overlay doubles the product below mid level, 2 * 50 * 0.75 = 75, and screens above it, 255 -
    // 2 * 55 * 0.25 = 227.5. Over alpha 128 (0.502) the plain colour 63.75 and the overlaid 50 mix
    // to 56.85; with the pixel's share that is (0.5 * 56.85 + 0.5 * 0.502 * 100) / 0.751 = 71.3,
    // and the new alpha is 0.751 * 255 = 191.5.
    const Case cases[] = {
        {"standard at full opacity replaces", kBlendStandard, {0.2, 0.4, 1.0, 1.0}, {10, 20, 30, 40}, {51, 102, 255, 255}},
        {"standard at half averages", kBlendStandard, {1.0, 0.0, 0.0, 0.5}, {100, 100, 100, 255}, {177, 50, 50, 255}},
        {"screen with white gives white", kBlendScreen, {1.0, 1.0, 1.0, 1.0}, {10, 120, 250, 255}, {255, 255, 255, 255}},
        {"multiply with black gives black", kBlendMultiply, {0.0, 0.0, 0.0, 1.0}, {10, 120, 250, 255}, {0, 0, 0, 255}},
        // Overlay switches on the pixel, hard light on the colour: a dark pixel under a
        // light colour tells them apart.
        {"overlay lifts a light pixel", kBlendOverlay, {0.75, 0.75, 0.75, 1.0}, {200, 200, 200, 255}, {227, 227, 227, 255}},
        {"overlay keeps a dark pixel dark", kBlendOverlay, {0.75, 0.75, 0.75, 1.0}, {50, 50, 50, 255}, {75, 75, 75, 255}},
        {"hard light lifts a dark pixel", kBlendHardLight, {0.75, 0.75, 0.75, 1.0}, {50, 50, 50, 255}, {152, 152, 152, 255}},
        {"overlay at half opacity over half alpha", kBlendOverlay, {0.25, 0.25, 0.25, 0.5}, {100, 100, 100, 128}, {71, 71, 71, 191}},
        {"add clamps each channel", kBlendAdd, {0.5, 0.5, 0.0, 1.0}, {200, 100, 40, 255}, {255, 227, 40, 255}},
        {"erase keeps the rest of the alpha", kBlendErase, {0.3, 0.3, 0.3, 0.25}, {1, 2, 3, 255}, {1, 2, 3, 191}},
        {"opacity mask of white falls just short", kBlendOpacityMask, {1.0, 1.0, 1.0, 1.0}, {1, 2, 3, 255}, {1, 2, 3, 254}},
        {"opacity mask at opacity 0 clears alpha", kBlendOpacityMask, {1.0, 1.0, 1.0, 0.0}, {1, 2, 3, 255}, {1, 2, 3, 0}},
        {"darken picks the darker", kBlendDarken, {0.5, 0.5, 0.5, 1.0}, {255, 0, 128, 255}, {127, 0, 127, 255}},
        {"lighten picks the lighter", kBlendLighten, {0.5, 0.5, 0.5, 1.0}, {255, 0, 100, 255}, {255, 127, 127, 255}},
        {"darken at opacity 0 over nothing keeps the pixel", kBlendDarken, {1.0, 1.0, 1.0, 0.0}, {9, 8, 7, 0}, {9, 8, 7, 0}},
        {"lighten at opacity 0 over nothing keeps the pixel", kBlendLighten, {1.0, 1.0, 1.0, 0.0}, {9, 8, 7, 0}, {9, 8, 7, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blendByte(c.pixel, c.color, c.mode), c.expected) << c.what;
}

TEST(BlendModesTest, OpacityZeroLeavesThePixelInEveryModeButTheMask)
{
    const Byte4 pixel = {30, 60, 90, 200};
    // Relies on the modes from kBlendStandard to kBlendErase having consecutive values. The
    // opacity mask is checked apart because its opacity scales the alpha: at 0 it clears the
    // pixel's alpha instead of keeping it.
    for (int mode = kBlendStandard; mode <= kBlendErase; ++mode)
        EXPECT_EQ(blendByte(pixel, {0.9, 0.1, 0.5, 0.0}, mode), pixel) << mode;
    EXPECT_EQ(blendByte(pixel, {0.9, 0.1, 0.5, 0.0}, kBlendOpacityMask)[3], 0);
}

// The integer blends by sample type.
void blendSamples(uint8_t* pixel, const BlendColor& color, int mode)
{
    blendPixelByte(pixel, color, mode);
}
// The overloads let checkExactRules pick the 8-bit or 16-bit blend from its sample type alone.
void blendSamples(uint16_t* pixel, const BlendColor& color, int mode)
{
    blendPixel16(pixel, color, mode);
}

// Every 8-bit (value, alpha) pair and a spread of 16-bit ones: white screened at full
// opacity is white, and opacity 0 keeps the pixel in every mode but the opacity mask.
template <typename Sample>
void checkExactRules(Sample maximum, int step)
{
    const BlendColor white = {1.0, 1.0, 1.0, 1.0};
    const BlendColor clear = {0.3, 0.6, 0.9, 0.0};
    const Sample full[4] = {maximum, maximum, maximum, maximum};
    // Failures are counted and checked once at the end, since an expectation per pixel could print
    // a message for each of many thousands of pixels.
    int wrongScreen = 0;
    int wrongClear = 0;
    for (int a = 0; a <= maximum; a += step) {
        for (int v = 0; v <= maximum; v += step) {
            // The three colour samples take different values from v, so one pass covers rising,
            // falling and scattered levels. The products are computed as int, so maximum + 1 is
            // 65536 for 16-bit samples and does not wrap to 0.
            const Sample pixel[4] = {Sample(v), Sample(maximum - v), Sample((v * 7) % (maximum + 1)), Sample(a)};
            Sample screened[4];
            std::copy(pixel, pixel + 4, screened);
            blendSamples(screened, white, kBlendScreen);
            wrongScreen += !std::equal(screened, screened + 4, full);
            for (int mode = kBlendStandard; mode <= kBlendErase; ++mode) {
                Sample kept[4];
                std::copy(pixel, pixel + 4, kept);
                blendSamples(kept, clear, mode);
                wrongClear += !std::equal(kept, kept + 4, pixel);
            }
        }
    }
    EXPECT_EQ(wrongScreen, 0);
    EXPECT_EQ(wrongClear, 0);
}

TEST(BlendModesTest, WhiteScreensToWhiteAndOpacityZeroKeepsEveryPixel)
{
    checkExactRules<uint8_t>(255, 1);
    // A step of 97 gives 676 values from 0 to 65475 for v and for alpha, about 457,000 pairs,
    // where a step of 1 would give more than four thousand million.
    checkExactRules<uint16_t>(65535, 97);
    // The two pixels that showed the faults.
    EXPECT_EQ(blendByte({5, 5, 5, 255}, {1, 1, 1, 1}, kBlendScreen), (Byte4{255, 255, 255, 255}));
    EXPECT_EQ(blendByte({21, 100, 30, 200}, {0.3, 0.6, 0.9, 0}, kBlendDarken), (Byte4{21, 100, 30, 200}));
    EXPECT_EQ(blendByte({21, 100, 30, 200}, {0.3, 0.6, 0.9, 0}, kBlendLighten), (Byte4{21, 100, 30, 200}));
}

TEST(BlendModesTest, UnknownModesBehaveAsStandard)
{
    const BlendColor color = {0.8, 0.3, 0.1, 0.6};
    const Byte4 pixel = {30, 60, 90, 200};
    const Byte4 standard = blendByte(pixel, color, kBlendStandard);
    // Without this, the checks below would also pass if both standard and unknown modes simply
    // left the pixel alone.
    ASSERT_NE(standard, pixel);
    EXPECT_EQ(blendByte(pixel, color, 11), standard);
    EXPECT_EQ(blendByte(pixel, color, -1), standard);
}

TEST(BlendModesTest, OpacityMaskTruncatesPerPixelType)
{
    const BlendColor white = {1.0, 1.0, 1.0, 1.0};
    // The masked alpha ends less than one 16-bit level under full. Truncation turns that into
    // 65534 here and 254 in 8 bits, while the float result is so near that it compares equal to
    // 255.
    uint16_t deep[4] = {0, 0, 0, 65535};
    blendPixel16(deep, white, kBlendOpacityMask);
    EXPECT_EQ(deep[3], 65534);
    float flat[4] = {0, 0, 0, 255.0f};
    blendPixelFloat(flat, white, kBlendOpacityMask);
    EXPECT_EQ(flat[3], 255.0f);
}

TEST(BlendModesTest, SoftLightMixesMultiplyAndScreenByTheOldSample)
{
    // Over an opaque pixel with white at full opacity: multiply keeps the pixel, screen
    // gives white, so each sample becomes (1 - v/255) v + (v/255) 255.
    float pixel[4] = {51.0f, 0.0f, 255.0f, 255.0f};
    blendPixelFloat(pixel, {1.0, 1.0, 1.0, 1.0}, kBlendSoftLight);
    // For 51 the weight is 51 / 255 = 0.2, so the sample becomes 0.8 * 51 + 0.2 * 255 = 91.8. The
    // ends stay put: 0 has no screen share, and 255 is white both ways.
    EXPECT_FLOAT_EQ(pixel[0], static_cast<float>(0.8 * 51.0 + 0.2 * 255.0));
    EXPECT_EQ(pixel[1], 0.0f);
    EXPECT_EQ(pixel[2], 255.0f);
    EXPECT_EQ(pixel[3], 255.0f);
}

TEST(BlendModesTest, PaintColorOverIntegerPixels)
{
    uint16_t deep[4] = {1000, 2000, 3000, 65535};
    paintColorOverRgba16(deep, {1.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(deep[0], 65535);
    EXPECT_EQ(deep[1], 0);
    EXPECT_EQ(deep[3], 65535);
    uint8_t byte[4] = {100, 100, 100, 255};
    paintColorOverRgba8(byte, {0.0, 0.0, 0.0, 0.5});
    EXPECT_EQ(byte[0], 50);
    EXPECT_EQ(byte[3], 255);
}

TEST(MaskBlendTest, MixesEverySampleByTheWeight)
{
    ColumnSelector mask; // weight x / 4
    ByteImage before(3, 1, 4);
    ByteImage after(3, 1, 4);
    for (int i = 0; i < 12; ++i) {
        before.buffer[i] = 100;
        after.buffer[i] = 200;
    }
    ASSERT_TRUE(maskBlendByte(mask, before, after, nullptr));
    // The result replaces the after picture: weight 0 restores the before sample and a higher
    // weight keeps more of the change. Column 1 gives 100 + 0.25 * 100 = 125; in the float picture
    // below, the same column gives 10 + 0.25 * 20 = 15.
    const uint8_t expected[12] = {100, 100, 100, 100, 125, 125, 125, 125, 150, 150, 150, 150};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(after.buffer[i], expected[i]) << i;

    FloatImage fBefore(2, 1, 3);
    FloatImage fAfter(2, 1, 3);
    fillFloat(fBefore, 10.0f);
    fillFloat(fAfter, 30.0f);
    ASSERT_TRUE(maskBlendFloat(mask, fBefore, fAfter, nullptr));
    EXPECT_EQ(fAfter.buffer[0], 10.0f);
    EXPECT_EQ(fAfter.buffer[3], 15.0f);
}

TEST(MaskBlendTest, DifferentShapesChangeNothing)
{
    ConstantSelector mask(0.5f);
    FloatImage before(2, 2, 4);
    fillFloat(before, 10.0f);
    struct Case {
        int width, height, channels;
    };
    // Each case differs from the 2 x 2 x 4 before picture in just one of width, height or
    // channels, so each of the three comparisons is needed for a pass. A refusal returns false and
    // must come before any sample is written.
    for (const Case c : {Case{3, 2, 4}, Case{2, 3, 4}, Case{2, 2, 3}}) {
        FloatImage after(c.width, c.height, c.channels);
        fillFloat(after, 50.0f);
        EXPECT_FALSE(maskBlendFloat(mask, before, after, nullptr));
        for (std::size_t i = 0; i < after.sampleCount(); ++i)
            ASSERT_EQ(after.buffer[i], 50.0f);
    }
}

TEST(AddImageAtTest, AddsInsideTheDestinationOnly)
{
    ByteImage source(2, 2, 3);
    for (int i = 0; i < 12; ++i)
        source.buffer[i] = 200;
    ByteImage bytes(3, 3, 3);
    FloatImage floats(3, 3, 4);
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        bytes.buffer[i] = 100;
    fillFloat(floats, 100.0f);

    addImageAt(bytes, source, -1, 2); // only source pixel (1, 0) lands, at (0, 2)
    addImageAt(floats, source, 2, -1); // only source pixel (0, 1) lands, at (2, 0)
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* b = bytes.row(y) + x * 3;
            const float* f = floats.row(y) + x * 4;
            const bool byteHit = x == 0 && y == 2;
            const bool floatHit = x == 2 && y == 0;
            // 100 + 200 saturates at 255 in bytes, while the float picture keeps 300, beyond the
            // usual white level.
            EXPECT_EQ(b[0], byteHit ? 255 : 100) << x << "," << y;
            EXPECT_EQ(f[0], floatHit ? 300.0f : 100.0f) << x << "," << y;
            EXPECT_EQ(f[3], 100.0f) << "alpha has no source sample";
        }
}

TEST(RoundInnerCornersTest, PaintsOutsideTheQuarterCircleWithASoftEdge)
{
    const float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    ByteImage image(20, 20, 3);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = 100;
    // Margins of 2 leave a frame from 2 to 17 each way. Pixel (3, 2) lies 6.4 from the centre (7,
    // 7), past the radius of 6, and takes the full colour; (3, 3) at 5.66 is on the soft edge and
    // gets a mix; (4, 4) at 4.24 keeps its 100. Pixel (1, 1) is in the margin and (10, 2) is
    // between the corner squares, so both stay untouched.
    roundInnerCorners(image, 2, 2, 2, 2, 6, colour, nullptr);
    struct Case {
        int x, y;
        uint8_t expected;
    };
    // The top-left corner's centre is (7, 7); the bottom-right one's (12, 12).
    for (const Case c : {Case{2, 2, 255}, Case{3, 2, 255}, Case{3, 3, 188}, Case{4, 4, 100}, Case{7, 7, 100},
                         Case{17, 17, 255}, Case{16, 16, 188}, Case{1, 1, 100}, Case{10, 2, 100}}) {
        EXPECT_EQ(image.row(c.y)[c.x * 3], c.expected) << c.x << "," << c.y;
    }
}

TEST(RoundInnerCornersTest, RegionMovesTheMarginsAndRadiusZeroDoesNothing)
{
    const float colour[4] = {0.0f, 0.0f, 0.0f, 255.0f};
    FloatImage part(10, 10, 3);
    fillFloat(part, 100.0f);
    roundInnerCorners(part, 2, 2, 2, 2, 0, colour, nullptr);
    for (std::size_t i = 0; i < part.sampleCount(); ++i)
        ASSERT_EQ(part.buffer[i], 100.0f);

    // The top right quarter of a 20 x 20 picture: its frame corner lies at the part's (7, 2).
    RenderRegion region;
    region.fullWidth = 20;
    region.fullHeight = 20;
    region.offsetX = 10;
    // The part covers columns 10 to 19 and rows 0 to 9 of the full picture, so the frame's last
    // column, 17, is column 7 here. Part column 1 is full column 11, just left of the corner
    // square that starts at 12. The part still holds 100 throughout because the radius 0 call
    // above changed nothing.
    roundInnerCorners(part, 2, 2, 2, 2, 6, colour, &region);
    EXPECT_EQ(part.row(2)[7 * 3], 0.0f);
    EXPECT_EQ(part.row(2)[1 * 3], 100.0f) << "left of the corner square";
}

} // namespace
