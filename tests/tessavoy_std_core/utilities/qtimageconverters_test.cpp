/*
 * Checks pixel by pixel how FloatImage and IntImage are copied into a QImage and how a QImage is
 * read into an IntImage. Tests that look for stray writes first fill the target with a marker
 * colour, so a pixel left alone can be told from a written one. Float copies clip to the target
 * they are given, whereas integer copies replace a target whose size or format does not fit. The
 * colour conversion test runs on a fixture that creates its lcms2 transforms beforehand and
 * deletes them afterwards.
 */
#include "utilities/colortransformset.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/qtimageconverters.h"

#include <QImage>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <limits>

namespace {

// Samples are interleaved and rows follow each other without padding, so in a 3 x 3 image of 3
// channels pixel (2, 1) starts at (1 * 3 + 2) * 3 = 15. The reference lets the tests both fill and
// read the buffer; x, y and k must lie inside the image.
float& at(FloatImage& image, int x, int y, int k)
{
    // The cast comes before the multiplications so that the index is computed in size_t and not in
    // int.
    return image.buffer[(static_cast<std::size_t>(y) * image.width + x) * image.channels + k];
}

// The four channels differ from each other and from 0 and 255, so a swapped, zeroed or saturated
// channel stands out.
const QRgb kUntouched = qRgba(1, 2, 3, 4);

QImage blank(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    // Filling with an integer stores the raw pixel value and not a colour, so what pixel() returns
    // afterwards depends on the format.
    image.fill(kUntouched);
    return image;
}

TEST(CopyFloatImageToQImageTest, WritesOnlyInsideTheTarget)
{
    FloatImage image(3, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            at(image, x, y, 0) = static_cast<float>(10 * x);
            at(image, x, y, 1) = static_cast<float>(10 * y);
            // The fraction shows that samples are cut, not rounded: 5.9 must arrive as 5.
            at(image, x, y, 2) = 5.9f;
        }
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888}) {
        QImage target = blank(4, 4, format);
        // The marker is read back because not every format returns kUntouched: RGB32 reports alpha
        // 255 instead of 4, and RGBA8888 orders its bytes differently.
        const QRgb untouched = target.pixel(0, 0);
        copyFloatImageToQImage(image, &target, -1, 2, nullptr); // the last row and first column fall outside
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Image pixel (ix, iy) lands at (ix - 1, iy + 2), so only image columns 1 and 2
                // and rows 0 and 1 reach the target. Target pixel (1, 3) therefore shows image
                // pixel (2, 1), which is (20, 10, 5).
                const bool written = y >= 2 && x <= 1;
                if (!written) {
                    EXPECT_EQ(target.pixel(x, y), untouched) << x << "," << y;
                    continue;
                }
                EXPECT_EQ(target.pixel(x, y), qRgba(10 * (x + 1), 10 * (y - 2), 5, 255)) << x << "," << y;
            }
    }
}

TEST(CopyFloatImageToQImageTest, ClampsColourAndTakesAlphaFromFourChannels)
{
    FloatImage image(4, 1, 4);
    // One pixel a line, as red, green, blue and alpha. Values out of range go to the nearer end,
    // NaN becomes 0 and 254.99 is cut to 254. The second pixel keeps its colour although its alpha
    // is 0, since ARGB32 is not premultiplied.
    const float pixels[4][4] = {
        {-5.0f, 300.0f, std::numeric_limits<float>::quiet_NaN(), 128.7f},
        {1.0f, 2.0f, 3.0f, 0.0f},
        {255.0f, 254.99f, 0.0f, 255.0f},
        {0.0f, 0.0f, 0.0f, 400.0f},
    };
    for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 4; ++k)
            at(image, x, 0, k) = pixels[x][k];
    QImage target = blank(4, 1, QImage::Format_ARGB32);
    copyFloatImageToQImage(image, &target, 0, 0, nullptr);
    EXPECT_EQ(target.pixel(0, 0), qRgba(0, 255, 0, 128));
    EXPECT_EQ(target.pixel(1, 0), qRgba(1, 2, 3, 0));
    EXPECT_EQ(target.pixel(2, 0), qRgba(255, 254, 0, 255));
    EXPECT_EQ(target.pixel(3, 0), qRgba(0, 0, 0, 255)); // an alpha above the range saturates
}

