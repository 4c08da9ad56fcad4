/*
 * Checks per-pixel colour arithmetic in its float and byte forms: histograms, HSL and HSV
 * conversion, blends, exposure, saturation, luminance, alpha compositing, dab painting, disc blur
 * and the step to an integer image. Most tests build a one-pixel image, let a function change it
 * in place and compare the channels with values worked out by hand. Float results are compared
 * exactly where a function must leave a value alone, and with a small tolerance where rounding is
 * expected. Byte results also show where fractions are truncated and where values are clamped.
 */
#include "filters/engine/pixelops.h"

#include "utilities/curve.h"
#include "utilities/intimage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// The length of the list sets the channel count: one sample makes a grey pixel, three RGB and four
// RGBA. Functions that take the image along with a pixel pointer can read the layout from it.
FloatImage floatPixel(std::initializer_list<float> samples)
{
    FloatImage image(1, 1, static_cast<int>(samples.size()));
    int k = 0;
    for (float s : samples)
        image.buffer[k++] = s;
    return image;
}

// Takes int so that callers need no casts. Values have to lie within 0 to 255, since the cast to
// uint8_t wraps anything else.
ByteImage bytePixel(std::initializer_list<int> samples)
{
    ByteImage image(1, 1, static_cast<int>(samples.size()));
    int k = 0;
    for (int s : samples)
        image.buffer[k++] = static_cast<uint8_t>(s);
    return image;
}

} // namespace

TEST(LuminanceHistogram, BinsTruncateAndOutOfRangeIsDropped)
{
    struct Case
    {
        float sample;
        int bin; // -1: not counted
    };
    // Truncation goes toward zero, so -0.5 still lands in bin 0 while -1.0 is dropped. NaN belongs
    // to no bin and must not be used as an index.
    const Case cases[] = {{255.0f, 255}, {256.0f, -1}, {-0.5f, 0}, {-1.0f, -1}, {17.9f, 17}, {NAN, -1}};
    for (const Case& c : cases) {
        const FloatImage image = floatPixel({c.sample});
        GrowArray<int> histogram;
        histogram.append(99); // stale content is discarded
        luminanceHistogramFloat(image, histogram);
        ASSERT_EQ(histogram.count, 256);
        // The sum over all bins shows that a dropped sample was not counted in some other bin,
        // such as the first or the last.
        int total = 0;
        for (int i = 0; i < 256; ++i)
            total += histogram[i];
        EXPECT_EQ(total, c.bin < 0 ? 0 : 1) << c.sample;
        if (c.bin >= 0) {
            EXPECT_EQ(histogram[c.bin], 1) << c.sample;
        }
    }
}

TEST(LuminanceHistogram, ColourPixelsCountByRec601Luminance)
{
    ByteImage image(3, 1, 3);
    const uint8_t samples[] = {255, 0, 0, 0, 255, 0, 10, 10, 10};
    std::copy(std::begin(samples), std::end(samples), image.buffer);
    GrowArray<int> histogram;
    luminanceHistogramByte(image, histogram);
    EXPECT_EQ(histogram[76], 1);  // 0.299 * 255 = 76.245
    EXPECT_EQ(histogram[149], 1); // 0.587 * 255 = 149.685
    // A grey pixel must land exactly on its own level: a weighted sum of 9.9999 would be truncated
    // into bin 9.
    EXPECT_EQ(histogram[10], 1);
}

