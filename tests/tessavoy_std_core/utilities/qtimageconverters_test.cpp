#include "utilities/colortransformset.h"
#include "utilities/floatimage.h"
#include "utilities/qtimageconverters.h"

#include <QImage>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <limits>

namespace {

float& at(FloatImage& image, int x, int y, int k)
{
    return image.buffer[(static_cast<std::size_t>(y) * image.width + x) * image.channels + k];
}

const QRgb kUntouched = qRgba(1, 2, 3, 4);

QImage blank(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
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
            at(image, x, y, 2) = 5.9f;
        }
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888}) {
        QImage target = blank(4, 4, format);
        const QRgb untouched = target.pixel(0, 0);
        copyFloatImageToQImage(image, &target, -1, 2, nullptr); // the last row and first column fall outside
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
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
    copyFloatImageToQImage(grey, nullptr, 0, 0, nullptr);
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
        cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* curves[3] = {linear, linear, linear};
        cmsHPROFILE linearProfile = cmsCreateRGBProfile(&white, &primaries, curves);
        set.forward8 = cmsCreateTransform(srgb, TYPE_RGB_8, linearProfile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        set.forward16 = cmsCreateTransform(srgb, TYPE_RGB_16, linearProfile, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
        set.reverse8 = cmsCreateTransform(linearProfile, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        set.reverse16 = cmsCreateTransform(linearProfile, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
        set.ready = set.forward8 && set.forward16 && set.reverse8 && set.reverse16;
        cmsFreeToneCurve(linear);
        cmsCloseProfile(linearProfile);
        cmsCloseProfile(srgb);
    }
    void TearDown() override
    {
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
    cmsDoTransform(set.forward8, converted, converted, 1);
    ASSERT_LT(converted[0], 100); // mid-grey is darker in linear light

    struct Case {
        int kind;
        bool ready;
        bool converts;
    };
    for (const Case c : {Case{3, true, true}, Case{1, true, true}, Case{2, true, false}, Case{0, true, false},
                         Case{3, false, false}}) {
        ColorTransformSet use = set;
        use.profileKind = c.kind;
        use.ready = c.ready;
        QImage target = blank(2, 1, QImage::Format_ARGB32);
        copyFloatImageToQImage(image, &target, 0, 0, &use);
        const QRgb expected = c.converts ? qRgba(converted[0], converted[1], converted[2], 255) : qRgba(128, 128, 128, 255);
        EXPECT_EQ(target.pixel(1, 0), expected) << c.kind << " " << c.ready;
    }
}

} // namespace