TEST(CopyFloatImageToQImageTest, GreyImagesWriteNothing)
{
    FloatImage grey(2, 2, 1);
    grey.clear();
    QImage target = blank(2, 2, QImage::Format_ARGB32);
    copyFloatImageToQImage(grey, &target, 0, 0, nullptr);
    EXPECT_EQ(target.pixel(1, 1), kUntouched);
    // For such an image a null target must be accepted too; returning without a crash is the whole
    // check.
    copyFloatImageToQImage(grey, nullptr, 0, 0, nullptr);
}

TEST(CopyFloatImageToQImageTest, EveryRowLandsAtItsOffset)
{
    // Enough rows for the copy to spread them over several threads.
    FloatImage image(5, 70, 3);
    // The values are whole numbers from 0 to 255, so they pass through float and back exactly. A
    // step of 7 per row repeats only after 256 rows, so no two of the 70 rows are alike and a
    // misplaced row is noticed.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int k = 0; k < 3; ++k)
                at(image, x, y, k) = static_cast<float>((x * 31 + y * 7 + k * 50) % 256);
    QImage target = blank(6, 80, QImage::Format_ARGB32);
    copyFloatImageToQImage(image, &target, 2, 3, nullptr);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 6; ++x) {
            // ix needs no upper check: x ends at 5, so ix ends at 3 and the fifth image column is
            // clipped.
            const int ix = x - 2, iy = y - 3;
            if (ix < 0 || iy < 0 || iy >= image.height) {
                ASSERT_EQ(target.pixel(x, y), kUntouched) << x << "," << y;
                continue;
            }
            ASSERT_EQ(target.pixel(x, y), qRgba(int(at(image, ix, iy, 0)), int(at(image, ix, iy, 1)),
                                                int(at(image, ix, iy, 2)), 255))
                << x << "," << y;
        }
}

TEST(FloatImageToQImageTest, SaturatesAndKeepsWhatLiesOutside)
{
    // The image is wider than the target but not as tall, so only the shared 100 x 80 pixels may
    // change.
    FloatImage image(120, 80, 4);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            at(image, x, y, 0) = 300.0f;
            at(image, x, y, 1) = -4.0f;
            // In the visible columns x % 100 is x itself, so blue equals the target column once
            // the 0.9 is cut off.
            at(image, x, y, 2) = static_cast<float>(x % 100) + 0.9f;
            at(image, x, y, 3) = y == 0 ? std::numeric_limits<float>::quiet_NaN() : 128.7f;
        }
    QImage target = blank(100, 100, QImage::Format_ARGB32);
    floatImageToQImage(image, target);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            if (y >= 80) {
                ASSERT_EQ(target.pixel(x, y), kUntouched) << x << "," << y;
                continue;
            }
            ASSERT_EQ(target.pixel(x, y), qRgba(255, 0, x, y == 0 ? 0 : 128)) << x << "," << y;
        }

    // The next two conversions reuse the target, so their order matters: a 1 x 1 image may replace
    // pixel (0, 0) alone, and (1, 1) still holds what the first conversion wrote.
    FloatImage opaque(1, 1, 3);
    opaque.buffer[0] = opaque.buffer[1] = opaque.buffer[2] = 12.0f;
    floatImageToQImage(opaque, target);
    EXPECT_EQ(target.pixel(0, 0), qRgba(12, 12, 12, 255));

    FloatImage grey(2, 2, 1);
    grey.clear();
    floatImageToQImage(grey, target);
    EXPECT_EQ(target.pixel(1, 1), qRgba(255, 0, 1, 128)) << "fewer than 3 channels write nothing";
}

