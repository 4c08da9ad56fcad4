/*
 * Checks the pixel routines of intimageops on small synthetic images whose results can be worked
 * out by hand or recomputed by a slower route. A typical test fills an image through 16-bit
 * samples, runs one operation on it and compares the stored samples, often for exact equality, so
 * truncation in the arithmetic is part of what is pinned down. The box blur is held against a
 * plain reference pass, the area scaling against sampleArea called pixel by pixel, and the colour
 * conversion against direct lcms2 calls. The helpers at the top hide the image's own layout and
 * depth behind four 16-bit samples.
 */
#include "utilities/intimageops.h"

#include "utilities/colortransformset.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Pixel = std::array<uint16_t, 4>;

// Reads any format as four 16-bit samples. Starting from zeros keeps the comparison defined even
// for a sample that the call leaves alone.
Pixel read16(const IntImage& image, int x, int y)
{
    Pixel p{};
    image.pixel16(x, y, p.data());
    return p;
}

// Takes 16-bit samples whatever the image's depth. Tests on 8-bit images pass multiples of 257,
// because 123 * 257 is the 16-bit form of the byte 123 and comes back as exactly 123.
void fillWith(IntImage& image, Pixel p)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel16(x, y, p.data());
}

// A grey 16-bit image with a pattern that no two box sizes blur alike.
IntImage patternGrey(int w, int h)
{
    IntImage image(w, h, IntImage::Grey, IntImage::Depth16);
    // The step wraps at 60000, so neighbours differ strongly: sample 7 is 55433 and sample 8 is
    // 63352 - 60000 = 3352.
    for (int i = 0; i < w * h; ++i)
        image.data16()[i] = static_cast<uint16_t>((i * 7919) % 60000);
    return image;
}

// Straightforward box pass: every output sample is the truncated mean of the 2p + 1
// samples around it, the line's ends repeated; rows first, then columns.
void referenceBoxPass(IntImage& image, int p)
{
    const int w = image.width;
    const int h = image.height;
    // Reading from a snapshot keeps samples already written in this pass out of the sums of their
    // neighbours.
    std::vector<uint16_t> copy(image.data16(), image.data16() + w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint64_t sum = 0;
            for (int j = -p; j <= p; ++j)
                sum += copy[y * w + std::clamp(x + j, 0, w - 1)];
            // Integer division drops the remainder, and it does so once per direction. Summing the
            // whole square and dividing once could give different values.
            image.data16()[y * w + x] = static_cast<uint16_t>(sum / (2 * p + 1));
        }
    // The second snapshot must be taken after the rows are finished, since the columns average the
    // row results and not the original picture.
    copy.assign(image.data16(), image.data16() + w * h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            uint64_t sum = 0;
            for (int j = -p; j <= p; ++j)
                sum += copy[std::clamp(y + j, 0, h - 1) * w + x];
            image.data16()[y * w + x] = static_cast<uint16_t>(sum / (2 * p + 1));
        }
}

// The radius is divided over three passes, with the remainder going to the later ones: 10 gives 3,
// 3, 4 and 31 gives 10, 10, 11. Radii 1 and 2 leave passes of size 0, which would change nothing
// and so are left out of the expected lists.
TEST(BoxBlur3Test, SplitsTheRadiusIntoThreePasses)
{
    struct Case {
        int radius;
        std::vector<int> passes;
        int width = 23;
        int height = 9;
    };
    // Radii past the picture's sides too: the windows then start with runs of end pixels.
    const Case cases[] = {{1, {1}},         {2, {1, 1}},          {3, {1, 1, 1}},          {4, {1, 1, 2}},
                          {6, {2, 2, 2}},   {10, {3, 3, 4}},      {100, {33, 33, 34}, 1, 40},
                          {75, {25, 25, 25}, 23, 9}, {31, {10, 10, 11}, 5, 2}};
    for (const Case& c : cases) {
        // Both images are built from the same formula, so they start out identical and differ
        // afterwards just by the route taken.
        IntImage blurred = patternGrey(c.width, c.height);
        IntImage expected = patternGrey(c.width, c.height);
        boxBlur3(blurred, c.radius);
        for (int p : c.passes)
            referenceBoxPass(expected, p);
        EXPECT_TRUE(std::equal(blurred.data16(), blurred.data16() + c.width * c.height, expected.data16()))
            << c.radius;
    }
}