TEST(HslConversion, RedGreyAndRoundTrips)
{
    const float red[3] = {255, 0, 0};
    float h, s, l;
    rgbToHslFloat(red, h, s, l);
    // Pure red comes out as 360 and not 0, so the way back has to accept 360 as red too. Lightness
    // is the mean of largest and smallest channel, 0.5 on the unit scale.
    EXPECT_EQ(h, 360.0f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(l, 0.5f);
    uint8_t back[3];
    hslToRgbByte(h, s, l, back);
    EXPECT_EQ(back[0], 255);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 0);

    // Hues outside every sextant give the lightness grey.
    for (float hue : {-90.0f, 500.0f, NAN}) {
        float out[3];
        hslToRgbFloat(hue, 1.0f, 0.4f, out);
        EXPECT_EQ(out[0], 0.4f * 255.0f);
        EXPECT_EQ(out[2], 0.4f * 255.0f);
    }
    // The sextant is truncated toward zero: a hue just below 0 is sextant 0 with a
    // negative fraction, (v, m + k, m) with v = 0.8, m = 0, k = -0.4.
    {
        float out[3];
        hslToRgbFloat(-30.0f, 1.0f, 0.4f, out);
        EXPECT_FLOAT_EQ(out[0], 0.8f * 255.0f);
        // -30 / 60 = -0.5 truncates to sextant 0 and leaves the fraction -0.5, so k = 0.8 * -0.5 =
        // -0.4. The float form does not clamp, and green comes out as -102.
        EXPECT_FLOAT_EQ(out[1], -0.4f * 255.0f);
        EXPECT_EQ(out[2], 0.0f);
    }

    const uint8_t grey[3] = {90, 90, 90};
    rgbToHslByte(grey, h, s, l);
    // With equal channels there is no hue to compute; 0 is the agreed answer, which also sets grey
    // apart from red's 360.
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);

    const float black[3] = {0, 0, 0};
    rgbToHslFloat(black, h, s, l);
    EXPECT_EQ(l, 0.0f);
    // Black has neither lightness nor chroma, so a saturation taken as a plain quotient would be 0
    // / 0. The result must be 0 and not NaN.
    EXPECT_EQ(s, 0.0f);

    struct Case
    {
        uint8_t r, g, b;
        float hue;
    };
    // The last case by hand: the largest channel is red, the spread is 200 - 50 = 150, and the hue
    // is 60 * (100 - 50) / 150 = 20.
    const Case cases[] = {{0, 255, 0, 120}, {0, 0, 255, 240}, {255, 255, 0, 60}, {200, 100, 50, 20}};
    for (const Case& c : cases) {
        const uint8_t pixel[3] = {c.r, c.g, c.b};
        rgbToHslByte(pixel, h, s, l);
        EXPECT_NEAR(h, c.hue, 1e-3) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        float out[3];
        hslToRgbFloat(h, s, l, out);
        EXPECT_NEAR(out[0], c.r, 1e-3);
        EXPECT_NEAR(out[1], c.g, 1e-3);
        EXPECT_NEAR(out[2], c.b, 1e-3);
    }
}

