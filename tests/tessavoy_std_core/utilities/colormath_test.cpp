/*
 * Checks colour conversions, shaping curves and value noise, partly against worked values and
 * partly against properties such as round trips, symmetry and continuity. RGB channels are on a
 * scale of 0 to 255, hue is in degrees, and saturation and value are on a scale of 0 to 1. hsvOf
 * and rgbOf turn the functions with output parameters into ones that return a whole result. NaN,
 * infinities and out-of-range numbers are tested beside ordinary input, because the functions must
 * give a defined result for them too.
 */
#include "utilities/colormath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A rounded 1/255. The expected values multiply by it because v is compared exactly, and dividing
// by 255 could differ in the last bit.
constexpr float kInv255 = 0.003921569f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Hsv
{
    float h, s, v;
};

Hsv hsvOf(float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    // The outputs start at -1, so one that the function never wrote shows up in the comparisons.
    Hsv out{-1, -1, -1};
    const float returned = rgbToHsv(rgb, out.h, out.s, out.v);
    // The hue comes back twice and both must agree. NaN never equals itself, so this helper would
    // report a failure for any input whose hue is NaN.
    EXPECT_EQ(returned, out.h);
    return out;
}

struct Rgb
{
    float r, g, b;
};

Rgb rgbOf(float h, float s, float v)
{
    float rgb[3] = {-1, -1, -1};
    hsvToRgb(rgb, h, s, v);
    return {rgb[0], rgb[1], rgb[2]};
}

} // namespace

TEST(ColorRGBA, DefaultIsOpaqueBlack)
{
    const ColorRGBA c;
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 255.0f);
    const ColorRGBA orange(255, 127, 0, 128);
    EXPECT_EQ(orange.g, 127.0f);
    EXPECT_EQ(orange.a, 128.0f);
}

TEST(RgbToHsv, PrimariesGreysAndWrappedHues)
{
    struct Case
    {
        float r, g, b;
        Hsv expected;
    };
    // Hue is 60 degrees times the difference of the other two channels over max - min, plus the
    // offset of the largest channel. For 255, 255, 0 red counts as largest: 60 * (255 - 0) / 255 =
    // 60. For 255, 0, 255 it is -60, and adding 360 gives 300. Greys have no difference to divide
    // by and get hue and saturation 0.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0}},
        {128, 128, 128, {0, 0, 128 * kInv255}},
        {255, 255, 255, {0, 0, 255 * kInv255}},
        {255, 0, 0, {0, 1, 255 * kInv255}},
        {0, 255, 0, {120, 1, 255 * kInv255}},
        {0, 0, 255, {240, 1, 255 * kInv255}},
        {255, 0, 255, {300, 1, 255 * kInv255}}, // the red branch gives -60
        {255, 255, 0, {60, 1, 255 * kInv255}},   // red is tested before green
        {255, 0, 1e-5f, {0, 1, 255 * kInv255}},  // -0.000002 + 360 rounds to 360, which wraps to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        const Hsv hsv = hsvOf(c.r, c.g, c.b);
        EXPECT_EQ(hsv.h, c.expected.h);
        EXPECT_EQ(hsv.s, c.expected.s);
        EXPECT_EQ(hsv.v, c.expected.v);
    }
}

TEST(RgbToHsv, HueStaysInRangeAndMatchesTheUncheckedTwin)
{
    // The steps 15, 17 and 5 all divide 255, so each channel reaches both 0 and 255.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 17)
            for (int b = 0; b <= 255; b += 5) {
                const float rgb[3] = {float(r), float(g), float(b)};
                const Hsv checked = hsvOf(rgb[0], rgb[1], rgb[2]);
                ASSERT_GE(checked.h, 0.0f) << r << " " << g << " " << b;
                // The bound is strict: a full circle has to come back as 0, not as 360.
                ASSERT_LT(checked.h, 360.0f) << r << " " << g << " " << b;
                Hsv unchecked{};
                rgbToHsvUnchecked(rgb, unchecked.h, unchecked.s, unchecked.v);
                // For ordinary colours the twin must give exactly the same results; the next test
                // shows where the two part.
                ASSERT_EQ(unchecked.h, checked.h);
                ASSERT_EQ(unchecked.s, checked.s);
                ASSERT_EQ(unchecked.v, checked.v);
            }
}