// A constant image has to survive truncation unharmed: the sum of n equal samples divided by n
// leaves no remainder, so 123 stays 123 even where the window runs past the edges.
TEST(BoxBlur3Test, ZeroRadiusAndConstantImagesStay)
{
    IntImage image = patternGrey(8, 8);
    const IntImage original = image;
    boxBlur3(image, 0);
    EXPECT_TRUE(std::equal(image.data16(), image.data16() + 64, original.data16()));

    IntImage flat(9, 7, IntImage::RGB, IntImage::Depth8);
    fillWith(flat, {123 * 257, 45 * 257, 6 * 257, 65535});
    boxBlur3(flat, 5);
    // The step of 3 visits the red sample of each pixel.
    for (std::size_t i = 0; i < flat.sampleCount(); i += 3)
        ASSERT_EQ(flat.data8()[i], 123);
}

// Colour is averaged in proportion to alpha, and the line's ends are repeated. In the middle pixel
// alpha is (255 + 0 + 255) / 3 = 170, while red and blue each come from one of two opaque
// neighbours, 255 / 2 = 127. The green pixel has alpha 0, so its 255 appears nowhere in the
// result.
TEST(BoxBlur3Test, TransparentPixelsLendNoColour)
{
    IntImage line(3, 1, IntImage::RGBA, IntImage::Depth8);
    const uint8_t samples[12] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255};
    std::copy(samples, samples + 12, line.data8());
    boxBlur3(line, 1);
    const uint8_t expected[12] = {255, 0, 0, 170, 127, 0, 127, 170, 0, 0, 255, 170};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(line.data8()[i], expected[i]) << i;
}

// A shadow can show only through transparency. Both an image without an alpha channel and one
// whose alpha is full everywhere must therefore come back byte for byte the same, even with an
// opaque black shadow.
TEST(AddShadowTest, OnlyImagesWithTransparencyChange)
{
    IntImage rgb(4, 4, IntImage::RGB, IntImage::Depth8);
    fillWith(rgb, {257, 514, 771, 65535});
    IntImage opaque(4, 4, IntImage::RGBA, IntImage::Depth8);
    fillWith(opaque, {257, 514, 771, 65535});
    const IntImage rgbBefore = rgb;
    const IntImage opaqueBefore = opaque;
    addShadow(rgb, 2, {0.0, 0.0, 0.0, 1.0});
    addShadow(opaque, 2, {0.0, 0.0, 0.0, 1.0});
    EXPECT_TRUE(std::equal(rgb.data8(), rgb.data8() + rgb.byteCount(), rgbBefore.data8()));
    EXPECT_TRUE(std::equal(opaque.data8(), opaque.data8() + opaque.byteCount(), opaqueBefore.data8()));
}

// The same picture is used twice, first with shadow opacity 0 to see the colours alone, then with
// an opaque black shadow to see the blurred alpha.
TEST(AddShadowTest, ComposesThePictureOverItsShadow)
{
    // Left half opaque grey, right half transparent.
    IntImage image(6, 1, IntImage::RGBA, IntImage::Depth8);
    for (int x = 0; x < 6; ++x) {
        const uint8_t a = x < 3 ? 255 : 0;
        const uint8_t p[4] = {33, 100, 200, a};
        std::copy(p, p + 4, image.data8() + x * 4);
    }
    // The copy is taken before any shadow is drawn, so the second call further down also starts
    // from the plain picture.
    IntImage faint = image;
    addShadow(faint, 1, {0.5, 0.25, 1.0, 0.0});
    // Where the picture is transparent the stored colour is the shadow's, truncated to 8 bits: 0.5
    // * 255 = 127.5 becomes 127 and 0.25 * 255 = 63.75 becomes 63. The picture's own 33, 100, 200
    // is gone there, although alpha stays 0.
    for (int x = 3; x < 6; ++x) {
        const uint8_t* p = faint.data8() + x * 4;
        EXPECT_EQ(p[0], 127);
        EXPECT_EQ(p[1], 63);
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], 0) << "opacity 0 leaves no shadow";
    }
    // Opaque pixels keep their colour up to the one-lower values of the normalised form.
    EXPECT_EQ(faint.data8()[0], 32);
    EXPECT_EQ(faint.data8()[1], 100);
    EXPECT_EQ(faint.data8()[3], 255);

    addShadow(image, 1, {0.0, 0.0, 0.0, 1.0});
    // The blurred alpha next to the edge is (255 + 0 + 0) / 3, one further 0.
    EXPECT_EQ(image.data8()[3 * 4 + 3], 85);
    EXPECT_EQ(image.data8()[4 * 4 + 3], 0);
    EXPECT_EQ(image.data8()[3 * 4 + 0], 0);
}