TEST(HsvConversion, SaturationZeroIsGreyAndBytesTruncate)
{
    // 400 lies outside the circle but still gives grey, so zero saturation is settled before the
    // hue matters.
    for (float hue : {0.0f, 123.0f, 359.0f, 400.0f}) {
        float out[3];
        hsvToRgbFloat(hue, 0.0f, 0.4f, out);
        EXPECT_EQ(out[0], 0.4f * 255.0f);
        EXPECT_EQ(out[1], out[0]);
        EXPECT_EQ(out[2], out[0]);
    }
    float out[3];
    hsvToRgbFloat(0.0f, 1.0f, 1.0f, out);
    EXPECT_EQ(out[0], 255.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    // No wrap: 400 degrees takes the last sector's formula (value, p, q).
    hsvToRgbFloat(400.0f, 1.0f, 1.0f, out);
    EXPECT_EQ(out[0], 255.0f);
    EXPECT_EQ(out[1], 0.0f);

    uint8_t bytes[3];
    hsvToRgbByte(0.0f, 0.0f, 0.5f, bytes); // 127.5 truncates
    EXPECT_EQ(bytes[0], 127);
    const uint8_t orange[3] = {255, 128, 0};
    float h, s, v;
    // The function returns the hue and also stores it in h. The macro takes h by reference and
    // compares after the call, so both are the new value: 60 * 128 / 255 = 30.1176.
    EXPECT_EQ(rgbToHsvByte(orange, h, s, v), h);
    EXPECT_NEAR(h, 30.1176f, 1e-3);
    EXPECT_EQ(s, 1.0f);
}

TEST(ColourBlends, OverlayAndScreenEndPoints)
{
    struct Case
    {
        float pixel;
        ColorRGBA color;
        float amount;
        float expected;
    };
    // The colour and not the pixel decides between darkening and lightening. White takes 100 to
    // 255; if the pixel chose the branch, 100 would be doubled to 200 instead. Mid grey 127.5 is
    // the neutral colour, and amount 0 leaves the pixel alone.
    const Case overlay[] = {
        {100.0f, ColorRGBA(127.5f, 127.5f, 127.5f, 255), 1.0f, 100.0f},
        {100.0f, ColorRGBA(255, 255, 255, 255), 1.0f, 255.0f},
        {100.0f, ColorRGBA(0, 0, 0, 255), 1.0f, 0.0f},
        {100.0f, ColorRGBA(255, 255, 255, 255), 0.0f, 100.0f},
    };
    for (const Case& c : overlay) {
        FloatImage image = floatPixel({c.pixel, c.pixel, c.pixel});
        overlayBlendFloat(image, image.buffer, c.color, c.amount);
        EXPECT_NEAR(image.buffer[0], c.expected, 2e-5) << c.color.r;
        EXPECT_NEAR(image.buffer[2], c.expected, 2e-5) << c.color.r;
    }

    float p[3] = {100, 40, 250};
    screenBlendFloat(p, ColorRGBA(0, 0, 0, 255), 1.0f);
    EXPECT_NEAR(p[0], 100.0f, 2e-5);
    EXPECT_NEAR(p[1], 40.0f, 2e-5);
    screenBlendFloat(p, ColorRGBA(255, 255, 255, 255), 1.0f);
    EXPECT_NEAR(p[0], 255.0f, 2e-5);
    EXPECT_NEAR(p[2], 255.0f, 2e-5);

    uint8_t b[3] = {100, 100, 0};
    // Screening multiplies the distances to white: 255 - 155 * 155 / 255 = 160.78. Each channel
    // uses its own colour component, so green and blue stay put under a component of 0.
    screenBlendByte(b, ColorRGBA(100, 0, 0, 255), 1.0f);
    EXPECT_EQ(b[0], 160); // 160.78 truncated
    EXPECT_EQ(b[1], 100); // screening with black keeps the level
    EXPECT_EQ(b[2], 0);
    uint8_t white[3] = {0, 77, 255};
    screenBlendByte(white, ColorRGBA(255, 255, 255, 255), 1.0f);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    uint8_t half[3] = {100, 0, 0};
    screenBlendByte(half, ColorRGBA(100, 0, 0, 255), 0.5f);
    EXPECT_EQ(half[0], 130); // 100 + 0.5 * 60.78
    float f[3] = {100, 100, 0};
    screenBlendFloat(f, ColorRGBA(100, 0, 0, 255), 1.0f);
    // The float form keeps the fraction; cutting it off must give the same 160 as the byte form.
    EXPECT_EQ(static_cast<int>(f[0]), 160);
}

// Black keeps every level exactly and white gives exactly 255, at any level.
TEST(ColourBlends, ScreenWithBlackOrWhiteIsExact)
{
    // Steps of a quarter from 0 to 255 are exact in float, so an inequality comes from the blend
    // and not from the input.
    for (int level = 0; level <= 1020; ++level) {
        const float p = static_cast<float>(level) * 0.25f;
        float black[3] = {p, p, p};
        screenBlendFloat(black, ColorRGBA(0, 0, 0, 255), 1.0f);
        EXPECT_EQ(black[0], p) << p;
        float white[3] = {p, p, p};
        screenBlendFloat(white, ColorRGBA(255, 255, 255, 255), 1.0f);
        EXPECT_EQ(white[2], 255.0f) << p;
    }
}

TEST(ColourBlends, ByteBlendsClampAndMix)
{
    uint8_t p[3] = {200, 10, 100};
    // The colour counts as its distance from its own mean: +155, -100 and -55. That gives 355
    // clamped to 255, -90 clamped to 0, and 100 - 55 = 45.
    shiftByColorDeltaByte(p, ColorRGBA(255, 0, 45, 255), 1.0f); // mean 100
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 45);

    uint8_t q[3] = {200, 100, 255};
    // Each channel is scaled by colour / 255: 200 * 0, 100 * 1, and 255 * 0.5 = 127.5, which is
    // truncated.
    multiplyBlendByte(q, ColorRGBA(0, 255, 127.5f, 255), 1.0f);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 100);
    EXPECT_EQ(q[2], 127);

    // A grey or black colour hardly moves the hue: its amount is scaled by value x saturation.
    ByteImage image = bytePixel({200, 100, 50});
    hueBlendByte(image, image.buffer, ColorRGBA(128, 128, 128, 255), 1.0f);
    EXPECT_EQ(image.buffer[0], 200);
    EXPECT_EQ(image.buffer[1], 100);
    EXPECT_EQ(image.buffer[2], 50);
    FloatImage red = floatPixel({200, 100, 50});
    // Pure blue has value and saturation 1, so the full amount applies. The pixel has saturation
    // 150 / 200 = 0.75 and value 200, and blue hue with these gives (50, 50, 200).
    hueBlendFloat(red, red.buffer, ColorRGBA(0, 0, 255, 255), 1.0f);
    EXPECT_NEAR(red.buffer[0], 50.0f, 1e-3); // blue hue at the pixel's saturation and value
    EXPECT_NEAR(red.buffer[1], 50.0f, 1e-3);
    EXPECT_NEAR(red.buffer[2], 200.0f, 1e-3);
}