TEST(RgbToHsv, NonNumbersGiveHueZeroOnlyWhenChecked)
{
    const Hsv nanRed = hsvOf(kNaN, 0, 0);
    EXPECT_EQ(nanRed.h, 0.0f);
    EXPECT_EQ(nanRed.s, 0.0f);

    // inf - 0 over an infinite delta is not a number.
    const float rgb[3] = {kInf, kInf, 0};
    const Hsv checked = hsvOf(rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(checked.h, 0.0f);
    EXPECT_EQ(checked.s, 0.0f);
    EXPECT_EQ(checked.v, kInf);
    Hsv unchecked{};
    rgbToHsvUnchecked(rgb, unchecked.h, unchecked.s, unchecked.v);
    // Tested with isnan because an equality check against NaN would fail even for the right
    // result.
    EXPECT_TRUE(std::isnan(unchecked.h));
}

TEST(HsvToRgb, SectorsAndGrey)
{
    struct Case
    {
        float h, s, v;
        Rgb expected;
    };
    // Hue 90 at saturation 0.5 is halfway through the second sector: red is 1 - 0.5 * 0.5 = 0.75,
    // or 191.25, green is full, and blue is 1 - 0.5 = 0.5, or 127.5. A NaN saturation is expected
    // to give grey.
    const Case cases[] = {
        {0, 1, 1, {255, 0, 0}},
        {120, 1, 1, {0, 255, 0}},
        {240, 1, 1, {0, 0, 255}},
        {300, 1, 1, {255, 0, 255}},
        {30, 1, 1, {255, 127.5f, 0}},
        {90, 0.5f, 1, {191.25f, 255, 127.5f}},
        {0, 0, 0.5f, {127.5f, 127.5f, 127.5f}},
        {200, kNaN, 0.25f, {63.75f, 63.75f, 63.75f}},
        {359.99997f, 0.5f, 1, {255, 127.5f, 255}}, // h rounds to 6, read as the last sector
        {0, 0.5f, 2, {510, 255, 255}},             // nothing is clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.v);
        const Rgb rgb = rgbOf(c.h, c.s, c.v);
        EXPECT_NEAR(rgb.r, c.expected.r, 0.001f);
        EXPECT_NEAR(rgb.g, c.expected.g, 0.001f);
        EXPECT_NEAR(rgb.b, c.expected.b, 0.001f);
    }
}

TEST(HsvToRgb, HuesOutsideTheCircleWrap)
{
    struct Case
    {
        float hue, same;
    };
    // Each pair differs by whole turns: -400 + 720 = 320, 1000 - 720 = 280, and -1000000 + 2778 *
    // 360 = 80.
    const Case cases[] = {{-30, 330}, {720, 0}, {360, 0}, {-400, 320}, {-720, 0}, {1000, 280}, {-1e6f, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        const Rgb a = rgbOf(c.hue, 0.7f, 0.9f);
        const Rgb b = rgbOf(c.same, 0.7f, 0.9f);
        EXPECT_NEAR(a.r, b.r, 0.01f);
        EXPECT_NEAR(a.g, b.g, 0.01f);
        EXPECT_NEAR(a.b, b.b, 0.01f);
    }
    // Neighbouring floats near 3e38 lie far more than 360 apart, so no particular colour is
    // expected, only finite channels. A NaN hue has to give full red, as hue 0 does.
    const Rgb huge = rgbOf(3e38f, 1, 1);
    const Rgb notANumber = rgbOf(kNaN, 1, 1);
    EXPECT_TRUE(std::isfinite(huge.r) && std::isfinite(huge.g) && std::isfinite(huge.b));
    EXPECT_EQ(notANumber.r, 255.0f);
}

TEST(HsvToRgb, RoundTripsThroughRgbToHsv)
{
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 17) {
                const Hsv hsv = hsvOf(float(r), float(g), float(b));
                const Rgb back = rgbOf(hsv.h, hsv.s, hsv.v);
                ASSERT_NEAR(back.r, r, 0.01f) << r << " " << g << " " << b;
                ASSERT_NEAR(back.g, g, 0.01f) << r << " " << g << " " << b;
                ASSERT_NEAR(back.b, b, 0.01f) << r << " " << g << " " << b;
            }
}

TEST(ShapingCurves, PowerEaseInOut)
{
    struct Case
    {
        float a, p, expected;
    };
    // Below the middle the result is 0.5 * (2a)^p, so 0.25 with power 2 gives 0.5 * 0.25 = 0.125.
    // The upper half mirrors it: 0.75 gives 1 - 0.125 = 0.875. Input at or below 0, or NaN, gives
    // 0, and input at or above 1 gives 1.
    const Case cases[] = {
        {0.5f, 1, 0.5f}, {0.5f, 2, 0.5f}, {0.5f, 3.5f, 0.5f},
        {-1, 2, 0}, {0, 2, 0}, {kNaN, 2, 0}, {2, 2, 1}, {1, 2, 1},
        {0.3f, 1, 0.3f}, {0.25f, 2, 0.125f}, {0.75f, 2, 0.875f}, {0.25f, 3, 0.0625f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(powerEaseInOut(c.a, c.p), c.expected) << c.a << " ^ " << c.p;
    // The curve is symmetric about its middle point, so mirrored inputs must add up to 1.
    for (float a = 0.05f; a < 0.5f; a += 0.05f)
        EXPECT_FLOAT_EQ(powerEaseInOut(a, 2.5f) + powerEaseInOut(1.0f - a, 2.5f), 1.0f) << a;
}

TEST(ShapingCurves, PivotPowerCurve)
{
    struct Case
    {
        float a, b, p, q, expected;
    };
    // Up to the pivot the result is b * (a / b)^p: 0.25 with pivot 0.5 gives 0.5 * 0.5^2 = 0.125.
    // Above it, it is 1 - (1 - b) * ((1 - a) / (1 - b))^q: 0.75 gives 1 - 0.5 * 0.5^3 = 0.9375.
    // Pivots 0 and 1 leave one side without width, where these divisions would be by zero.
    const Case cases[] = {
        {0.3f, 0.3f, 2, 3, 0.3f}, {0.7f, 0.7f, 0.5f, 4, 0.7f},
        {0.25f, 0, 2, 2, 0.4375f}, // b = 0: 1 - (1 - a)^q
        {0.5f, 1, 2, 2, 0.25f},    // b = 1: a^p
        {0.25f, 0.5f, 2, 3, 0.125f}, {0.75f, 0.5f, 2, 3, 0.9375f},
        {0, 0.5f, 2, 2, 0}, {-3, 0.5f, 2, 2, 0}, {kNaN, 0.5f, 2, 2, 0},
        {1, 0.5f, 2, 2, 1}, {1, 1, 2, 2, 1}, {5, 0, 2, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(pivotPowerCurve(c.a, c.b, c.p, c.q), c.expected)
            << c.a << " pivot " << c.b << " p " << c.p << " q " << c.q;
}

TEST(ValueNoise, LatticePointsGiveTheirHashValues)
{
    struct Case
    {
        float x, y, expected;
    };
    // At whole coordinates there is nothing to blend, so these exact values pin the lattice hash
    // and its scaling alone.
    const Case cases[] = {
        {0, 0, -0.28179097175598145f}, {0, 1, -0.46058106422424316f}, {0, 2, 0.847963809967041f},
        {1, 0, -0.6364480257034302f}, {1, 1, -0.08124399185180664f}, {1, 2, 0.8913689255714417f},
        {2, 0, 0.07610756158828735f}, {2, 1, -0.09677994251251221f}, {2, 2, -0.9221847057342529f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueNoise2D(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(ValueNoise, InterpolatesWithTheCosineTable)
{
    EXPECT_EQ(valueNoise2D(0.5f, 0.25f), -0.4313763976097107f);
    EXPECT_EQ(valueNoise2D(3.75f, 10.5f), -0.4559047818183899f);
}

TEST(ValueNoise, ContinuousAcrossCellBordersAndBounded)
{
    for (int k = 1; k < 40; ++k) {
        const float border = static_cast<float>(k);
        // The largest float below the border, so that a jump between two cells cannot hide in the
        // distance between the samples.
        const float below = std::nextafter(border, 0.0f);
        for (float y : {0.0f, 0.3f, 7.9f, 123.5f}) {
            EXPECT_NEAR(valueNoise2D(below, y), valueNoise2D(border, y), 1e-4f) << k << ", " << y;
            EXPECT_NEAR(valueNoise2D(y, below), valueNoise2D(y, border), 1e-4f) << y << ", " << k;
        }
    }
    for (float x = 0.0f; x < 50.0f; x += 0.37f)
        for (float y = 0.0f; y < 50.0f; y += 0.41f) {
            const float v = valueNoise2D(x, y);
            ASSERT_GE(v, -1.0f);
            ASSERT_LE(v, 1.0f);
        }
}

TEST(ValueNoise, ExtremeInputStaysDefined)
{
    // NaN, the infinities and 3e38 do not fit an int, and converting them straight to one is
    // undefined in C++. 2147483520 is the largest float below 2^31.
    for (float x : {kNaN, kInf, -kInf, 3e38f, -3e38f, 2147483520.0f, -5.5f}) {
        const float v = valueNoise2D(x, 2.5f);
        // Both comparisons are false for NaN, so this also demands a real number.
        EXPECT_TRUE(v >= -1.0f && v <= 1.0f) << x << " gives " << v;
    }
}

TEST(ValueNoise, SameResultOnEveryThread)
{
    auto sample = [] {
        std::vector<float> values;
        for (int i = 0; i < 2000; ++i)
            values.push_back(valueNoise2D(i * 0.173f, i * 0.311f + 4.0f));
        return values;
    };
    // Sized before the threads start, because each thread holds a reference to its own element and
    // growing the vector would move them.
    std::vector<std::vector<float>> results(6);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r, &sample] { r = sample(); });
    for (auto& t : threads)
        t.join();
    // Sampled after the joins, so within this test the threads make the first calls, side by side.
    const std::vector<float> here = sample();
    for (const auto& r : results)
        EXPECT_EQ(r, here);
}

// A row sampler keeps the last cell's lattice values: every sample equals the plain
// noise, whether the positions move forward within a cell, step back or jump.
TEST(ValueNoise, RowSamplerGivesThePlainNoise)
{
    for (const float y : {0.0f, 0.37f, 11.5f, -3.25f, 5e9f, kNaN}) {
        ValueNoiseRow row(y);
        std::vector<float> xs;
        for (int i = 0; i < 200; ++i)
            xs.push_back(static_cast<float>(i) * 0.07f);
        // The row jumps back to 2.1, stays in that cell for 2.2, does the same among negative
        // positions, and returns to 2.15 after huge and NaN input, where values kept from an
        // earlier cell would show.
        for (float x : {13.9f, 2.1f, 2.2f, -7.5f, -7.4f, 3e38f, kNaN, 2.15f, 1e6f})
            xs.push_back(x);
        for (const float x : xs) {
            const float expected = valueNoise2D(x, y);
            EXPECT_EQ(row.at(x), expected) << x << ", " << y;
        }
    }
    // These agree with the lattice values tested above: 1 - 1376312589 / 2^30 is about -0.28179,
    // the noise at 0, 0, and 1 - 1757122681 / 2^30 is about -0.63645, the noise at 1, 0.
    EXPECT_EQ(latticeHash(0), 1376312589u);
    EXPECT_EQ(latticeHash(1), 1757122681u);
}