TEST(PaintSoftEllipseTest, FullCoreLinearFallOffAndNothingOutside)
{
    IntImage image(31, 31, IntImage::RGBA, IntImage::Depth16);
    fillWith(image, {0, 0, 0, 65535});
    paintSoftEllipse(image, 15, 15, {1.0, 1.0, 1.0, 1.0}, 10.0f, 10.0f, 0.5f);
    struct Case {
        int x, y;
        uint16_t red;
    };
    // Distance 7.5 is halfway through the fall-off from 5 to 10.
    for (const Case c : {Case{15, 15, 65535}, Case{20, 15, 65535}, Case{15, 25, 0}, Case{26, 15, 0}, Case{0, 0, 0}}) {
        EXPECT_EQ(read16(image, c.x, c.y)[0], c.red) << c.x << "," << c.y;
    }
    // With a core of 0 the fall-off starts at the centre itself. Exact arithmetic would give 65535
    // * 2 / 3 = 43690 at distance 5, so the expected 43689 ties the routine to single precision.
    IntImage half(16, 1, IntImage::RGBA, IntImage::Depth16);
    fillWith(half, {0, 0, 0, 65535});
    paintSoftEllipse(half, 0, 0, {1.0, 1.0, 1.0, 1.0}, 15.0f, 15.0f, 0.0f);
    EXPECT_EQ(read16(half, 5, 0)[0], 43689) << "1 - 5 / 15 in single precision, times 65535";
    EXPECT_EQ(read16(half, 15, 0)[0], 0);

    IntImage untouched(8, 8, IntImage::RGBA, IntImage::Depth8);
    fillWith(untouched, {0, 0, 0, 65535});
    // Centred at x = -20 with a radius of 5, the ellipse ends at -15, so clipping leaves nothing
    // to paint.
    paintSoftEllipse(untouched, -20, 3, {1.0, 1.0, 1.0, 1.0}, 5.0f, 5.0f, 0.5f);
    for (std::size_t i = 0; i < untouched.sampleCount(); i += 4)
        ASSERT_EQ(untouched.data8()[i], 0);
}

TEST(PaintSoftEllipseTest, RowsStopAtTheIntegerPartsOfTheCentrePlusMinusRx)
{
    // rx 2.5 with ry 5: the rows visited are trunc(5 - 2.5) = 2 to trunc(5 + 2.5) = 7,
    // so the tall ellipse reaches row 2 but is cut before row 8. Strengths are single
    // precision: at distance 2 of 2.5, 1 - 0.8f falls just short of 0.2.
    IntImage image(11, 11, IntImage::RGBA, IntImage::Depth16);
    fillWith(image, {0, 0, 0, 65535});
    paintSoftEllipse(image, 5, 5, {1.0, 1.0, 1.0, 1.0}, 2.5f, 5.0f, 0.0f);
    struct Case {
        int x, y;
        uint16_t red;
    };
    // Rows 2 and 8 both lie 3 from the centre, a strength of 1 - 3 / 5 = 0.4, yet just row 2 is
    // painted. Row 1 would have 0.2 by distance alone and is cut as well. In the other direction
    // (2, 5) is 3 away with rx 2.5 and lies outside the ellipse.
    for (const Case c : {Case{5, 1, 0}, Case{5, 2, 26213}, Case{5, 7, 39321}, Case{5, 8, 0}, Case{5, 5, 65535},
                         Case{2, 5, 0}, Case{7, 5, 13106}}) {
        EXPECT_EQ(read16(image, c.x, c.y)[0], c.red) << c.x << "," << c.y;
    }
}

