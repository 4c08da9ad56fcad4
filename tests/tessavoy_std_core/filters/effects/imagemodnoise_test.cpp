/*
 * Tests the noise filter in two ways: by recomputing its formulas from valueNoise2D for a case
 * where place does not matter, and by comparing renders with one another. The version picks the
 * formula, a power curve for version 1 and an added amount for versions 2 to 4, so most tests loop
 * over versions. The comparisons rest on one rule: a pixel depends on the settings, its own
 * samples, its place in the full picture and the frame. That is why parts, repeats and parallel
 * renders can be required to match exactly.
 */
#include "filters/effects/imagemodnoise.h"

#include "utilities/colormath.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <memory>

using namespace effectstest;
using filtertest::rendered;

namespace {

// A noise filter at that version.
struct Noise : ImageModNoise
{
    // The base constructor takes only the three settings and starts at version 4, so the version
    // is set afterwards.
    Noise(int v, float amount, float scale, float offset = 0.0f) : ImageModNoise(amount, scale, offset) { setVersion(v); }
};

template <typename Image>
class NoiseKernel : public testing::Test
{
};
TYPED_TEST_SUITE(NoiseKernel, ImageTypes);

} // namespace

TEST(ImageModNoise, Settings)
{
    ImageModNoise noise(30, 40, 120);
    EXPECT_EQ(noise.name, GrowString("Noise"));
    EXPECT_EQ(noise.title(), GrowString("Grain"));
    EXPECT_EQ(noise.description, GrowString("Apply film grain."));
    EXPECT_EQ(noise.version, 4);
    EXPECT_EQ(noise.animators.count, 0);
    ASSERT_EQ(noise.variables.count, 3);
    const char* names[] = {"Amount", "Scale", "Offset"};
    const float values[] = {30, 40, 120}; // the offset is not clamped
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(noise.variableAt(i)->name, GrowString(names[i]));
        EXPECT_EQ(noise.floatAt(i), values[i]);
        EXPECT_EQ(noise.variableAt(i)->floatData()->maximum, 100.0f);
        EXPECT_EQ(noise.variableAt(i)->floatData()->clampMaximum, i < 2);
    }

    noise.setVersion(1);
    // The clone keeps the version but takes default settings, 25, 20 and 0, in place of the 30, 40
    // and 120 given above.
    std::unique_ptr<ImageMod> copy(noise.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(copy->floatAt(0), 25.0f);
    EXPECT_EQ(copy->floatAt(1), 20.0f);
    EXPECT_EQ(copy->floatAt(2), 0.0f);
}

// At Scale 100 the step is 0: every pixel sees the noise at X = 10000 + Scale x 1000
// (110000; 10000 for the power curve) and Y = 10000, whatever its place or frame.
TEST(ImageModNoise, WorkedValuesAtScale100)
{
    FloatImage grey = filled<FloatImage>(5, 4, 3, 127.5f);
    Noise modern(4, 60, 100);
    modern.processFloat(grey, nullptr);
    float sum = 0, weights = 0;
    // Four octaves, each 1.137 times finer and 0.7 times weaker than the one before. Dividing by
    // the sum of the weights, 2.533, keeps the result within the range of a single octave.
    for (int p = 0; p < 4; ++p) {
        const float a = std::pow(1.137f, static_cast<float>(p));
        const float w = std::pow(0.7f, static_cast<float>(p));
        sum += valueNoise2D(a * 110000.0f, 10000.0f * a) * w;
        weights += w;
    }
    const float m = sum / weights;
    // A negative base with a fractional exponent gives NaN, so the power is taken of the magnitude
    // and the sign put back.
    const float n = m > 0 ? std::pow(m, 1.35f) : -std::pow(-m, 1.35f);
    // Amount acts by its square: 60 gives 0.36, so a noise value of 0.1 would add 0.1 x 255 x 0.36
    // = 9.18.
    EXPECT_FLOAT_EQ(sampleAt(grey, 3, 2), 127.5f + n * 255.0f * (60.0f * 60.0f * 1e-4f)); // midtone weight 1

    FloatImage dark = filled<FloatImage>(5, 4, 3, 51.0f);
    Noise power(1, 50, 100);
    power.processFloat(dark, nullptr);
    float bend = 0;
    for (int p = 0; p < 3; ++p) {
        const float a = std::pow(1.33f, static_cast<float>(p));
        // These three octaves are not divided by their weights, which add up to 1.96, so the sum
        // can leave -1 to 1 and is clamped below.
        bend += valueNoise2D(a * 10000.0f, a * 10000.0f) * std::pow(0.6f, static_cast<float>(p));
    }
    // 204 is 255 - 51, the distance from white. The bracket comes to about 0.64, which makes s
    // about 0.748; at white it would fall to 0.3.
    const float s = 0.7f * (204.0f * 204.0f * 1.53787e-5f) + 0.3f;
    const float q = s * (std::fmax(-1.0f, std::fmin(1.0f, bend)) * std::pow(0.5f, 1.4f)) + 1.0f;
    // Above 1, q lowers the exponent and brightens; below 1 it raises it and darkens. For the
    // sample at 0.2, q = 1.2 gives exponent 0.8 and about 70, while q = 0.8 gives 1.25 and about
    // 34.
    const float exponent = q >= 1 ? 2 - q : 1 / q;
    EXPECT_NEAR(sampleAt(dark, 1, 3), std::pow(0.2f, exponent) * 255.0f, 1e-3f);
}