// Transforms from sRGB into a linear-light RGB profile, so that converted pixels differ.
class LinearTransforms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsCIExyY white;
        cmsWhitePointFromTemp(&white, 6504);
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
        // Gamma 1.0 makes the curve a straight line. One curve serves all three channels, so it is
        // freed only once.
        cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* curves[3] = {linear, linear, linear};
        cmsHPROFILE linearProfile = cmsCreateRGBProfile(&white, &primaries, curves);
        set.forward8 = cmsCreateTransform(srgb, TYPE_RGB_8, linearProfile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        set.forward16 = cmsCreateTransform(srgb, TYPE_RGB_16, linearProfile, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
        set.reverse8 = cmsCreateTransform(linearProfile, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        set.reverse16 = cmsCreateTransform(linearProfile, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
        set.ready = set.forward8 && set.forward16 && set.reverse8 && set.reverse16;
        // Finished transforms no longer need the curve or the profiles they were made from, so
        // these can be released here.
        cmsFreeToneCurve(linear);
        cmsCloseProfile(linearProfile);
        cmsCloseProfile(srgb);
    }
    void TearDown() override
    {
        // Creation may have failed for some of the handles, and a null one must not be deleted.
        for (cmsHTRANSFORM t : {set.forward8, set.forward16, set.reverse8, set.reverse16})
            if (t)
                cmsDeleteTransform(t);
    }

    ColorTransformSet set;
};

TEST_F(LinearTransforms, ConvertsOnlyWithAUsableProfile)
{
    ASSERT_TRUE(set.ready);
    FloatImage image(2, 1, 3);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = 128.0f;
    uint8_t converted[3] = {128, 128, 128};
    // The expected colour comes from the same 8-bit transform, applied in place, so the test does
    // not depend on how lcms2 rounds.
    cmsDoTransform(set.forward8, converted, converted, 1);
    // Without a clear distance from 128 the converting and the plain cases below could not be told
    // apart.
    ASSERT_LT(converted[0], 100); // mid-grey is darker in linear light

    struct Case {
        int kind;
        bool ready;
        bool converts;
    };
    // Kinds 1 and 3 convert while 0 and 2 do not, and the last case shows that even kind 3 needs
    // ready to be set.
    for (const Case c : {Case{3, true, true}, Case{1, true, true}, Case{2, true, false}, Case{0, true, false},
                         Case{3, false, false}}) {
        // The flags are changed on a copy, so every case starts from the fixture's complete set.
        ColorTransformSet use = set;
        use.profileKind = c.kind;
        use.ready = c.ready;
        QImage target = blank(2, 1, QImage::Format_ARGB32);
        copyFloatImageToQImage(image, &target, 0, 0, &use);
        const QRgb expected = c.converts ? qRgba(converted[0], converted[1], converted[2], 255) : qRgba(128, 128, 128, 255);
        EXPECT_EQ(target.pixel(1, 0), expected) << c.kind << " " << c.ready;
    }
}

// A 3 x 2 picture whose pixels differ in every channel.
QImage patterned(QImage::Format format)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgba(10 + x, 20 + y, 30 + x + y, 200 + x));
    return picture.convertToFormat(format);
}