// The healed colour is checked with a margin, not exactly, because it is mixed from the
// surroundings. The spot is black, so values above 39000 and 29000 mean that almost nothing of it
// is left.
TEST(RetouchSpotTest, HealsASpotFromItsSurroundings)
{
    IntImage region(60, 60, IntImage::RGBA, IntImage::Depth16);
    fillWith(region, {40000, 30000, 20000, 65535});
    for (int y = 28; y < 32; ++y)
        for (int x = 28; x < 32; ++x) {
            const Pixel spot = {0, 0, 0, 65535};
            region.setPixel16(x, y, spot.data());
        }
    retouchSpot(region, 30, 30, 10.0f);
    const Pixel healed = read16(region, 30, 30);
    EXPECT_GT(healed[0], 39000);
    EXPECT_GT(healed[1], 29000);
    EXPECT_EQ(healed[3], 65535);
    // Nothing beyond the patches' reach changes.
    EXPECT_EQ(read16(region, 2, 2), (Pixel{40000, 30000, 20000, 65535}));
    EXPECT_EQ(read16(region, 57, 57), (Pixel{40000, 30000, 20000, 65535}));

    // Near the region's corner the patches reach outside; that part lends nothing.
    IntImage corner(20, 20, IntImage::RGBA, IntImage::Depth16);
    fillWith(corner, {40000, 30000, 20000, 65535});
    // On a flat image a correct repair is invisible. If the area outside were counted as black or
    // transparent pixels, colour or alpha near the corner would drop by far more than the rounding
    // tolerance of 2.
    retouchSpot(corner, 2, 2, 8.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const Pixel p = read16(corner, x, y);
            ASSERT_NEAR(p[0], 40000, 2) << x << "," << y;
            ASSERT_NEAR(p[3], 65535, 2) << x << "," << y;
        }
}

// The scale is the smaller of 4000 / 100 = 40 and 3000 / 100 = 30 source pixels per target pixel.
// That keeps 3000 columns and cuts 500 on each side, so target column i is sampled around 500 + 30
// * i.
TEST(ScaleToFillTest, CropsTheExcessEquallyAndSamplesByTheFootprint)
{
    IntImage source(4000, 3000, IntImage::RGB, IntImage::Depth8);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x) {
            uint8_t* p = source.data8() + (static_cast<std::size_t>(y) * 4000 + x) * 3;
            // Red varies in both directions to expose a shifted sample, green marks the columns
            // that get cut off, and blue follows the row.
            p[0] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
            p[1] = static_cast<uint8_t>(x < 500 || x >= 3500 ? 255 : 0);
            p[2] = static_cast<uint8_t>(y % 256);
        }
    // Without a target the function allocates the image and the caller owns it, hence the delete
    // at the end.
    IntImage* target = scaleToFill(source, 100, 100, nullptr);
    ASSERT_EQ(target->width, 100);
    ASSERT_EQ(target->height, 100);
    EXPECT_EQ(target->layout, IntImage::RGB);
    for (const std::array<int, 2> at : {std::array<int, 2>{0, 0}, {1, 0}, {37, 81}, {99, 99}}) {
        const int i = at[0];
        const int j = at[1];
        Pixel expected = {0, 0, 0, 65535};
        sampleArea(source, 500.0f + 30.0f * i, 30.0f * j, 30.0f * 1.18f, expected.data());
        Pixel got = read16(*target, i, j);
        // Just the high bytes are compared, since the target stores 8 bits while sampleArea
        // delivers 16.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[k] >> 8, expected[k] >> 8) << i << "," << j << " sample " << k;
    }
    // The footprint is 30 * 1.18 = 35.4 wide. Around column 0 it spans about 482 to 518 and so
    // touches the green before 500; around column 1 it starts at about 512, and around column 98
    // it ends at about 3458, short of 3500.
    EXPECT_GT(read16(*target, 0, 50)[1], 0) << "the first column's area reaches into the cut-off part";
    // Columns a little inside the kept area see none of the cut-off green.
    EXPECT_EQ(read16(*target, 1, 50)[1], 0);
    EXPECT_EQ(read16(*target, 98, 50)[1], 0);
    delete target;
}

