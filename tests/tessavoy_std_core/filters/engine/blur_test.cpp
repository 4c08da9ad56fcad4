/*
 * Checks the Gaussian, box and circle blurs and the convolution routines beneath them, in float
 * and 8-bit form. Kernels are first compared with hand-worked weights; the blurs are then compared
 * with constant pictures, small worked pictures, and slow reference results built from those same
 * kernels, so a wrong kernel shows in the first tests and a wrong summing method in the later
 * ones. Reads past an edge take the nearest edge pixel throughout. Float results are held to a
 * tight tolerance or to equality, while some byte results may differ by one level because they are
 * cut to whole numbers.
 */
#include "filters/engine/blur.h"

#include "filters/engine/pixelops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// A deterministic, uneven test picture.
template <typename Image>
Image pattern(int w, int h, int ch)
{
    // The samples are whole numbers from 0 to 255 even in a float picture, so the float and byte
    // patterns of one shape hold the same values. The i / 7 term breaks up the regular run of i *
    // 37.
    Image image(w, h, ch);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<uint8_t>((i * 37 + (i / 7) * 11) % 256);
    return image;
}

// The shape is compared first, so memcmp never reads past a smaller buffer. The comparison is by
// bits, with no tolerance, which suits checks that a picture was left completely alone.
template <typename Image>
bool sameSamples(const Image& a, const Image& b)
{
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::memcmp(a.buffer, b.buffer, a.sampleCount() * sizeof(*a.buffer)) == 0;
}

} // namespace

TEST(BlurKernels, WorkedSeparableKernels)
{
    struct Case
    {
        int method;
        float radius;
        std::vector<float> centreOut; // normalised weights from the centre outward
    };
    // The box weight at offset o is min(1, radius - o) before normalising: radius 2.5 gives 1, 1
    // and 0.5, the full row sums to 4, and the taps are 0.25, 0.25 and 0.125. The Gaussian at
    // radius 3 has the weights 9, 7 and 2 over 27.
    const Case cases[] = {
        {BlurGaussian, 3.0f, {0.3333f, 0.2593f, 0.0741f}},
        {BlurBox, 3.0f, {0.2f, 0.2f, 0.2f}},
        {BlurBox, 2.5f, {0.25f, 0.25f, 0.125f}},
        // An integer box radius r has 2r - 1 equal taps.
        {BlurBox, 4.0f, {1 / 7.0f, 1 / 7.0f, 1 / 7.0f, 1 / 7.0f}},
    };
    for (const Case& c : cases) {
        const GrowArray<float> taps = separableBlurKernel(c.method, c.radius);
        // centreOut lists only the centre and one side, so h is the number of taps on either side
        // and the kernel always has an odd length, 2h + 1.
        const int h = static_cast<int>(c.centreOut.size()) - 1;
        ASSERT_EQ(taps.count, 2 * h + 1) << c.method << " " << c.radius;
        float sum = 0.0f;
        for (int o = 0; o <= h; ++o) {
            EXPECT_NEAR(taps[h + o], c.centreOut[o], 5e-5) << c.method << " " << c.radius << " o=" << o;
            EXPECT_EQ(taps[h - o], taps[h + o]);
        }
        for (float w : taps)
            sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-6);
    }
    // An empty kernel means there is no separable pass to run: the circle cannot be split into
    // rows and columns, and a Gaussian of radius 1 would have only its centre tap.
    EXPECT_EQ(separableBlurKernel(BlurCircle, 3.0f).count, 0);
    EXPECT_EQ(separableBlurKernel(BlurGaussian, 1.0f).count, 0);
}

TEST(BlurKernels, WorkedCircleKernel)
{
    FloatImage kernel;
    ASSERT_TRUE(discBlurKernel(2.0f, kernel));
    ASSERT_EQ(kernel.width, 3);
    ASSERT_EQ(kernel.height, 3);
    ASSERT_EQ(kernel.channels, 1);
    // A tap weighs min(1, radius - distance). At radius 2 the centre and the four edge taps weigh
    // 1 and the corners 2 - 1.414 = 0.586, so the sum is 7.343; dividing by it gives 0.1362 and
    // 0.0798.
    const float edge = 0.1362f, corner = 0.0798f;
    const float expected[9] = {corner, edge, corner, edge, edge, edge, corner, edge, corner};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(kernel.buffer[i], expected[i], 5e-5) << i;
    EXPECT_FALSE(discBlurKernel(0.5f, kernel));
}