TEST(ColourBlends, ColorizeAndColorKeepAlphaAndFollowLuminance)
{
    // Black stays black under the colourise blend: V = 0.
    FloatImage black = floatPixel({0, 0, 0, 77});
    colorizeTowardColorFloat(black, black.buffer, ColorRGBA(255, 127, 0, 255), 1.0f);
    EXPECT_EQ(black.buffer[0], 0.0f);
    EXPECT_EQ(black.buffer[3], 77.0f);
    // White becomes the colour's value, fully desaturated.
    ByteImage white = bytePixel({255, 255, 255});
    colorizeTowardColorByte(white, white.buffer, ColorRGBA(255, 127, 0, 255), 1.0f);
    // Truncation may cost one step, hence 254 as the lower bound. Equal red and blue show that no
    // tint of the orange is left.
    EXPECT_GE(white.buffer[0], 254);
    EXPECT_EQ(white.buffer[0], white.buffer[2]);
    // The colour blend keeps the pixel's value, takes the colour's hue and saturation.
    FloatImage grey = floatPixel({128, 128, 128});
    colorBlendFloat(grey, grey.buffer, ColorRGBA(255, 0, 0, 255), 0.5f);
    EXPECT_NEAR(grey.buffer[0], 128.0f * 0.5f + 128.0f * 0.5f, 1e-3);
    // The full blend of grey 128 with red is (128, 0, 0); half of it mixed with half of the
    // original gives (128, 64, 64).
    EXPECT_NEAR(grey.buffer[1], 64.0f, 1e-3);
    ByteImage gb = bytePixel({128, 128, 128});
    colorBlendByte(gb, gb.buffer, ColorRGBA(255, 0, 0, 255), 1.0f);
    EXPECT_EQ(gb.buffer[0], 128);
    EXPECT_EQ(gb.buffer[1], 0);
}

TEST(ExposurePower, WorkedValues)
{
    struct FloatCase
    {
        float e, in, out;
    };
    // The figures fit a power curve on x = sample / 255: at 0.5 the exponent is 1 / 0.5 = 2, and
    // 0.5 squared is 0.25, or 63.75. Above 1 the curve is mirrored, giving 255 - 63.75 = 191.25.
    const FloatCase floats[] = {{1.0f, 127.5f, 127.5f}, {0.5f, 127.5f, 63.75f}, {1.5f, 127.5f, 191.25f}};
    for (const FloatCase& c : floats) {
        FloatImage image = floatPixel({c.in, c.in, c.in, 200});
        exposurePowerFloat(image, image.buffer, c.e);
        EXPECT_EQ(image.buffer[0], c.out) << c.e;
        EXPECT_EQ(image.buffer[2], c.out) << c.e;
        EXPECT_EQ(image.buffer[3], 200.0f) << "alpha is not a colour channel";
    }
    struct ByteCase
    {
        float e;
        int in, out;
    };
    // 127 at 1.5 mirrors 128 at 0.5: 255 - 64 = 191. At exposure 0 anything below full white falls
    // to 0, but 255 stays, because 1 to any power is 1; a plain multiplication would turn it
    // black.
    const ByteCase bytes[] = {{0.5f, 128, 64}, {1.5f, 127, 191}, {1.0f, 13, 13}, {0.0f, 254, 0}, {0.0f, 255, 255}};
    for (const ByteCase& c : bytes) {
        ByteImage image = bytePixel({c.in, c.in, c.in, 9});
        exposurePowerByte(image, image.buffer, c.e);
        EXPECT_EQ(image.buffer[0], c.out) << c.e << " " << c.in;
        EXPECT_EQ(image.buffer[3], 9);
    }
}