// A zero or negative side counts as no size given, even when the other side is valid. The supplied
// target is returned itself, after growing from 1 x 1 to the source's 5 x 3.
TEST(ScaleToFillTest, OwnSizeOrNoSizeCopiesTheSource)
{
    IntImage source(5, 3, IntImage::RGBA, IntImage::Depth16);
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        source.data16()[i] = static_cast<uint16_t>(i * 1000);
    for (const std::array<int, 2> size : {std::array<int, 2>{5, 3}, {0, 7}, {4, -1}}) {
        IntImage target(1, 1, IntImage::RGBA, IntImage::Depth16);
        ASSERT_EQ(scaleToFill(source, size[0], size[1], &target), &target);
        ASSERT_EQ(target.width, 5);
        ASSERT_EQ(target.height, 3);
        EXPECT_TRUE(std::equal(target.data16(), target.data16() + target.sampleCount(), source.data16()))
            << size[0] << " x " << size[1];
    }
}

// scaleToFill's area rows against sampleArea pixel by pixel, in every format: noise with
// flat patches (the pixels that all match keep their exact value) each with one odd pixel
// inside, partial alpha and a transparent band wider than a footprint, on geometries
// with exact offsets and steps.
TEST(ScaleToFillTest, AreaRowsGiveThePerPixelRoutinesPixels)
{
    // cx and cy are the source position of the first target pixel and e is the step between target
    // pixels. For 640 x 250 to 64 x 32 the step is the smaller of 10 and 7.8125; 64 * 7.8125 = 500
    // columns are kept, so cx is (640 - 500) / 2 = 70.
    struct Geometry
    {
        int sourceWidth, sourceHeight, width, height;
        float cx, cy, e;
    };
    const Geometry geometries[] = {
        {640, 250, 64, 32, 70.0f, 0.0f, 7.8125f}, // wide source, cropped left and right
        {250, 640, 32, 64, 0.0f, 70.0f, 7.8125f}, // tall source, cropped top and bottom
        {130, 90, 40, 40, 20.0f, 0.0f, 2.25f},    // just above the widened footprint
        {96, 40, 64, 32, 8.0f, 0.0f, 1.25f},      // footprint between 1 and 2
    };
    const std::array<int, 2> formats[] = {{IntImage::RGB, IntImage::Depth8},  {IntImage::RGB, IntImage::Depth16},
                                          {IntImage::RGBA, IntImage::Depth8}, {IntImage::RGBA, IntImage::Depth16},
                                          {IntImage::Grey, IntImage::Depth8}, {IntImage::Grey, IntImage::Depth16}};
    for (const Geometry& g : geometries)
        for (const auto& [layout, depth] : formats) {
            IntImage source(g.sourceWidth, g.sourceHeight, layout, depth);
            // The seed is set anew for each geometry and format, so a failing combination sees the
            // same noise whichever others run before it.
            uint32_t state = 99;
            for (int y = 0; y < g.sourceHeight; ++y)
                for (int x = 0; x < g.sourceWidth; ++x) {
                    Pixel p;
                    for (uint16_t& v : p) {
                        state = state * 1664525u + 1013904223u;
                        v = static_cast<uint16_t>(state >> 16);
                    }
                    // The picture is divided into 24 x 24 tiles, and a third of them are flat. The
                    // pixel at offset (12, 12) in such a tile is the odd one; its alpha is 0 or
                    // 30000 depending on the tile's column.
                    if ((x / 24 + y / 24) % 3 == 0 && (x % 24 != 12 || y % 24 != 12))
                        p = {20000, 30000, 40000, 65535};
                    else if ((x / 24 + y / 24) % 3 == 0)
                        p = {21000, 29000, 41000, x % 48 < 24 ? uint16_t(0) : uint16_t(30000)};
                    else if ((x / 5 + y / 3) % 4 == 0)
                        p[3] = 65535;
                    // This comes last so that it overrides the flat tiles and the opaque blocks
                    // too. The largest footprint is about 7.8 * 1.18 = 9.2 pixels, so some areas
                    // fall wholly inside these 30 rows.
                    if (y < 30)
                        p[3] = 0;
                    source.setPixel16(x, y, p.data());
                }
            // The widening applies to steps above 2: 2.25 becomes about 2.66, while 1.25 is used
            // as it is.
            const float footprint = g.e > 2.0f ? g.e * 1.18f : g.e;
            IntImage expected(g.width, g.height, layout, depth);
            for (int j = 0; j < g.height; ++j)
                for (int i = 0; i < g.width; ++i) {
                    // The pixel has to be reset each time, because sampleArea leaves the colour
                    // samples alone when nothing in the area is covered. Otherwise the previous
                    // pixel's colour would slip into the expected image.
                    Pixel p = {0, 0, 0, 65535};
                    sampleArea(source, g.cx + g.e * i, g.cy + g.e * j, footprint, p.data());
                    expected.setPixel16(i, j, p.data());
                }
            IntImage got(1, 1, layout, depth);
            scaleToFill(source, g.width, g.height, &got);
            // The mismatch search takes its length from the first range alone, so unequal sizes
            // must stop the test before it reads past the second.
            ASSERT_EQ(got.byteCount(), expected.byteCount());
            const auto* a = static_cast<const uint8_t*>(got.data);
            const auto* b = static_cast<const uint8_t*>(expected.data);
            // Without a difference this equals the byte count. Otherwise the message turns it into
            // a position: byte 1040 with 8 bytes per pixel and width 64 is pixel 130, that is
            // column 2, row 2.
            const std::size_t at = std::mismatch(a, a + got.byteCount(), b).first - a;
            const std::size_t pixelBytes = got.byteCount() / (static_cast<std::size_t>(g.width) * g.height);
            EXPECT_EQ(at, got.byteCount()) << g.sourceWidth << " x " << g.sourceHeight << " to " << g.width << " x "
                                           << g.height << ", layout " << layout << " depth " << depth
                                           << ": pixel " << at / pixelBytes % g.width << ","
                                           << at / pixelBytes / g.width;
        }
}