TEST(BlurImage, NothingChangesForSmallRadiusZeroMixOrUnknownMethod)
{
    struct Case
    {
        int method;
        float radius, mix;
    };
    // Methods 3 and -1 name no blur and must fall through without touching the picture, as must a
    // radius of 1 or less, including 0 and negative ones, and a mix of 0.
    const Case cases[] = {{BlurGaussian, 1.0f, 1.0f}, {BlurBox, 0.3f, 1.0f},  {BlurCircle, 1.0f, 1.0f},
                          {BlurGaussian, 5.0f, 0.0f}, {BlurCircle, 5.0f, 0.0f}, {3, 5.0f, 1.0f},
                          {-1, 5.0f, 1.0f},           {BlurBox, 0.0f, 1.0f},   {BlurBox, -4.0f, 1.0f}};
    for (const Case& c : cases) {
        const FloatImage before = pattern<FloatImage>(9, 7, 3);
        FloatImage image = before;
        blurImageFloat(image, c.method, c.radius, c.mix);
        EXPECT_TRUE(sameSamples(image, before)) << c.method << " " << c.radius << " " << c.mix;
        const ByteImage beforeBytes = pattern<ByteImage>(9, 7, 4);
        ByteImage bytes = beforeBytes;
        blurImageByte(bytes, c.method, c.radius, c.mix);
        EXPECT_TRUE(sameSamples(bytes, beforeBytes)) << c.method << " " << c.radius << " " << c.mix;
    }
}

TEST(BlurImage, ConstantImagesStayConstant)
{
    for (int method : {BlurGaussian, BlurBox, BlurCircle}) {
        // Radius 40 reaches past every side of the 23 x 17 picture, so many taps read repeated
        // edge pixels. The level survives only if the weights sum to 1 and no tap is dropped at
        // the border.
        for (float radius : {1.5f, 3.0f, 7.3f, 40.0f}) {
            FloatImage image(23, 17, 4);
            for (std::size_t i = 0; i < image.sampleCount(); ++i)
                image.buffer[i] = 200.0f;
            blurImageFloat(image, method, radius, 1.0f);
            for (std::size_t i = 0; i < image.sampleCount(); ++i)
                ASSERT_NEAR(image.buffer[i], 200.0f, 2e-3) << method << " " << radius;

            ByteImage bytes(23, 17, 3);
            std::memset(bytes.buffer, 200, bytes.sampleCount());
            blurImageByte(bytes, method, radius, 1.0f);
            // Byte results must be exactly 200: a sum of 199.9999 cut straight to an integer would
            // show up here as 199.
            for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
                ASSERT_EQ(bytes.buffer[i], 200) << method << " " << radius;
        }
    }
}

TEST(BlurImage, EdgesReadCopiesOfTheEdgePixels)
{
    // One column: the horizontal taps all read the same pixel, so only the vertical
    // pass acts. Box 2.5 has the exact taps 0.125, 0.25, 0.25, 0.25, 0.125.
    FloatImage column(1, 6, 1);
    const float values[6] = {100, 0, 0, 0, 0, 0};
    std::copy(values, values + 6, column.buffer);
    blurImageFloat(column, BlurBox, 2.5f, 1.0f);
    // The top row collects the taps at offsets -2, -1 and 0: 100 * (0.125 + 0.25 + 0.25) = 62.5.
    // Row 1 reaches the bright pixel with offsets -2 and -1 for 37.5, and row 2 with -2 alone for
    // 12.5.
    EXPECT_EQ(column.buffer[0], 62.5f); // rows -2, -1 and 0 read the top row
    EXPECT_EQ(column.buffer[1], 37.5f);
    EXPECT_EQ(column.buffer[2], 12.5f);
    EXPECT_EQ(column.buffer[3], 0.0f);

    // The same case turned on its side and mirrored, so the horizontal pass and the right edge are
    // tested: 200 * 0.625 = 125, then 75 and 25.
    ByteImage row(6, 1, 1);
    const uint8_t bytes[6] = {0, 0, 0, 0, 0, 200};
    std::copy(bytes, bytes + 6, row.buffer);
    blurImageByte(row, BlurBox, 2.5f, 1.0f);
    EXPECT_EQ(row.buffer[5], 125);
    EXPECT_EQ(row.buffer[4], 75);
    EXPECT_EQ(row.buffer[3], 25);
    EXPECT_EQ(row.buffer[2], 0);
}

