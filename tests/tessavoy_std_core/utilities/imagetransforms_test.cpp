/*
 * Checks the geometry and the sampling of the image transforms against values worked out by hand
 * or taken independently from sampleArea. A transform takes a source, an output size, crop
 * fractions, an angle and insets, and either fills the destination it is given or returns a new
 * image that the caller must release. The matrix and fill-zoom tests cover the mathematics such
 * mappings rest on, and the transform tests then check size, scale, position and pixel values.
 * Byte images, the elliptical spot and row-by-row streaming follow, the last compared with the
 * whole-picture transform.
 */
#include "utilities/imagetransforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Samples are stored row by row with the channels of a pixel side by side. In an image 400 wide
// with 3 channels, channel 1 of (2, 1) is at (400 + 2) * 3 + 1 = 1207. The cast comes before the
// multiplication so that large images do not overflow an int. Coordinates are not checked.
float& at(FloatImage& image, int x, int y, int k = 0)
{
    return image.buffer[(static_cast<std::size_t>(y) * image.width + x) * image.channels + k];
}

float at(const FloatImage& image, int x, int y, int k = 0)
{
    return image.buffer[(static_cast<std::size_t>(y) * image.width + x) * image.channels + k];
}

// A grey image of an irregular pattern, so that different sampling shows.
FloatImage pattern(int w, int h)
{
    // The values are whole numbers from 0 to 255, so neither clamping nor conversion to bytes
    // changes them. Pixel (1, 1), for instance, is 37 + 91 + 1 = 129.
    FloatImage image(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(image, x, y) = static_cast<float>((x * 37 + y * 91 + (x * y) % 13) % 256);
    return image;
}

// Lets a unique_ptr release a float image made by a transform through deleteImage; the byte images
// further down use plain delete.
struct FloatImageDeleter {
    void operator()(FloatImage* image) const { deleteImage(image); }
};
using OwnedFloatImage = std::unique_ptr<FloatImage, FloatImageDeleter>;

TEST(MatrixTest, RotationAboutTheViewAxis)
{
    Matrix4 m;
    rotationMatrix4(m, 0.0f, 0.0f, 1.0f, 30.0f);
    // The comparison below is exact, so the sine and cosine are rounded to float first, as the
    // matrix holds them in that precision even though its elements are double.
    const double s = static_cast<float>(std::sin(30.0 * 0.017453292519943295));
    const double c = static_cast<float>(std::cos(30.0 * 0.017453292519943295));
    const double expected[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;

    Matrix4f f;
    rotationMatrix4f(f, 0.0f, 0.0f, 2.0f, 90.0f); // the axis is normalised
    // A near comparison is needed because 90 degrees in radians is not exact, so the cosine comes
    // out tiny instead of 0.
    EXPECT_NEAR(f[1], -1.0f, 1e-7f);
    EXPECT_NEAR(f[4], 1.0f, 1e-7f);
    EXPECT_NEAR(f[0], 0.0f, 1e-7f);

    Matrix4 zero;
    rotationMatrix4(zero, 0.0f, 0.0f, 0.0f, 30.0f); // no NaN from a zero axis
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(std::isnan(zero[i]));
}

TEST(MatrixTest, TheLastMultipliedMatrixActsFirst)
{
    // A new matrix is the identity, so the first multiplication simply loads the translation.
    // Points are row vectors here, with the offsets in elements 12 and 13.
    Matrix4 m;
    multiplyMatrix4(m, Matrix4::translation(10, 20));
    multiplyMatrix4(m, Matrix4::scaling(2, 3));
    // (1, 1) is scaled to (2, 3), then moved to (12, 23).
    EXPECT_EQ(1 * m[0] + 1 * m[4] + m[12], 12.0);
    EXPECT_EQ(1 * m[1] + 1 * m[5] + m[13], 23.0);

    Matrix4f f;
    multiplyMatrix4f(f, Matrix4f::scaling(2, 3));
    multiplyMatrix4f(f, Matrix4f::translation(10, 20));
    // Moved to (11, 21) first, then scaled to (22, 63).
    EXPECT_EQ(1 * f[0] + 1 * f[4] + f[12], 22.0f);
    EXPECT_EQ(1 * f[1] + 1 * f[5] + f[13], 63.0f);
}

TEST(MatrixTest, InverseUndoesAndSingularGivesTheAdjugate)
{
    Matrix4 m;
    multiplyMatrix4(m, Matrix4::translation(8, -4));
    Matrix4 r;
    rotationMatrix4(r, 0, 0, 1, 90);
    multiplyMatrix4(m, r);
    multiplyMatrix4(m, Matrix4::scaling(0.5, 4));
    // Inversion works in place, so the forward matrix is kept for mapping the test point. (3, 5)
    // is scaled to (1.5, 20), turned to (20, -1.5) and moved to (28, -5.5); the inverse has to
    // bring it back. The tolerance allows for the float precision of the rotation.
    Matrix4 inverse = m;
    invertMatrix4(inverse);
    const double x = 3, y = 5;
    const double u = x * m[0] + y * m[4] + m[12];
    const double v = x * m[1] + y * m[5] + m[13];
    EXPECT_NEAR(u * inverse[0] + v * inverse[4] + inverse[12], x, 1e-5);
    EXPECT_NEAR(u * inverse[1] + v * inverse[5] + inverse[13], y, 1e-5);

    // The inverse is the adjugate divided by the determinant, and with 0 that division is left
    // out. For the diagonal 2, 3, 0, 1 the only product without the zero is 2 * 3 * 1 = 6, which
    // lands in element 10.
    Matrix4 singular = Matrix4::scaling(2, 3, 0); // determinant 0
    invertMatrix4(singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(singular[i], i == 10 ? 6.0 : 0.0) << i;
}

TEST(RotationFillScaleTest, DesignedValues)
{
    struct Case {
        float degrees;
        float scale;
    };
    // The values follow cos a + (long side / short side) * sin a for an angle from 0 to 90. At 10
    // degrees that is 0.9848 + 1.3333 * 0.1736 = 1.2163. Only the ratio of long to short side
    // counts, so swapping width and height changes nothing.
    for (const Case c : {Case{10, 1.2163f}, Case{45, 1.6499f}, Case{90, 1.3333f}, Case{180, 1.0f}}) {
        EXPECT_NEAR(rotationFillScale(4000, 3000, c.degrees), c.scale, 5e-5f) << c.degrees;
        EXPECT_NEAR(rotationFillScale(3000, 4000, c.degrees), c.scale, 5e-5f) << c.degrees;
    }
    EXPECT_EQ(rotationFillScale(4000, 3000, 0.0f), 1.0f);
}

TEST(RotationFillScaleTest, AnglesFoldIntoZeroToNinety)
{
    struct Case {
        float degrees;
        float same;
    };
    // A half turn leaves the frame as it was and a mirrored turn needs the same zoom. So 190
    // becomes 190 - 180 = 10, 100 becomes 180 - 100 = 80, and the sign is dropped.
    for (const Case c : {Case{-10, 10}, Case{190, 10}, Case{100, 80}, Case{-190.5f, 10.5f}, Case{370, 10}}) {
        EXPECT_NEAR(rotationFillScale(4000, 3000, c.degrees), rotationFillScale(4000, 3000, c.same), 1e-5f)
            << c.degrees;
    }
}

TEST(RotationFillScaleTest, DegenerateFramesNeedNoZoom)
{
    // A frame without width and an angle that is not a number have no meaningful zoom. The result
    // has to be exactly 1, so that a caller can multiply by it without spreading NaN or infinity.
    EXPECT_EQ(rotationFillScale(0, 3000, 10), 1.0f);
    EXPECT_EQ(rotationFillScale(4000, 3000, std::nanf("")), 1.0f);
}

TEST(TransformImageTest, SameSizeWithoutChangesIsAnExactCopy)
{
    FloatImage source(5, 4, 4);
    // The fraction of 0.25 would expose a path that rounds or goes through bytes.
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        source.buffer[i] = static_cast<float>(i) + 0.25f;
    // The copy carries over the source's scale, here 2.5, where a resampling call sets the scale
    // from its own geometry.
    source.scale = 2.5f;
    FloatImage destination;
    EXPECT_EQ(transformImage(source, 5, 4, nullptr, 0, nullptr, &destination), &destination);
    ASSERT_EQ(destination.channels, 4);
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        ASSERT_EQ(destination.buffer[i], source.buffer[i]) << i;
    EXPECT_EQ(destination.scale, 2.5f);
}

TEST(TransformImageTest, SizeFromTheCropIsOneLessAtScaleOne)
{
    const FloatImage source = pattern(40, 30);
    // A size of 0 asks for the size to be derived from the crop, and a null destination asks for a
    // new image, which the caller then owns.
    OwnedFloatImage made(transformImage(source, 0, 0, nullptr, 0, nullptr, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 39);
    EXPECT_EQ(made->height, 29);
    EXPECT_EQ(made->scale, 1.0f);
    EXPECT_EQ(at(*made, 38, 28), at(source, 38, 28)); // scale 1, angle 0: nearest pixels

    const float crop[4] = {0.25f, 0, 0, 0.5f};
    // One side that is not positive is enough to derive both, so the given height of 5 is ignored.
    // The crop removes 0.25 * 40 = 10 columns on the left and half of the 30 rows at the bottom,
    // leaving 30 by 15 and, less one, 29 by 14.
    OwnedFloatImage cropped(transformImage(source, -1, 5, crop, 0, nullptr, nullptr));
    EXPECT_EQ(cropped->width, 39 - 10);
    EXPECT_EQ(cropped->height, 14);
    EXPECT_EQ(at(*cropped, 0, 0), at(source, 10, 0));
}

TEST(TransformImageTest, DownscaleToASquareCutsTheSidesAndAveragesWider)
{
    // The inner aspect 1 is below the crop's 4/3: x0 = 500, x1 = 3500, S = 3 and the
    // footprint 3 is enlarged to 3.54.
    const FloatImage source = pattern(4000, 3000);
    FloatImage destination;
    transformImage(source, 1000, 1000, nullptr, 0, nullptr, &destination);
    EXPECT_EQ(destination.scale, 3.0f);
    const float footprint = 3.0f * 1.18f;
    // The steps of 37 and 41 check 28 * 25 = 700 pixels spread over the picture instead of a
    // million. The comparison can be exact because the expected value comes from sampleArea with
    // the same position and footprint.
    for (int y = 0; y < 1000; y += 37) {
        for (int x = 0; x < 1000; x += 41) {
            float expected;
            ASSERT_TRUE(source.sampleArea(3.0f * x + 500.0f, 3.0f * y, footprint, &expected));
            ASSERT_EQ(at(destination, x, y), expected) << x << "," << y;
        }
    }
    float plain;
    // Without this counter-check the test could not tell whether the pattern reacts to the
    // footprint at all: the value for the plain footprint 3 must differ.
    source.sampleArea(3.0f * 400 + 500.0f, 3.0f * 300, 3.0f, &plain);
    EXPECT_NE(at(destination, 400, 300), plain);
}

// Largest difference between the destination and area samples of the source at
// (S x, S y) with the given footprint.
float largestDifference(const FloatImage& source, const FloatImage& destination, float S, float footprint)
{
    float largest = 0;
    // The outermost ring of pixels is left out, since a footprint there can reach over the edge of
    // the source.
    for (int y = 1; y < destination.height - 1; ++y)
        for (int x = 1; x < destination.width - 1; ++x) {
            float expected = 0;
            source.sampleArea(S * x, S * y, footprint, &expected);
            largest = std::max(largest, std::fabs(at(destination, x, y) - expected));
        }
    return largest;
}

TEST(TransformImageTest, OnlyFootprintsAboveTwoAreEnlarged)
{
    // 400 x 300 into 200 x 150: S = 2, the footprint stays 2.
    const FloatImage source = pattern(400, 300);
    FloatImage half;
    transformImage(source, 200, 150, nullptr, 0, nullptr, &half);
    EXPECT_EQ(half.scale, 2.0f);
    // The two limits belong together: the result must agree with footprint 2 and clearly disagree
    // with 2 * 1.18 = 2.36. This fixes the boundary case, where a footprint of exactly 2 is not
    // enlarged.
    EXPECT_LT(largestDifference(source, half, 2.0f, 2.0f), 0.05f);
    EXPECT_GT(largestDifference(source, half, 2.0f, 2.0f * 1.18f), 1.0f);

    // 201 x 100 into 100 x 40: the inner area is relatively wider, S = 2.01 and the
    // footprint becomes 2.3718.
    const FloatImage wide = pattern(201, 100);
    FloatImage small;
    transformImage(wide, 100, 40, nullptr, 0, nullptr, &small);
    EXPECT_FLOAT_EQ(small.scale, 2.01f);
    float largest = 0;
    float unenlarged = 0;
    // The output aspect is 100 / 40 = 2.5, so the full width of 201 is used with 201 / 2.5 = 80.4
    // rows. The remaining 19.6 rows are split evenly, which puts the first sample row at 9.8.
    const float y0 = (100.0f - 201.0f / 2.5f) * 0.5f;
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 99; ++x) {
            float expected = 0, plain = 0;
            wide.sampleArea(2.01f * x, 2.01f * y + y0, 2.01f * 1.18f, &expected);
            wide.sampleArea(2.01f * x, 2.01f * y + y0, 2.01f, &plain);
            largest = std::max(largest, std::fabs(at(small, x, y) - expected));
            unenlarged = std::max(unenlarged, std::fabs(at(small, x, y) - plain));
        }
    EXPECT_LT(largest, 0.05f);
    EXPECT_GT(unenlarged, 1.0f);
}

TEST(TransformImageTest, NearlyEqualSizesSampleAtScaleOne)
{
    // The crop is 99.6 pixels wide and the destination 99: scale 1, nearest pixels.
    const FloatImage source = pattern(100, 100);
    const float crop[4] = {0.004f, 0, 0, 0};
    FloatImage destination;
    // The ratio 99.6 / 99 is about 1.006, close enough to be taken as 1. The crop starts 0.4
    // pixels in and its rows 0.2 down, and both offsets round away, so output and source
    // coordinates agree.
    transformImage(source, 99, 99, crop, 0, nullptr, &destination);
    EXPECT_EQ(destination.scale, 1.0f);
    for (int y = 0; y < 99; y += 7)
        for (int x = 0; x < 99; x += 7)
            EXPECT_EQ(at(destination, x, y), at(source, x, y)) << x << "," << y;
}

TEST(TransformImageTest, InsetsPlaceThePictureInsideTheMargins)
{
    const FloatImage source = pattern(100, 100);
    const ImageInsets insets{10, 10, 10, 10};
    FloatImage destination;
    // The inner area is 120 - 10 - 10 = 100 pixels on each axis, the size of the source, so
    // nothing is resampled. Output (57, 33) shows source (47, 23), the position less the insets.
    transformImage(source, 120, 120, nullptr, 0, &insets, &destination);
    EXPECT_EQ(destination.scale, 1.0f);
    EXPECT_EQ(at(destination, 10, 10), at(source, 0, 0));
    EXPECT_EQ(at(destination, 57, 33), at(source, 47, 23));
    EXPECT_EQ(at(destination, 109, 109), at(source, 99, 99));
    EXPECT_EQ(at(destination, 0, 0), at(source, 0, 0)); // the margins repeat the edge
}

TEST(TransformImageTest, RotationTurnsAboutTheCentreWithTheFillZoom)
{
    // A bright block 100 pixels right of the centre; at 10 degrees it appears at
    // F * (100 cos 10, 100 sin 10) from the centre.
    FloatImage source(400, 300, 3);
    // The background has to be 0, because the position is measured as a brightness-weighted mean
    // and any other value would pull it towards the centre of the picture.
    source.clear();
    for (int y = 148; y <= 152; ++y)
        for (int x = 298; x <= 302; ++x)
            for (int k = 0; k < 3; ++k)
                at(source, x, y, k) = 255.0f;
    FloatImage destination;
    transformImage(source, 400, 300, nullptr, 10.0f, nullptr, &destination);
    // With F about 1.2163 the block is expected near (319.8, 171.1). Its row number grows, so a
    // positive angle turns the picture from the x axis towards larger y.
    const double F = rotationFillScale(400, 300, 10);
    const double a = 10.0 * 3.14159265358979323846 / 180.0;
    const double ex = 200 + F * 100 * std::cos(a);
    const double ey = 150 + F * 100 * std::sin(a);
    double sum = 0, cx = 0, cy = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            // Summing coordinates weighted by brightness finds the middle of the block to a
            // fraction of a pixel, however the sampling spreads its edges. One channel is enough,
            // since the block is equal in the three.
            sum += at(destination, x, y);
            cx += x * at(destination, x, y);
            cy += y * at(destination, x, y);
        }
    // A block that missed the output would leave the sum at 0, so the test stops before dividing
    // by it.
    ASSERT_GT(sum, 0);
    EXPECT_NEAR(cx / sum, ex, 0.5);
    EXPECT_NEAR(cy / sum, ey, 0.5);
    // The reported scale is that of the crop to the output and leaves out the extra zoom for the
    // rotation.
    EXPECT_EQ(destination.scale, 1.0f);
    // Corners are filled from inside the picture, not left black.
    FloatImage white(400, 300, 3);
    for (std::size_t i = 0; i < white.sampleCount(); ++i)
        white.buffer[i] = 200.0f;
    transformImage(white, 400, 300, nullptr, 10.0f, nullptr, &destination);
    EXPECT_NEAR(at(destination, 0, 0), 200.0f, 1e-3f);
    EXPECT_NEAR(at(destination, 399, 299, 2), 200.0f, 1e-3f);
}

TEST(TransformImageTest, SamplesAreClampedToTheByteRange)
{
    FloatImage source(8, 8, 4);
    // Channel 0 holds a value above the range and the others one inside it. As each channel is
    // uniform, averaging cannot change it, so the 255 comes from clamping alone.
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        source.buffer[i] = (i % 4 == 0) ? 400.0f : 100.0f;
    FloatImage destination;
    transformImage(source, 4, 4, nullptr, 0, nullptr, &destination);
    ASSERT_EQ(destination.channels, 4);
    EXPECT_EQ(at(destination, 1, 1, 0), 255.0f);
    EXPECT_EQ(at(destination, 1, 1, 1), 100.0f);
    EXPECT_EQ(at(destination, 1, 1, 3), 100.0f);

    // Nearest pixels (scale 1, inside insets) are clamped as well.
    const ImageInsets insets{1, 1, 1, 1};
    // The insets leave 10 - 1 - 1 = 8 pixels, the source size, which selects the path without
    // averaging. The 4 by 4 destination is reused and has to be resized.
    transformImage(source, 10, 10, nullptr, 0, &insets, &destination);
    EXPECT_EQ(at(destination, 4, 4, 0), 255.0f);
    EXPECT_EQ(at(destination, 4, 4, 1), 100.0f);
}

TEST(TransformImageTest, DegenerateInputsGiveBlackImages)
{
    const FloatImage empty;
    FloatImage destination;
    // The output still gets the requested size and is filled with 0, so callers can use it without
    // a special case.
    transformImage(empty, 4, 3, nullptr, 0, nullptr, &destination);
    EXPECT_EQ(destination.width, 4);
    EXPECT_EQ(at(destination, 3, 2, 0), 0.0f);

    const FloatImage source = pattern(10, 10);
    const float all[4] = {0.6f, 0.6f, 0, 0}; // nothing left of the source
    transformImage(source, 4, 4, all, 0, nullptr, &destination);
    EXPECT_EQ(at(destination, 2, 2), 0.0f);

    const ImageInsets wide{3, 3, 0, 0}; // no inner area
    // The insets take 3 + 3 = 6 of the 6 columns, so the inner width is 0 and there is no ratio to
    // scale by.
    transformImage(source, 6, 6, nullptr, 0, &wide, &destination);
    EXPECT_EQ(at(destination, 2, 2), 0.0f);

    // Fractions from a damaged document: no undefined conversion, an empty or black result.
    const float broken[4] = {std::nanf(""), 1e30f, -1e30f, std::nanf("")};
    // With the size left to the crop, unusable fractions give no size, hence no buffer. In the
    // next call the size is given, so it is kept.
    transformImage(source, 0, 0, broken, 0, nullptr, &destination);
    EXPECT_EQ(destination.buffer, nullptr);
    transformImage(source, 5, 5, broken, 30.0f, nullptr, &destination);
    EXPECT_EQ(destination.width, 5);
    // Two insets of INT_MAX do not fit into an int when added. The expected outcome is the same
    // black image as for any other insets that leave no room.
    const ImageInsets huge{INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    transformImage(source, 5, 5, nullptr, 0, &huge, &destination);
    EXPECT_EQ(at(destination, 4, 4), 0.0f);
}

TEST(TransformByteImageTest, NearestNeverAverages)
{
    ByteImage checker(30, 30, 3);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            for (int k = 0; k < 3; ++k)
                checker.buffer[(y * 30 + x) * 3 + k] = ((x + y) % 2) ? 255 : 0;
    // The last argument selects nearest-pixel sampling. At 30 to 10 the scale is 3, so one output
    // pixel stands for several checker squares: averaging mixes them, while nearest keeps pure 0
    // or 255.
    std::unique_ptr<ByteImage> nearest(transformByteImage(checker, 10, 10, nullptr, 0, nullptr, nullptr, true));
    std::unique_ptr<ByteImage> averaged(transformByteImage(checker, 10, 10, nullptr, 0, nullptr, nullptr, false));
    ASSERT_NE(nearest, nullptr);
    int mixed = 0;
    for (std::size_t i = 0; i < nearest->sampleCount(); ++i) {
        EXPECT_TRUE(nearest->buffer[i] == 0 || nearest->buffer[i] == 255) << i;
        // Counts averaged samples strictly between the extremes. At least one is needed, or the
        // checker would not tell the two modes apart.
        mixed += averaged->buffer[i] != 0 && averaged->buffer[i] != 255;
    }
    EXPECT_GT(mixed, 0);
    EXPECT_EQ(nearest->scale, 3.0f);
}

TEST(TransformByteImageTest, AveragesLikeTheFloatTransformTruncated)
{
    const FloatImage floats = pattern(90, 60);
    ByteImage bytes;
    // The pattern consists of whole numbers, so the byte source holds exactly the same picture.
    // Differences in the results can then come only from the transforms.
    bytes.assignFromFloat(floats);
    ByteImage destination;
    transformByteImage(bytes, 30, 30, nullptr, 0, nullptr, &destination);
    FloatImage expected;
    transformImage(floats, 30, 30, nullptr, 0, nullptr, &expected);
    // The cast cuts off the fraction, so an average of 129.9 has to be stored as 129, not 130. The
    // scale is 60 / 30 = 2 here, with the sides cut to make the square.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(destination.buffer[y * 30 + x], static_cast<uint8_t>(at(expected, x, y))) << x << "," << y;
}

// Spot on a 21 x 21 image cleared to 0, centre (10, 10), alpha-free RGB.
ByteImage spot(int inner, int outer, float yScale, float degrees)
{
    // An odd size gives an exact middle pixel, with 10 pixels on each side of it.
    ByteImage image(21, 21, 3);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = 7; // marks the pixels the spot leaves alone
    image.paintEllipticalSpot(inner, outer, 123.0f, yScale, degrees);
    return image;
}

uint8_t red(const ByteImage& image, int x, int y)
{
    return image.buffer[(y * image.width + x) * 3];
}

TEST(EllipticalSpotTest, FallsLinearlyInSquaredDistance)
{
    const ByteImage image = spot(2, 4, 1.0f, 0.0f);
    struct Case {
        int dx, dy;
        uint8_t red;
    };
    // inner^2 = 4, outer^2 = 16: q = 10 gives 1 - 6/12 = 0.5, q = 13 gives 0.25.
    for (const Case c : {Case{0, 0, 190}, Case{2, 0, 190}, Case{3, 1, 95}, Case{3, 2, 47}, Case{4, 0, 0},
                         Case{4, 1, 7}, Case{0, -5, 7}}) {
        EXPECT_EQ(red(image, 10 + c.dx, 10 + c.dy), c.red) << c.dx << "," << c.dy;
    }
    // Green shows how far the painting reaches where red alone is ambiguous. It is 0 at the centre
    // and at distance 4, and still the marker at distance 5.
    EXPECT_EQ(image.buffer[(10 * 21 + 10) * 3 + 1], 0);
    EXPECT_EQ(image.buffer[(10 * 21 + 14) * 3 + 1], 0);
    EXPECT_EQ(image.buffer[(10 * 21 + 15) * 3 + 1], 7);
}

TEST(EllipticalSpotTest, InnerRadiusZeroLeavesOnlyTheCentreFull)
{
    // With an inner radius of 0 the fall starts at the centre. One pixel away the factor is
    // already 1 - 1/9, which gives 168, so the full value occurs once.
    const ByteImage image = spot(0, 3, 1.0f, 0.0f);
    int full = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            full += red(image, x, y) == 190;
    EXPECT_EQ(full, 1);
    EXPECT_EQ(red(image, 10, 10), 190);
}

TEST(EllipticalSpotTest, StretchAlongYThenRotate)
{
    // Equal radii leave no ring for the fall, so the spot is a disc with a hard edge and the
    // fall's width outer^2 - inner^2 is 0.
    const ByteImage round = spot(2, 2, 1.0f, 0.0f);
    const ByteImage turnedRound = spot(2, 2, 1.0f, 45.0f);
    EXPECT_EQ(std::memcmp(round.buffer, turnedRound.buffer, round.sampleCount()), 0); // the angle does nothing

    // The stretch of 2 doubles the reach along y to 4 pixels and leaves 2 along x, so column 13 is
    // outside.
    const ByteImage tall = spot(2, 2, 2.0f, 0.0f);
    EXPECT_EQ(red(tall, 10, 14), 190);
    EXPECT_EQ(red(tall, 12, 10), 190);
    EXPECT_EQ(red(tall, 13, 10), 7);

    // The stretch comes before the rotation, so the long axis turns with the spot and now lies
    // along x. In the opposite order a round disc would be turned without effect and then
    // stretched along y again.
    const ByteImage wide = spot(2, 2, 2.0f, 90.0f);
    EXPECT_EQ(red(wide, 14, 10), 190);
    EXPECT_EQ(red(wide, 10, 12), 190);
    EXPECT_EQ(red(wide, 10, 13), 7);
}

} // namespace

// Rows streamed in bands from a geometry that leaves nothing of the source: every row is
// still laid, once, in order and band by band, and black as the whole-picture transform.
TEST(TransformImageFromRowsTest, ABandRoadWithNothingToSampleLaysEveryRowBlack)
{
    constexpr int kWidth = 6;
    constexpr int kHeight = 10;
    constexpr int kBand = 4;
    // The byte rows and the float image are the same 12 by 8 picture with 200 in its samples, one
    // for streaming and one for the reference transform.
    std::vector<std::uint8_t> bytes(12 * 8 * 3, 200);
    FloatImage whole(12, 8, 3);
    std::fill(whole.buffer, whole.buffer + whole.sampleCount(), 200.0f);

    const float nothing[4] = {0.6f, 0.6f, 0, 0};
    const ImageInsets noInside{3, 3, 0, 0};
    struct Case
    {
        const char* what;
        const float* crop;
        const ImageInsets* insets;
    } cases[] = {{"crop fractions", nothing, nullptr}, {"insets", nullptr, &noInside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloatImage expected;
        transformImage(whole, kWidth, kHeight, c.crop, 0.0f, c.insets, &expected);

        // Counts the calls for each output row, so that a row delivered twice is noticed as well
        // as one left out.
        std::vector<int> finished(kHeight, 0);
        std::vector<std::pair<int, int>> bands;
        bool rowsMatch = true;
        StreamedRows rows;
        rows.buffer = bytes.data();
        rows.width = 12;
        rows.height = 8;
        // The source is complete in memory, so any number of rows asked for is reported as ready
        // at once and nothing has to wait.
        rows.waitForRows = [](int n) { return n; };
        // Bands are recorded as a first row and the row behind the last, which lets neighbouring
        // bands share a number.
        rows.rowsLaid = [&](int first, int end) { bands.emplace_back(first, end); };
        // The band image holds only 4 rows and is reused, so a row has to be compared inside the
        // callback, against the row of the same number in the full picture. One mismatch keeps
        // rowsMatch false.
        rows.rowFinished = [&](int y, float* row) {
            ++finished[y];
            rowsMatch = rowsMatch && std::equal(row, row + kWidth * 3, expected.row(y));
        };
        rows.bandRows = kBand;
        FloatImage band;
        ASSERT_EQ(transformImageFromRows(rows, kWidth, kHeight, c.crop, 0.0f, c.insets, &band), &band);
        // The band image keeps its height of 4 even though the last of the bands for 10 rows has
        // only 2.
        EXPECT_EQ(band.height, kBand);
        EXPECT_TRUE(rowsMatch);
        EXPECT_EQ(finished, std::vector<int>(kHeight, 1));
        EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{0, 4}, {4, 8}, {8, 10}}));
    }
}