TEST(IntSampleAreaTest, TransparentPixelsOnlyCountTowardsCoverage)
{
    // Columns 0 and 1 opaque red, column 2 transparent green.
    IntImage image(4, 4, IntImage::RGBA, IntImage::Depth16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Pixel p = x == 2 ? Pixel{0, 60000, 0, 0} : Pixel{60000, 0, 0, 65535};
            image.setPixel16(x, y, p.data());
        }
    Pixel out = {1, 2, 3, 4};
    // Weights 0.5, 1, 0.5 per axis over columns and rows 0..2: the green lends nothing,
    // the alpha is sum(trunc(65535 w)) / 4.
    sampleArea(image, 1.5f, 1.5f, 2.0f, out.data());
    // The six opaque pixels weigh 0.25, 0.5, 0.25 in column 0 and 0.5, 1, 0.5 in column 1.
    // Truncated one by one they add up to 196602, and a quarter of that is 49150, one less than
    // 65535 * 0.75 truncated once.
    EXPECT_EQ(out, (Pixel{60000, 0, 0, 49150}));

    IntImage clear(2, 2, IntImage::RGBA, IntImage::Depth8);
    fillWith(clear, {257, 257, 257, 0});
    out = {1, 2, 3, 4};
    sampleArea(clear, 0.5f, 0.5f, 2.0f, out.data());
    EXPECT_EQ(out, (Pixel{1, 2, 3, 0})) << "only alpha is written when nothing is covered";
}

// Positions outside the image take the closest edge pixel, so (5, -3) reads the top right 1000 and
// (-4, 9) the bottom left 2000. Midway between all four pixels the result is their mean, 6000 / 4
// = 1500.
TEST(IntSampleAreaTest, NearestAndBilinearClampToTheImage)
{
    IntImage image(2, 2, IntImage::Grey, IntImage::Depth16);
    const uint16_t values[4] = {0, 1000, 2000, 3000};
    std::copy(values, values + 4, image.data16());
    Pixel out{};
    sampleArea(image, 5.0f, -3.0f, 1.0f, out.data());
    EXPECT_EQ(out[0], 1000);
    sampleArea(image, 0.5f, 0.5f, 0.5f, out.data());
    EXPECT_EQ(out[0], 1500);
    sampleArea(image, -4.0f, 9.0f, 0.5f, out.data());
    EXPECT_EQ(out[0], 2000);

    IntImage rgba(2, 1, IntImage::RGBA, IntImage::Depth16);
    const Pixel a = {65535, 0, 0, 65535};
    const Pixel b = {0, 0, 0, 0};
    rgba.setPixel16(0, 0, a.data());
    rgba.setPixel16(1, 0, b.data());
    sampleArea(rgba, 0.5f, 0.0f, 0.5f, out.data());
    // Halfway between the two pixels alpha is 65535 / 2 truncated. Red is divided by that coverage
    // again and stays full; a plain mean of the colours would have given a dark 32767.
    EXPECT_EQ(out, (Pixel{65535, 0, 0, 32767})) << "premultiplied: no dark fringe";
}