TEST(BlurImage, MixBlendsWithTheInput)
{
    const FloatImage input = pattern<FloatImage>(31, 12, 3);
    FloatImage full = input;
    blurImageFloat(full, BlurGaussian, 4.0f, 1.0f);
    FloatImage half = input;
    blurImageFloat(half, BlurGaussian, 4.0f, 0.5f);
    for (std::size_t i = 0; i < input.sampleCount(); ++i)
        ASSERT_EQ(half.buffer[i], input.buffer[i] * 0.5f + full.buffer[i] * 0.5f) << i;

    // "Circle" at mix 1 is the convolution with the disc, clamped.
    FloatImage bright = input;
    // Every fifth sample is raised far above white so that some sums exceed 255. The convolution
    // leaves those as they are and the blur clamps them, and clampedSome proves that the clamp
    // really was exercised.
    for (std::size_t i = 0; i < bright.sampleCount(); i += 5)
        bright.buffer[i] = 1000.0f;
    FloatImage kernel;
    ASSERT_TRUE(discBlurKernel(3.5f, kernel));
    FloatImage convolved(1, 1, 3);
    convolveImage(bright, kernel.buffer, kernel.width, kernel.height, convolved);
    FloatImage disc = bright;
    blurImageFloat(disc, BlurCircle, 3.5f, 1.0f);
    bool clampedSome = false;
    for (std::size_t i = 0; i < disc.sampleCount(); ++i) {
        const float c = std::min(std::max(convolved.buffer[i], 0.0f), 255.0f);
        clampedSome = clampedSome || convolved.buffer[i] > 255.0f;
        ASSERT_EQ(disc.buffer[i], c) << i;
    }
    EXPECT_TRUE(clampedSome);
}

// Every tap of the kernel summed one by one, rows then columns, edges clamped: what the
// separable blur computes, whatever way it takes.
template <typename Image>
Image summedTapByTap(const Image& source, int method, float radius)
{
    using Sample = std::remove_reference_t<decltype(*source.buffer)>;
    // The reference shares the kernel function with the blur under test, so it checks how the taps
    // are summed and not the weights themselves, which have their own test above.
    const GrowArray<float> taps = separableBlurKernel(method, radius);
    const int h = taps.count / 2;
    const int ch = source.channels;
    Image rows = source;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < ch; ++c) {
                // Summing in double keeps the rounding of a kernel of well over a hundred taps out
                // of the reference.
                double sum = 0.0;
                for (int k = -h; k <= h; ++k)
                    sum += taps[k + h] * source.row(y)[std::clamp(x + k, 0, source.width - 1) * ch + c];
                // The row results are stored in the sample type before the columns read them, so
                // for bytes the fraction is lost between the passes. Keeping floats here would
                // give a different byte picture.
                rows.row(y)[x * ch + c] = storeWeightedSum<Sample>(static_cast<float>(sum));
            }
    Image both = rows;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < ch; ++c) {
                double sum = 0.0;
                for (int k = -h; k <= h; ++k)
                    sum += taps[k + h] * rows.row(std::clamp(y + k, 0, source.height - 1))[x * ch + c];
                // Only this second pass clamps to 0..255. It reads from rows and writes to both,
                // because writing in place would feed finished pixels into the sums below them.
                both.row(y)[x * ch + c] = storeWeightedSum<Sample>(std::clamp(static_cast<float>(sum), 0.0f, 255.0f));
            }
    return both;
}