TEST(SetFromQImageTest, KeepsTheImagesLayoutAndDepth)
{
    struct Case
    {
        int layout, depth;
        uint16_t first[4]; // pixel (2, 1)
    };
    // Grey takes the red sample, 12, and not a weighted mean, which would be near 20. At 16 bits a
    // sample is multiplied by 257, which maps 255 to exactly 65535 and 202 to 51914. The zeros
    // fill channels the layout lacks and are not compared.
    const Case cases[] = {
        {IntImage::RGBA, IntImage::Depth8, {12, 21, 33, 202}},
        {IntImage::RGB, IntImage::Depth8, {12, 21, 33, 0}},
        {IntImage::Grey, IntImage::Depth8, {12, 0, 0, 0}},
        {IntImage::RGBA, IntImage::Depth16, {12 * 257, 21 * 257, 33 * 257, 202 * 257}},
        {IntImage::Grey, IntImage::Depth16, {12 * 257, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.depth);
        // Starting from 1 x 1 shows that the size comes from the picture while layout and depth
        // stay those of the image.
        IntImage image(1, 1, c.layout, c.depth);
        setFromQImage(image, patterned(QImage::Format_ARGB32));
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(image.layout, c.layout);
        EXPECT_EQ(image.depth, c.depth);
        const std::size_t at = (1 * 3 + 2) * static_cast<std::size_t>(image.channels);
        for (int k = 0; k < image.channels; ++k) {
            const int sample = c.depth == IntImage::Depth16 ? image.data16()[at + k] : image.data8()[at + k];
            EXPECT_EQ(sample, c.first[k]) << k;
        }
    }
}

TEST(SetFromQImageTest, OtherFormatsAreReadAsTheirColours)
{
    // Byte orders other than blue, green, red, alpha, and pictures of fewer bits.
    for (const QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_RGB888, QImage::Format_Indexed8,
                                        QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        // The source is opaque, so premultiplying leaves its colours alone, and two colours fit
        // into a palette without loss.
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.setPixel(0, 0, qRgb(200, 100, 50));
        picture.setPixel(1, 0, qRgb(1, 2, 3));
        IntImage image(0, 0, IntImage::RGBA, IntImage::Depth8);
        setFromQImage(image, picture.convertToFormat(format));
        ASSERT_EQ(image.width, 2);
        const uint8_t expected[8] = {200, 100, 50, 255, 1, 2, 3, 255};
        EXPECT_TRUE(std::equal(expected, expected + 8, image.data8()));
    }
}

TEST(CopyIntImageToQImageTest, WritesOpaqueColourAndTheHighByte)
{
    IntImage grey(2, 1, IntImage::Grey, IntImage::Depth8);
    grey.data8()[0] = 7;
    grey.data8()[1] = 250;
    QImage target(2, 1, QImage::Format_RGB32);
    copyIntImageToQImage(target, grey);
    EXPECT_EQ(target.pixel(0, 0), qRgba(7, 7, 7, 255));
    EXPECT_EQ(target.pixel(1, 0), qRgba(250, 250, 250, 255));

    IntImage deep(1, 1, IntImage::RGBA, IntImage::Depth16);
    // The low byte is dropped: 0x34FF gives 0x34, where rounding would give 0x35.
    const uint16_t samples[4] = {0x12AB, 0x34FF, 0x5600, 0x7801};
    std::copy(samples, samples + 4, deep.data16());
    QImage wide(1, 1, QImage::Format_ARGB32);
    copyIntImageToQImage(wide, deep);
    EXPECT_EQ(wide.pixel(0, 0), qRgba(0x12, 0x34, 0x56, 0x78));

    IntImage rgb(3, 2, IntImage::RGB, IntImage::Depth8);
    for (std::size_t i = 0; i < rgb.sampleCount(); ++i)
        rgb.data8()[i] = static_cast<uint8_t>(i);
    // A target of another size is replaced and keeps its ARGB32 format. The samples count up from
    // 0, so pixel (2, 1) starts at (1 * 3 + 2) * 3 = 15.
    QImage small(1, 1, QImage::Format_ARGB32);
    copyIntImageToQImage(small, rgb);
    EXPECT_EQ(small.size(), QSize(3, 2));
    EXPECT_EQ(small.format(), QImage::Format_ARGB32);
    EXPECT_EQ(small.pixel(2, 1), qRgba(15, 16, 17, 255));
}

TEST(CopyIntImageToQImageTest, NullAndNarrowPicturesBecomeArgb32)
{
    IntImage image(2, 2, IntImage::RGBA, IntImage::Depth8);
    std::fill(image.data8(), image.data8() + image.byteCount(), uint8_t(90));
    // A null picture, one of the right size without alpha, and a larger one with a single channel:
    // each must become a 2 x 2 ARGB32 picture, which can hold the image's alpha of 90.
    for (QImage target : {QImage(), QImage(2, 2, QImage::Format_RGB888), QImage(4, 4, QImage::Format_Grayscale8)}) {
        copyIntImageToQImage(target, image);
        EXPECT_EQ(target.format(), QImage::Format_ARGB32);
        EXPECT_EQ(target.size(), QSize(2, 2));
        EXPECT_EQ(target.pixel(1, 1), qRgba(90, 90, 90, 90));
    }
}

} // namespace