TEST(ExposureShift, DarkeningPullsTowardGreyBrighteningDoesNot)
{
    const float factor = std::pow(0.5f, 0.4f); // about 0.758
    FloatImage powered = floatPixel({200, 100, 50});
    exposurePowerFloat(powered, powered.buffer, 0.5f);
    // The grey to pull toward is the luminance after the power curve, not that of the original
    // pixel.
    const float lum = pixelLuminance(powered.buffer, 3);
    FloatImage shifted = floatPixel({200, 100, 50});
    exposureShiftFloat(shifted, shifted.buffer, 0.5f);
    // Comparing distances to that grey isolates the desaturation: each channel must keep its side
    // of the grey and shrink by the same factor.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(shifted.buffer[k] - lum, factor * (powered.buffer[k] - lum), 1e-4) << k;

    FloatImage bright = floatPixel({200, 100, 50});
    FloatImage brightPower = floatPixel({200, 100, 50});
    exposureShiftFloat(bright, bright.buffer, 1.5f);
    exposurePowerFloat(brightPower, brightPower.buffer, 1.5f);
    // Exact equality, since above 1 the shift has to be the power curve alone with no mixing step.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(bright.buffer[k], brightPower.buffer[k]);
}

TEST(SaturationMix, GreyIdentityAndSingleChannel)
{
    FloatImage image = floatPixel({200, 100, 50});
    const float lum = pixelLuminance(image.buffer, 3);
    saturationMixFloat(image, image.buffer, 0.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(image.buffer[k], lum);

    FloatImage same = floatPixel({200, 100, 50, 3});
    saturationMixFloat(same, same.buffer, 1.0f);
    EXPECT_EQ(same.buffer[0], 200.0f);
    EXPECT_EQ(same.buffer[1], 100.0f);
    EXPECT_EQ(same.buffer[3], 3.0f);

    ByteImage saturate = bytePixel({250, 100, 50});
    // The luminance is about 139.2. Tripling the distances gives 139.2 + 3 * 110.8, far above 255,
    // and 139.2 - 3 * 89.2, far below 0, so a missing clamp would wrap in a byte.
    saturationMixByte(saturate, saturate.buffer, 3.0f); // clamped at both ends
    EXPECT_EQ(saturate.buffer[0], 255);
    EXPECT_EQ(saturate.buffer[2], 0);

    FloatImage mono = floatPixel({77.7f});
    saturationMixFloat(mono, mono.buffer, 0.758f);
    // A single channel is its own luminance, so any amount must leave it exactly as it was,
    // without the rounding of a weighted sum.
    EXPECT_EQ(mono.buffer[0], 77.7f);
}

TEST(SetLuminance, ReachesTargetKeepingColour)
{
    FloatImage same = floatPixel({200, 100, 50});
    setLuminanceFloat(same, same.buffer, pixelLuminance(same.buffer, 3));
    EXPECT_EQ(same.buffer[0], 200.0f);
    EXPECT_EQ(same.buffer[1], 100.0f);
    EXPECT_EQ(same.buffer[2], 50.0f);

    // Both ends of the range reach the target: from black the move is toward white, 255 * 80 / 255
    // = 80, and from white toward black by the same ratio.
    for (float flat : {0.0f, 255.0f}) {
        FloatImage image = floatPixel({flat, flat, flat});
        setLuminanceFloat(image, image.buffer, 80.0f);
        EXPECT_EQ(image.buffer[0], 80.0f);
        EXPECT_EQ(image.buffer[2], 80.0f);
    }
    FloatImage dark = floatPixel({200, 100, 50});
    setLuminanceFloat(dark, dark.buffer, 0.0f);
    EXPECT_EQ(dark.buffer[0], 0.0f);
    EXPECT_EQ(dark.buffer[2], 0.0f);

    // The pixel's luminance is 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, so 30 takes the
    // darkening branch and the other two targets the lightening one.
    for (float target : {30.0f, 180.0f, 250.0f}) {
        FloatImage image = floatPixel({200, 100, 50});
        const float before = pixelLuminance(image.buffer, 3);
        setLuminanceFloat(image, image.buffer, target);
        EXPECT_NEAR(pixelLuminance(image.buffer, 3), target, 1e-3) << target;
        if (target < before) { // toward black the channel ratios stay
            EXPECT_NEAR(image.buffer[0] / image.buffer[1], 2.0f, 1e-5);
        } else { // toward white the ratios of the distances to white stay
            // The original distances to white are 255 - 50 = 205 for blue and 255 - 100 = 155 for
            // green, and moving toward white shrinks both by one factor.
            EXPECT_NEAR((255 - image.buffer[2]) / (255 - image.buffer[1]), 205.0f / 155.0f, 1e-4);
        }
    }
}

TEST(LuminanceCurve, CurveDrivesTheLuminance)
{
    // The text lists x y pairs on the unit scale: (0, 1) and (1, 1) make a curve that is 1
    // everywhere. Only white has full luminance, so every channel must reach 255.
    Curve allWhite(GrowString("0 1 1 1"));
    FloatImage image = floatPixel({200, 100, 50});
    applyLuminanceCurveFloat(image, image.buffer, allWhite, 1.0f);
    EXPECT_NEAR(image.buffer[0], 255.0f, 1e-4);
    EXPECT_NEAR(image.buffer[2], 255.0f, 1e-4);

    ByteImage untouched = bytePixel({200, 100, 50});
    applyLuminanceCurveByte(untouched, untouched.buffer, allWhite, 0.0f);
    EXPECT_EQ(untouched.buffer[0], 200);
    EXPECT_EQ(untouched.buffer[1], 100);
    EXPECT_EQ(untouched.buffer[2], 50);

    Curve allBlack(GrowString("0 0 1 0"));
    ByteImage dark = bytePixel({200, 100, 50});
    applyLuminanceCurveByte(dark, dark.buffer, allBlack, 1.0f);
    EXPECT_EQ(dark.buffer[0], 0);
}

TEST(AlphaOverColor, TransparentOpaqueAndHalf)
{
    FloatImage keep = floatPixel({10, 20, 30, 40});
    // The colour is the upper layer and the pixel the lower one. With alpha 0 it adds nothing;
    // with alpha 255 it replaces colour and alpha together.
    alphaOverColorFloat(keep, keep.buffer, ColorRGBA(255, 255, 255, 0));
    EXPECT_EQ(keep.buffer[0], 10.0f);
    EXPECT_EQ(keep.buffer[3], 40.0f);

    FloatImage cover = floatPixel({10, 20, 30, 40});
    alphaOverColorFloat(cover, cover.buffer, ColorRGBA(200, 100, 50, 255));
    EXPECT_EQ(cover.buffer[0], 200.0f);
    EXPECT_EQ(cover.buffer[2], 50.0f);
    EXPECT_EQ(cover.buffer[3], 255.0f);

    ByteImage coverByte = bytePixel({10, 20, 30, 0});
    alphaOverColorByte(coverByte, coverByte.buffer, ColorRGBA(200, 100, 50, 255));
    EXPECT_EQ(coverByte.buffer[0], 200);
    EXPECT_EQ(coverByte.buffer[3], 255);

    // Both fully transparent: nothing to lay, nothing changes.
    ByteImage empty = bytePixel({10, 20, 30, 0});
    // The resulting alpha is 0 here, and the usual compositing formula divides by it, so this case
    // needs its own way out.
    alphaOverColorByte(empty, empty.buffer, ColorRGBA(200, 100, 50, 0));
    EXPECT_EQ(empty.buffer[0], 10);
    EXPECT_EQ(empty.buffer[3], 0);

    ByteImage rgb = bytePixel({100, 0, 200});
    // A pixel without an alpha channel counts as opaque. The colour's alpha 127.5 is one half, so
    // the result is the mean: (100 + 200) / 2 = 150, 50 and 100.
    alphaOverColorByte(rgb, rgb.buffer, ColorRGBA(200, 100, 0, 127.5f));
    EXPECT_EQ(rgb.buffer[0], 150);
    EXPECT_EQ(rgb.buffer[1], 50);
    EXPECT_EQ(rgb.buffer[2], 100);
}

// A colour of alpha 0 leaves translucent pixels exactly as they were, in both twins
// (the dab lays such a colour beyond its outer radius).
TEST(AlphaOverColor, TransparentColourKeepsTranslucentPixelsExactly)
{
    // Starts at 1 because alpha 0 is covered above. Multiplying a level by its alpha and dividing
    // again can miss it by a rounding step, which byte truncation would turn into a whole level.
    for (int alpha = 1; alpha < 256; ++alpha)
        for (int level = 0; level < 256; level += 3) {
            FloatImage f = floatPixel({static_cast<float>(level), 77.0f, 255.0f, static_cast<float>(alpha)});
            alphaOverColorFloat(f, f.buffer, ColorRGBA(0, 0, 0, 0));
            ASSERT_EQ(f.buffer[0], static_cast<float>(level)) << alpha;
            ASSERT_EQ(f.buffer[3], static_cast<float>(alpha)) << level;
            ByteImage b = bytePixel({level, 77, 255, alpha});
            alphaOverColorByte(b, b.buffer, ColorRGBA(0, 0, 0, 0));
            ASSERT_EQ(b.buffer[0], level) << alpha;
            ASSERT_EQ(b.buffer[1], 77) << alpha;
            ASSERT_EQ(b.buffer[3], alpha) << level;
        }
}

TEST(StuckPixelDab, ModesAndFalloff)
{
    // A 9 x 1 strip with the dab centred at x = 4: inner radius 1, outer radius 3.
    StuckPixelDab dab;
    // The mode is left at its default, which lays the colour itself. The same dab is altered and
    // reused below, so later blocks depend on the settings made here.
    dab.color = ColorRGBA(200, 100, 50, 255);
    dab.firstColumn = -5; // clipped to the image
    dab.lastColumn = 20;
    dab.centerX = 4;
    dab.centerY = 0;
    dab.innerSquared = 1;
    dab.outerSquared = 9;
    dab.strength = 255;

    ByteImage image(9, 1, 4);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = (i % 4 == 3) ? 255 : 0;
    stuckPixelRowByte(0, dab, image);
    // Pixel x starts at index x * 4, so 4 * 4 is the centre, and the distance of column x is (x -
    // 4) squared.
    EXPECT_EQ(image.buffer[4 * 4 + 0], 200);
    EXPECT_EQ(image.buffer[3 * 4 + 1], 100); // d2 = 1: still inner
    EXPECT_EQ(image.buffer[1 * 4 + 0], 0);   // d2 = 9: falloff 0
    EXPECT_EQ(image.buffer[0 * 4 + 0], 0);   // beyond the outer radius
    // d2 = 4 is 3/8 of the way through the edge: opacity 0.625.
    EXPECT_EQ(image.buffer[2 * 4 + 0], 125);

    FloatImage alpha(9, 1, 4);
    for (std::size_t i = 0; i < alpha.sampleCount(); ++i)
        alpha.buffer[i] = 0.0f;
    dab.mode = 1;
    dab.strength = 200;
    stuckPixelRowFloat(0, dab, alpha);
    EXPECT_EQ(alpha.buffer[4 * 4 + 3], 200.0f);
    EXPECT_EQ(alpha.buffer[4 * 4 + 0], 0.0f); // colour untouched
    // Mode 1 writes the strength into alpha with the same falloff: 200 * 0.625 = 125 at squared
    // distance 4.
    EXPECT_EQ(alpha.buffer[2 * 4 + 3], 125.0f);
    EXPECT_EQ(alpha.buffer[0 * 4 + 3], 0.0f);

    dab.mode = 2;
    dab.strength = 255;
    for (std::size_t i = 0; i < alpha.sampleCount(); ++i)
        alpha.buffer[i] = 0.0f;
    // Only column 3 is made opaque. At squared distance 1 it lies within the inner radius and gets
    // the full colour, while the centre stays bare in spite of being nearer.
    alpha.buffer[3 * 4 + 3] = 255.0f;
    stuckPixelRowFloat(0, dab, alpha);
    EXPECT_EQ(alpha.buffer[4 * 4 + 0], 0.0f); // transparent: skipped
    EXPECT_EQ(alpha.buffer[3 * 4 + 0], 200.0f);

    // A row outside the image is ignored.
    dab.rowOffset = 5;
    stuckPixelRowFloat(0, dab, alpha);
}

TEST(DiscBlurPixel, RadiusZeroAndUniformImages)
{
    // Every sample holds its own index, so reading a wrong pixel or channel shows. Column 2 of row
    // 3 starts at (3 * 5 + 2) * 3 = 51.
    FloatImage image(5, 5, 3);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<float>(i);
    float out[3] = {-1, -1, -1};
    discBlurPixelFloat(image, 2, 3, 0.0f, out);
    EXPECT_EQ(out[0], image.buffer[(3 * 5 + 2) * 3]);
    EXPECT_EQ(out[2], image.buffer[(3 * 5 + 2) * 3 + 2]);

    FloatImage uniform(7, 7, 3);
    for (std::size_t i = 0; i < uniform.sampleCount(); ++i)
        uniform.buffer[i] = 120.0f;
    ByteImage uniformBytes(7, 7, 3);
    for (std::size_t i = 0; i < uniformBytes.sampleCount(); ++i)
        uniformBytes.buffer[i] = 120;
    // A radius that is no number acts as 0.
    discBlurPixelFloat(image, 2, 3, NAN, out);
    EXPECT_EQ(out[1], image.buffer[(3 * 5 + 2) * 3 + 1]);

    for (float radius : {0.5f, 1.0f, 2.5f, 6.0f}) {
        // The corner pixel has part of its disc outside the image. The result still has to be 120,
        // so the weights must sum to one there and the edge must not darken.
        discBlurPixelFloat(uniform, 0, 6, radius, out);
        EXPECT_NEAR(out[0], 120.0f, 1e-3) << radius;
        uint8_t b[3];
        discBlurPixelByte(uniformBytes, 3, 3, radius, b);
        // The byte form is compared exactly: a weighted mean of 119.999 cut to an integer would
        // show as 119.
        EXPECT_EQ(b[1], 120) << radius;
    }
}

TEST(ByteImageToIntImage, DepthsAndLayouts)
{
    ByteImage image(2, 1, 1);
    image.buffer[0] = 128;
    image.buffer[1] = 255;
    IntImage eight(0, 0, IntImage::RGBA, IntImage::Depth8);
    ASSERT_TRUE(byteImageToIntImage(image, eight));
    EXPECT_EQ(eight.layout, IntImage::Grey);
    EXPECT_EQ(eight.data8()[0], 128);
    // The layout follows the source's channel count and replaces the one given at construction,
    // while the depth is taken from the output.
    EXPECT_EQ(eight.data8()[1], 255);

    ByteImage rgba = bytePixel({0, 128, 255, 10});
    IntImage sixteen(0, 0, IntImage::RGB, IntImage::Depth16);
    ASSERT_TRUE(byteImageToIntImage(rgba, sixteen));
    EXPECT_EQ(sixteen.layout, IntImage::RGBA);
    EXPECT_EQ(sixteen.data16()[0], 0);
    // Bytes are widened by 257, which maps 255 onto 65535 exactly: 128 * 257 = 32896, and alpha is
    // treated the same way with 10 * 257 = 2570.
    EXPECT_EQ(sixteen.data16()[1], 32896);
    EXPECT_EQ(sixteen.data16()[2], 65535);
    EXPECT_EQ(sixteen.data16()[3], 2570);
}