// Large radii take running sums instead of every tap: the same pixels, from a radius
// just past the tap-by-tap limit to radii far beyond the picture, and over lines
// shorter than the kernel.
TEST(BlurImage, LargeRadiiGiveThePixelsOfEveryTap)
{
    struct Case
    {
        int method;
        float radius;
        int width;
        int height;
        int channels;
    };
    // The sizes include pictures 1 to 3 pixels wide or high, where a running sum starts and ends
    // entirely among repeated edge pixels, and fractional radii, whose outermost box taps carry
    // only part of the full weight.
    const Case cases[] = {
        {BlurGaussian, 66.5f, 141, 37, 3}, {BlurBox, 66.5f, 141, 37, 3},     {BlurGaussian, 80.0f, 170, 21, 4},
        {BlurBox, 71.0f, 90, 33, 1},       {BlurGaussian, 121.3f, 3, 260, 3}, {BlurBox, 77.7f, 260, 2, 3},
        {BlurGaussian, 300.0f, 1, 40, 3},  {BlurBox, 90.25f, 37, 1, 4},
    };
    for (const Case& c : cases) {
        const FloatImage floats = pattern<FloatImage>(c.width, c.height, c.channels);
        FloatImage blurred = floats;
        blurImageFloat(blurred, c.method, c.radius, 1.0f);
        const FloatImage expected = summedTapByTap(floats, c.method, c.radius);
        for (std::size_t i = 0; i < floats.sampleCount(); ++i)
            ASSERT_NEAR(blurred.buffer[i], expected.buffer[i], 2e-3) << c.method << " " << c.radius << " at " << i;

        const ByteImage bytes = pattern<ByteImage>(c.width, c.height, c.channels);
        ByteImage blurredBytes = bytes;
        blurImageByte(blurredBytes, c.method, c.radius, 1.0f);
        const ByteImage expectedBytes = summedTapByTap(bytes, c.method, c.radius);
        int differing = 0;
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i) {
            ASSERT_LE(std::abs(blurredBytes.buffer[i] - expectedBytes.buffer[i]), 1) << c.method << " " << c.radius;
            differing += blurredBytes.buffer[i] != expectedBytes.buffer[i];
        }
        // A level apart only where a sum lies within rounding of a whole level.
        EXPECT_LE(differing, static_cast<int>(bytes.sampleCount() / 50)) << c.method << " " << c.radius;
    }
}

// A large disc sums its inside from running sums of each row and its rim tap by tap:
// the pixels of the convolution with the whole disc, clamped, for radii up to far beyond
// the picture.
TEST(BlurImage, LargeCirclesGiveThePixelsOfTheirConvolution)
{
    struct Case
    {
        float radius;
        int width;
        int height;
        int channels;
    };
    // Radius 41 over a width of 9 and radius 60.3 over a single row make most of the disc fall
    // outside the picture, so the clamped reads carry much of the sum.
    for (const Case c : {Case{34.5f, 70, 50, 3}, Case{41.0f, 9, 90, 4}, Case{60.3f, 100, 1, 1}}) {
        FloatImage kernel;
        ASSERT_TRUE(discBlurKernel(c.radius, kernel));
        const FloatImage floats = pattern<FloatImage>(c.width, c.height, c.channels);
        FloatImage convolved(1, 1, c.channels);
        convolveImage(floats, kernel.buffer, kernel.width, kernel.height, convolved);
        FloatImage blurred = floats;
        blurImageFloat(blurred, BlurCircle, c.radius, 1.0f);
        // The float convolution does not limit its result, so the clamp of the blur is applied to
        // the expected value here. The byte comparison below needs none, since the byte
        // convolution saturates by itself.
        for (std::size_t i = 0; i < floats.sampleCount(); ++i)
            ASSERT_NEAR(blurred.buffer[i], std::clamp(convolved.buffer[i], 0.0f, 255.0f), 2e-3) << c.radius << " " << i;

        const ByteImage bytes = pattern<ByteImage>(c.width, c.height, c.channels);
        ByteImage convolvedBytes(1, 1, c.channels);
        convolveImage(bytes, kernel.buffer, kernel.width, kernel.height, convolvedBytes);
        ByteImage blurredBytes = bytes;
        blurImageByte(blurredBytes, BlurCircle, c.radius, 1.0f);
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
            ASSERT_LE(std::abs(blurredBytes.buffer[i] - convolvedBytes.buffer[i]), 1) << c.radius << " " << i;
    }
}