TEST(PasteOverTest, OnlyThePartInsideIsComposited)
{
    IntImage target(15, 15, IntImage::RGBA, IntImage::Depth8);
    fillWith(target, {0, 0, 65535, 65535});
    IntImage source(20, 20, IntImage::RGBA, IntImage::Depth8);
    fillWith(source, {65535, 0, 0, 65535});
    // The 20 x 20 source then covers -10 to 9 on both axes, which leaves target pixels 0 to 9 to
    // be painted.
    pasteOver(target, source, -10, -10);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool inside = x < 10 && y < 10;
            ASSERT_EQ(read16(target, x, y)[0], inside ? 65535 : 0) << x << "," << y;
            ASSERT_EQ(read16(target, x, y)[2], inside ? 0 : 65535) << x << "," << y;
        }
    pasteOver(target, source, 15, 3); // entirely right of the target
    EXPECT_EQ(read16(target, 14, 5)[0], 0);
}

// Colour is weighted by alpha. In the 16-bit case the source covers 0.2 and the target 0.5 * 0.8 =
// 0.4 of the rest, so alpha is 0.6, or 39321, and red is (65535 * 0.2 + 10000 * 0.4) / 0.6 =
// 28511. Over a transparent target the source's colour and alpha come out unchanged, and a fully
// transparent source changes nothing.
TEST(PasteOverTest, CompositesByAlphaInEveryFormatPair)
{
    struct Case {
        const char* what;
        int targetLayout, targetDepth, sourceLayout, sourceDepth;
        Pixel target, source, expected;
    };
    const Case cases[] = {
        {"8-bit fast path", IntImage::RGBA, IntImage::Depth8, IntImage::RGBA, IntImage::Depth8,
         {0, 0, 255 * 257, 65535}, {255 * 257, 0, 0, 51 * 257}, {51 * 257, 0, 204 * 257, 65535}},
        {"over a transparent target", IntImage::RGBA, IntImage::Depth8, IntImage::RGBA, IntImage::Depth8,
         {0, 0, 255 * 257, 0}, {255 * 257, 0, 0, 51 * 257}, {255 * 257, 0, 0, 51 * 257}},
        {"16-bit fast path", IntImage::RGBA, IntImage::Depth16, IntImage::RGBA, IntImage::Depth16,
         {10000, 0, 65535, 32768}, {65535, 0, 0, 13107}, {28511, 0, 43690, 39321}},
        {"mixed depths through 16 bits", IntImage::RGBA, IntImage::Depth16, IntImage::RGBA, IntImage::Depth8,
         {0, 0, 65535, 65535}, {65535, 0, 0, 0}, {0, 0, 65535, 65535}},
        {"a source without alpha is copied", IntImage::RGBA, IntImage::Depth16, IntImage::RGB, IntImage::Depth8,
         {1, 2, 3, 4}, {10 * 257, 20 * 257, 30 * 257, 65535}, {10 * 257, 20 * 257, 30 * 257, 65535}},
    };
    for (const Case& c : cases) {
        IntImage target(1, 1, c.targetLayout, c.targetDepth);
        IntImage source(1, 1, c.sourceLayout, c.sourceDepth);
        target.setPixel16(0, 0, c.target.data());
        source.setPixel16(0, 0, c.source.data());
        pasteOver(target, source, 0, 0);
        EXPECT_EQ(read16(target, 0, 0), c.expected) << c.what;
    }
}