TYPED_TEST(NoiseKernel, Scale100ChangesAUniformPictureUniformly)
{
    for (const int version : {1, 2, 4}) {
        Noise noise(version, 80, 100);
        const TypeParam grey = filled<TypeParam>(9, 6, 3, 90.0f);
        const TypeParam out = rendered(noise, grey);
        // Without this check an untouched picture would pass the comparison below. The channel
        // there cycles with x, so all three are covered.
        EXPECT_NE(sampleAt(out, 0, 0), 90.0f) << version;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(sampleAt(out, x, y, x % 3), sampleAt(out, 0, 0)) << version << ": " << x << "," << y;
    }
}

// The grain is anchored to the full picture: a part rendered with its region gets the
// whole picture's pixels there.
TYPED_TEST(NoiseKernel, PartEqualsTheWhole)
{
    for (const int version : {1, 4}) {
        Noise noise(version, 70, 35, 12);
        // The whole picture gets a region and frame 3 too, so the two renders differ only in the
        // part's offset.
        RenderRegion fullRegion = partOf(48, 30);
        const FilterRenderContext wholeCtx = contextWith(&fullRegion, nullptr, 0, 3);
        const TypeParam whole = rendered(noise, picture<TypeParam>(3, 48, 30), &wholeCtx);

        TypeParam part(20, 12, 3);
        // The part's input is cut from the same picture at (17, 9), since the result depends on
        // the samples as well as on the place.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                for (int k = 0; k < 3; ++k)
                    setSample(part, x, y, k, sampleAt(picture<TypeParam>(3, 48, 30), x + 17, y + 9, k));
        RenderRegion region = partOf(48, 30, 17, 9);
        const FilterRenderContext ctx = contextWith(&region, nullptr, 0, 3);
        process(noise, part, &ctx);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(sampleAt(part, x, y, k), sampleAt(whole, x + 17, y + 9, k))
                        << version << ": " << x << "," << y;
    }
}

TYPED_TEST(NoiseKernel, FramesDifferAndRendersRepeat)
{
    Noise noise(4, 50, 20);
    const TypeParam image = picture<TypeParam>(3, 30, 20);
    const FilterRenderContext frame0 = contextWith(nullptr, nullptr, 0, 0);
    const FilterRenderContext frame1 = contextWith(nullptr, nullptr, 0, 1);
    // Rendering without a context must equal frame 0.
    EXPECT_TRUE(identical(rendered(noise, image, &frame0), rendered(noise, image)));
    EXPECT_TRUE(identical(rendered(noise, image, &frame0), rendered(noise, image, &frame0)));
    EXPECT_FALSE(identical(rendered(noise, image, &frame0), rendered(noise, image, &frame1)));
}

// Versions 2 to 4 add to every channel, a fourth included, by the same amount; versions
// 3 and 4 are one formula; any other version leaves the fourth channel alone.
TYPED_TEST(NoiseKernel, FourthChannelByVersion)
{
    const TypeParam grey = filled<TypeParam>(16, 8, 4, 100.0f);
    for (const int version : {2, 3, 4}) {
        Noise noise(version, 90, 10);
        const TypeParam out = rendered(noise, grey);
        EXPECT_FALSE(identical(out, grey)) << version;
        // All four channels start at 100, so an equal added amount leaves the fourth equal to the
        // first.
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(sampleAt(out, x, 3, 3), sampleAt(out, x, 3, 0)) << version;
    }
    Noise three(3, 90, 10);
    Noise four(4, 90, 10);
    EXPECT_TRUE(identical(rendered(three, grey), rendered(four, grey)));
    // Versions 0 and 5 have no formula of their own here but still change the colours, so an
    // unknown version is not a no-op.
    for (const int version : {0, 1, 5}) {
        Noise noise(version, 90, 10);
        const TypeParam out = rendered(noise, grey);
        EXPECT_FALSE(identical(out, grey)) << version;
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(sampleAt(out, x, 3, 3), 100.0f) << version;
    }
}

TYPED_TEST(NoiseKernel, AmountZeroAndWhiteUnderThePowerCurve)
{
    Noise none(4, 0, 20);
    TypeParam image = picture<TypeParam>(4, 10, 6);
    EXPECT_TRUE(identical(rendered(none, image), image));
    // Only float samples can hold 300, which shows that Amount 0 skips the final clamp along with
    // the noise.
    if constexpr (std::is_same_v<TypeParam, FloatImage>) {
        FloatImage bright = filled<FloatImage>(3, 3, 3, 300.0f); // not even clamped
        EXPECT_TRUE(identical(rendered(none, bright), bright));
    }
    Noise power(1, 100, 30);
    const TypeParam white = filled<TypeParam>(10, 6, 3, 255.0f);
    EXPECT_TRUE(identical(rendered(power, white), white)); // 1 to any power is 1
}

// Each pixel depends only on its place and samples, so its rows may run in parallel:
// the same pixels as on one thread.
TYPED_TEST(NoiseKernel, ParallelRowsGiveTheSerialPixels)
{
    for (const int version : {1, 4}) {
        Noise noise(version, 60, 25);
        const TypeParam image = picture<TypeParam>(3, 300, 200);
        TypeParam serial = image;
        // An arena of one thread keeps the filter's parallel loops on the calling thread; the
        // render compared with it below uses the default arena.
        tbb::task_arena(1).execute([&] { process(noise, serial, nullptr); });
        EXPECT_TRUE(identical(rendered(noise, image), serial)) << version;
    }
}