TEST(BlurImage, LargeByteCircleKeepsBrightness)
{
    // Several hundred taps each below 1/255: per-tap truncation would give black.
    ByteImage image(40, 40, 3);
    std::memset(image.buffer, 180, image.sampleCount());
    blurImageByte(image, BlurCircle, 15.0f, 1.0f);
    // The first check is the pixel at (20, 20), whose disc lies wholly inside the picture; the
    // second is the corner, where a large part of the disc reads edge copies.
    EXPECT_EQ(image.buffer[(20 * 40 + 20) * 3], 180);
    EXPECT_EQ(image.buffer[0], 180);
}

TEST(BlurImage, FloatAndByteTwinsAgree)
{
    for (int method : {BlurGaussian, BlurBox, BlurCircle}) {
        const ByteImage source = pattern<ByteImage>(37, 29, 3);
        ByteImage bytes = source;
        blurImageByte(bytes, method, 5.5f, 1.0f);
        FloatImage floats;
        floats.assignFromBytes(source);
        blurImageFloat(floats, method, 5.5f, 1.0f);
        // The byte rows are truncated between the passes: at most one level apart.
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i) {
            // The cast cuts the float result off as byte storage does, so the two are compared
            // level for level instead of by their fractions.
            const int diff = static_cast<int>(floats.buffer[i]) - bytes.buffer[i];
            ASSERT_LE(std::abs(diff), 1) << method << " " << i;
        }
    }
}

TEST(Convolve, WholeImageAndSinglePixelAgree)
{
    const FloatImage source = pattern<FloatImage>(11, 9, 4);
    const float kernel[6] = {0.1f, -0.2f, 0.3f, 0.5f, 0.25f, 0.05f}; // 3 wide, 2 high
    // The destination is resized to the source's 11 x 9 but its channel count decides how many
    // channels are written, so the fourth source channel is left out.
    FloatImage destination(2, 2, 3); // keeps its own channel count
    convolveImage(source, kernel, 3, 2, destination);
    ASSERT_EQ(destination.width, 11);
    ASSERT_EQ(destination.height, 9);
    ASSERT_EQ(destination.channels, 3);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 11; ++x) {
            float out[3];
            convolvePixelFloat(source, x, y, kernel, 3, 2, out);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(destination.buffer[(y * 11 + x) * 3 + c], out[c]) << x << "," << y;
        }
    }
    // Centre at (1, 1): the kernel row above the pixel (j = 0) reads row y - 1.
    float out[3];
    // With the centre at (1, 1), kernel entry 0 reads one column left and one row up: pixel (4, 3)
    // takes its value from (3, 2), which is at (2 * 11 + 3) * 4 in the four-channel source.
    const float one[6] = {1, 0, 0, 0, 0, 0};
    convolvePixelFloat(source, 4, 3, one, 3, 2, out);
    EXPECT_EQ(out[0], source.buffer[(2 * 11 + 3) * 4]);
    convolvePixelFloat(source, 0, 0, one, 3, 2, out); // clamped to the corner
    EXPECT_EQ(out[1], source.buffer[1]);
}