// Converts between a linear RGB profile and sRGB, which share their primaries but not their tone
// curve, so mid-tones move clearly. The expected values come from running the same transforms on a
// single pixel.
TEST(IntColorTransformTest, ConvertsColourSamplesAndLeavesAlpha)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // All three entries point to the one curve, which is why it is freed just once at the end.
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE linearRgb = cmsCreateRGBProfile(&white, &primaries, curves);
    ColorTransformSet set;
    set.profileKind = 4;
    set.forward8 = cmsCreateTransform(linearRgb, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    set.reverse8 = cmsCreateTransform(srgb, TYPE_RGB_8, linearRgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    set.forward16 = cmsCreateTransform(linearRgb, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    set.reverse16 = cmsCreateTransform(srgb, TYPE_RGB_16, linearRgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    set.ready = true;

    IntImage rgb(3, 2, IntImage::RGB, IntImage::Depth8);
    IntImage rgba(3, 2, IntImage::RGBA, IntImage::Depth8);
    fillWith(rgb, {64 * 257, 128 * 257, 32 * 257, 65535});
    fillWith(rgba, {64 * 257, 128 * 257, 32 * 257, 100 * 257});
    uint8_t expected[3] = {64, 128, 32};
    cmsDoTransform(set.forward8, expected, expected, 1);
    // If the transform left this colour as it was, the checks below would pass even when nothing
    // had been converted.
    ASSERT_NE(expected[0], 64);
    // The transforms are built for three samples per pixel, so the RGBA image shows that the
    // fourth is stepped over and its 100 kept.
    applyColorTransform(rgb, set);
    applyColorTransform(rgba, set);
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rgb.data8()[i * 3 + k], expected[k]);
            EXPECT_EQ(rgba.data8()[i * 4 + k], expected[k]);
        }
        EXPECT_EQ(rgba.data8()[i * 4 + 3], 100);
    }

    IntImage deep(2, 1, IntImage::RGBA, IntImage::Depth16);
    fillWith(deep, {30000, 30000, 30000, 5});
    uint16_t deepExpected[3] = {30000, 30000, 30000};
    cmsDoTransform(set.reverse16, deepExpected, deepExpected, 1);
    applyReverseColorTransform(deep, set);
    EXPECT_EQ(read16(deep, 1, 0), (Pixel{deepExpected[0], deepExpected[1], deepExpected[2], 5}));

    // The display's own profile, no colour management and an unready set change nothing.
    for (const std::array<int, 2> kindReady : {std::array<int, 2>{2, 1}, {0, 1}, {4, 0}}) {
        // The transform handles stay valid here, so the kind or the ready flag alone has to hold
        // the conversion back.
        set.profileKind = kindReady[0];
        set.ready = kindReady[1] != 0;
        IntImage same(1, 1, IntImage::RGB, IntImage::Depth8);
        fillWith(same, {64 * 257, 128 * 257, 32 * 257, 65535});
        applyColorTransform(same, set);
        EXPECT_EQ(same.data8()[0], 64) << kindReady[0];
    }
    cmsDeleteTransform(set.forward8);
    cmsDeleteTransform(set.reverse8);
    cmsDeleteTransform(set.forward16);
    cmsDeleteTransform(set.reverse16);
    cmsFreeToneCurve(linear);
    cmsCloseProfile(linearRgb);
    cmsCloseProfile(srgb);
}

// The flag decides about alpha: true keeps the 444 already there, false writes 0.25 * 65535
// truncated, 16383. A grey image takes the first component, so 0.5 gives 127 and the 1.0 values
// have no effect.
TEST(FillAndMirrorTest, FillWritesTheChosenSamples)
{
    IntImage rgba(2, 2, IntImage::RGBA, IntImage::Depth16);
    fillWith(rgba, {1, 2, 3, 444});
    fill(rgba, {1.0, 0.5, 0.0, 0.25}, true);
    EXPECT_EQ(read16(rgba, 1, 1), (Pixel{65535, 32767, 0, 444}));
    fill(rgba, {1.0, 0.5, 0.0, 0.25}, false);
    EXPECT_EQ(read16(rgba, 0, 1), (Pixel{65535, 32767, 0, 16383}));

    IntImage grey(2, 1, IntImage::Grey, IntImage::Depth8);
    fill(grey, {0.5, 1.0, 1.0, 1.0}, false);
    EXPECT_EQ(grey.data8()[1], 127);
}

// Whole pixels change places while the samples inside each keep their order, so the row 0 to 8
// starts with 6, 7, 8. The odd width leaves a middle column that has to stay put.
TEST(FillAndMirrorTest, MirrorSwapsColumnsAndTwiceRestores)
{
    IntImage image(3, 2, IntImage::RGB, IntImage::Depth8);
    for (int i = 0; i < 18; ++i)
        image.data8()[i] = static_cast<uint8_t>(i);
    const IntImage original = image;
    mirrorHorizontally(image);
    const uint8_t firstRow[9] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
    EXPECT_TRUE(std::equal(firstRow, firstRow + 9, image.data8()));
    mirrorHorizontally(image);
    EXPECT_TRUE(std::equal(image.data8(), image.data8() + 18, original.data8()));
}

} // namespace