TEST(Convolve, BytesSaturateAndInPlaceIsSafe)
{
    ByteImage source(3, 1, 1);
    const uint8_t samples[3] = {10, 200, 10};
    std::copy(samples, samples + 3, source.buffer);
    const float sharpen[3] = {-1.0f, 2.0f, -1.0f};
    ByteImage out(1, 1, 1);
    convolveImage(source, sharpen, 3, 1, out);
    // The left neighbour of the first pixel is the pixel itself, so the sum is -10 + 20 - 200 =
    // -190, stored as 0. The middle one is -10 + 400 - 10 = 380, stored as 255.
    EXPECT_EQ(out.buffer[0], 0);   // -190
    EXPECT_EQ(out.buffer[1], 255); // 380
    EXPECT_EQ(out.buffer[2], 0);

    FloatImage image = pattern<FloatImage>(5, 5, 3);
    FloatImage expected(1, 1, 3);
    const float box[9] = {1 / 9.0f, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f};
    // The expected picture has to be computed first, since the next call overwrites its own
    // source. A convolution that wrote straight into the picture it reads would mix finished
    // pixels into later sums.
    convolveImage(image, box, 3, 3, expected);
    convolveImage(image, box, 3, 3, image);
    EXPECT_TRUE(sameSamples(image, expected));
}

TEST(Convolve, OneDimensionalKernelsAreCentredAtHalfTheirLength)
{
    FloatImage source(6, 6, 3);
    // Each sample holds its own index, so an equal value proves which column, row and channel was
    // read.
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        source.buffer[i] = static_cast<float>(i);
    auto at = [&](int x, int y, int c) { return source.buffer[(y * 6 + x) * 3 + c]; };
    struct Case
    {
        int tap; // the only weight-1 tap of a 4-tap kernel
        int offset; // expected source offset: x - 2 .. x + 1
    };
    // A kernel of 4 taps has its centre at index 4 / 2 = 2, so tap t reads offset t - 2 and the
    // kernel reaches one pixel further to the left or up than to the right or down.
    const Case cases[] = {{0, -2}, {1, -1}, {2, 0}, {3, 1}};
    for (const Case& c : cases) {
        GrowArray<float> kernel{0, 0, 0, 0};
        kernel[c.tap] = 1.0f;
        FloatImage destination(6, 6, 3);
        convolvePixelAlongRowFloat(source, 3, 2, destination, kernel);
        EXPECT_EQ(destination.buffer[(2 * 6 + 3) * 3 + 1], at(3 + c.offset, 2, 1)) << c.tap;
        convolvePixelAlongColumnFloat(source, 3, 2, destination, kernel);
        EXPECT_EQ(destination.buffer[(2 * 6 + 3) * 3 + 2], at(3, 2 + c.offset, 2)) << c.tap;
    }
    // Clamped at the edges.
    GrowArray<float> left{1, 0, 0, 0};
    FloatImage destination(6, 6, 3);
    convolvePixelAlongRowFloat(source, 1, 0, destination, left);
    // Tap 0 at x = 1 would read column -1 and is clamped to column 0. Index 3 is the first channel
    // of destination pixel 1.
    EXPECT_EQ(destination.buffer[3], at(0, 0, 0));

    // Destination with fewer channels gets only those.
    ByteImage bytes(4, 1, 4);
    for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
        bytes.buffer[i] = static_cast<uint8_t>(10 * i);
    ByteImage grey(4, 1, 1);
    std::memset(grey.buffer, 7, 4);
    GrowArray<float> half{0.5f, 0.5f};
    convolvePixelAlongRowByte(bytes, 2, 0, grey, half); // taps x - 1 and x
    // The first channels of pixels 1 and 2 are 40 and 80, which average 60. The next pixel keeps
    // its 7, showing that the call writes one pixel with the destination's single channel and
    // nothing after it.
    EXPECT_EQ(grey.buffer[2], 60);
    EXPECT_EQ(grey.buffer[3], 7);
    ByteImage tall(1, 3, 1);
    tall.buffer[0] = 0;
    tall.buffer[1] = 101;
    tall.buffer[2] = 255;
    ByteImage tallOut(1, 3, 1);
    convolvePixelAlongColumnByte(tall, 0, 2, tallOut, GrowArray<float>{0.5f, 0.5f});
    // The two taps read rows 1 and 2: 0.5 * 101 + 0.5 * 255 = 178.
    EXPECT_EQ(tallOut.buffer[2], 178);
}
