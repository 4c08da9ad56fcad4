#include "filters/tone/imagemodautoenhance.h"

#include "filters/engine/processedimagestate.h"
#include "filters/engine/renderregion.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/imagemodtonecurve.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <utility>

using namespace tonetest;

namespace {

// A one-channel picture of count pixels at each level, in order.
FloatImage levels(std::initializer_list<std::pair<int, float>> runs, int width)
{
    int total = 0;
    for (const auto& run : runs)
        total += run.first;
    FloatImage image(width, total / width, 1);
    float* p = image.buffer;
    for (const auto& [count, level] : runs)
        for (int i = 0; i < count; ++i)
            *p++ = level;
    return image;
}

// The worked histogram: 10 % in the lowest quarter of the range, 70 % at or below its
// median bin, 5 % above its three-quarter bin.
FloatImage workedHistogram()
{
    return levels({{10, 0.0f}, {60, 100.0f}, {25, 150.0f}, {5, 255.0f}}, 10);
}

void setMethod(ImageModAutoEnhance& f, int method)
{
    f.variableAt(1)->choiceData()->selectedIndex = method;
}

// The steps auto enhance takes after identity levels, written with the filters they use.
FloatImage expectedSteps(const FloatImage& source, const char* midtonePoints, float amount, bool grey, float contrast)
{
    FloatImage image(source);
    ImageModToneCurve midtone{Curve(GrowString(midtonePoints))};
    midtone.variableAt(0)->floatData()->value = amount;
    midtone.variableAt(2)->choiceData()->selectedIndex = kToneValue;
    render(midtone, image);
    if (grey) {
        ImageModSaturation saturation(0.0f, 2);
        render(saturation, image);
    }
    ImageModAdvancedContrast advanced;
    advanced.variableAt(0)->floatData()->value = contrast;
    advanced.variableAt(1)->floatData()->value = grey ? 127.5f : 90.0f;
    advanced.variableAt(2)->choiceData()->selectedIndex = grey ? kContrastRGB : kContrastLuminance;
    render(advanced, image);
    return image;
}

void expectNear(const FloatImage& a, const FloatImage& b, float tolerance)
{
    ASSERT_EQ(a.sampleCount(), b.sampleCount());
    for (std::size_t i = 0; i < a.sampleCount(); ++i)
        ASSERT_NEAR(a.buffer[i], b.buffer[i], tolerance) << i;
}

} // namespace

TEST(ImageModAutoEnhance, SettingsAndItsOwnCurves)
{
    ImageModAutoEnhance f;
    EXPECT_TRUE(f.needsAnalysisImage());
    EXPECT_EQ(f.floatAt(0), 0.75f);
    EXPECT_EQ(f.variableAt(0)->floatData()->tickDivisions, 4);
    EXPECT_EQ(f.choiceAt(1), kAutoEnhanceColor);
    EXPECT_TRUE(*f.levelsCurve.curveAt(1) == Curve(GrowString("0 0 1 1")));
    EXPECT_EQ(f.levelsCurve.choiceAt(2), kToneRGB);
    EXPECT_TRUE(*f.midtoneCurve.curveAt(1) == Curve(GrowString("0 0 .25 .25 .5 .5 .75 .75 1 1")));
    EXPECT_EQ(f.midtoneCurve.choiceAt(2), kToneValue);
    EXPECT_EQ(f.blackLevel, 0.0f);
    EXPECT_EQ(f.whiteLevel, 1.0f);
}

TEST(ImageModAutoEnhance, WorkedHistogram)
{
    ImageModAutoEnhance f;
    f.analyze(workedHistogram());
    EXPECT_EQ(f.histogram.count, 256);
    EXPECT_EQ(f.blackLevel, 0.0f);
    EXPECT_EQ(f.whiteLevel, 1.0f);
    EXPECT_NEAR(f.lowQuarterShare, 0.1f, 1e-6f);
    EXPECT_NEAR(f.lowerHalfShare, 0.7f, 1e-6f);
    EXPECT_NEAR(f.highQuarterShare, 0.05f, 1e-6f);
    EXPECT_NEAR(f.upperHalfShare, 0.3f, 1e-6f);

    const FloatImage colours = picture<FloatImage>(3, 20, 10);
    struct Case
    {
        int method;
        float contrast; // 1 + 0.0375 x 0.75, tripled in black and white
    };
    for (const Case& c : {Case{kAutoEnhanceColor, 1.028125f}, Case{kAutoEnhanceBlackWhite, 1.084375f}}) {
        setMethod(f, c.method);
        const FloatImage image = rendered(f, colours);
        const Curve& midtone = *f.midtoneCurve.curveAt(1);
        ASSERT_EQ(midtone.points.count, 5);
        const float expected[3][2] = {{0.229f, 0.271f}, {0.47f, 0.53f}, {0.729f, 0.771f}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(midtone.points[i + 1].x, expected[i][0], 1e-6f) << i;
            EXPECT_NEAR(midtone.points[i + 1].y, expected[i][1], 1e-6f) << i;
        }
        EXPECT_TRUE(*f.levelsCurve.curveAt(1) == Curve(GrowString("0 0 1 1")));
        expectNear(image,
                   expectedSteps(colours, "0 0 .229 .271 .47 .53 .729 .771 1 1", 0.75f,
                                 c.method == kAutoEnhanceBlackWhite, c.contrast),
                   1e-3f);
    }
}

TEST(ImageModAutoEnhance, LevelsStretchTheUsedRange)
{
    // Luminance over the whole range: identity levels, nothing to stretch.
    FloatImage ramp(256, 1, 1);
    for (int i = 0; i < 256; ++i)
        ramp.buffer[i] = static_cast<float>(i);
    ImageModAutoEnhance full;
    full.analyze(ramp);
    EXPECT_EQ(full.blackLevel, 0.0f);
    EXPECT_EQ(full.whiteLevel, 1.0f);
    rendered(full, ramp);
    EXPECT_TRUE(*full.levelsCurve.curveAt(1) == Curve(GrowString("0 0 1 1")));

    // A narrow range is stretched to black and white.
    ImageModAutoEnhance narrow;
    narrow.variableAt(0)->floatData()->value = 1.0f;
    const FloatImage middle = levels({{5, 64.0f}, {5, 96.0f}, {5, 128.0f}, {5, 160.0f}, {5, 192.0f}}, 5);
    narrow.analyze(middle);
    EXPECT_FLOAT_EQ(narrow.blackLevel, 64 * 0.003921569f);
    EXPECT_FLOAT_EQ(narrow.whiteLevel, 192 * 0.003921569f);
    // Up to the curve table's steps.
    const FloatImage stretched = rendered(narrow, middle);
    EXPECT_NEAR(stretched.buffer[0], 0.0f, 0.1f);
    EXPECT_NEAR(stretched.buffer[24], 255.0f, 0.1f);
}

TEST(ImageModAutoEnhance, AmountZero)
{
    const FloatImage colours = picture<FloatImage>(4);
    ImageModAutoEnhance f;
    f.variableAt(0)->floatData()->value = 0.0f;
    f.analyze(levels({{5, 64.0f}, {5, 192.0f}}, 5));
    // Colour: nothing at all, not even the levels curve moves.
    EXPECT_TRUE(identical(rendered(f, colours), colours));
    EXPECT_TRUE(*f.levelsCurve.curveAt(1) == Curve(GrowString("0 0 1 1")));
    // Black and white still greys, as the saturation filter does at 0.
    setMethod(f, kAutoEnhanceBlackWhite);
    ImageModSaturation grey(0.0f, 2);
    EXPECT_TRUE(identical(rendered(f, colours), rendered(grey, colours)));
    ByteImage bytes = picture<ByteImage>(3);
    EXPECT_TRUE(identical(rendered(f, bytes), rendered(grey, bytes)));
}

// One luminance level: both levels sit on it and the levels curve stays finite; a
// picture with nothing to count gives no shares at all, and so no change.
TEST(ImageModAutoEnhance, DegenerateHistograms)
{
    ImageModAutoEnhance flat;
    const FloatImage grey = levels({{12, 128.0f}}, 4);
    flat.analyze(grey);
    EXPECT_EQ(flat.blackLevel, flat.whiteLevel);
    EXPECT_EQ(flat.lowerHalfShare, 1.0f);
    EXPECT_EQ(flat.lowQuarterShare, 1.0f);
    EXPECT_EQ(flat.highQuarterShare, 0.0f);
    const FloatImage colours = picture<FloatImage>(3);
    for (const FloatImage* source : {&grey, &colours}) {
        const FloatImage image = rendered(flat, *source);
        for (std::size_t i = 0; i < image.sampleCount(); ++i) {
            ASSERT_TRUE(std::isfinite(image.buffer[i])) << i;
            ASSERT_GE(image.buffer[i], 0.0f);
            ASSERT_LE(image.buffer[i], 255.0f);
        }
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const FloatImage& nothing : {FloatImage(), levels({{4, nan}, {4, 300.0f}}, 4)}) {
        ImageModAutoEnhance f;
        f.analyze(nothing);
        EXPECT_EQ(f.blackLevel, 0.0f);
        EXPECT_EQ(f.whiteLevel, 1.0f);
        for (float share : {f.lowQuarterShare, f.lowerHalfShare, f.highQuarterShare, f.upperHalfShare})
            EXPECT_EQ(share, 0.0f);
        // Only the diagonal midtone curve's rounding remains.
        expectNear(rendered(f, colours), colours, 1e-3f);
    }
}

// A rendered stack measures the analysis copy and corrects the full picture with what
// it found there; the tray's own filter keeps its statistics.
TEST(ImageModAutoEnhance, RenderedStackUsesTheAnalysisCopy)
{
    FloatImage source = picture<FloatImage>(3, 60, 40);
    FloatImage analysis = workedHistogram();
    analysis.channels = 1;
    RenderRegion region;
    region.fullWidth = 60;
    region.fullHeight = 40;
    region.analysisImage = &analysis;
    ImageModAutoEnhance tray;
    FloatImage target;
    ProcessedImageState state(false, 64);
    state.start(GrowArray<ImageMod*>{&tray}, &source, &target, 0, &region);
    EXPECT_EQ(tray.lowerHalfShare, 0.0f);

    ImageModAutoEnhance expected;
    FloatImage analysed = workedHistogram();
    expected.processAnalysisFloat(analysed, nullptr);
    FilterRenderContext ctx;
    ctx.region = &region;
    EXPECT_TRUE(identical(target, rendered(expected, source, &ctx)));
    // Measured on the full picture instead, the correction differs.
    ImageModAutoEnhance own;
    own.analyze(source);
    EXPECT_FALSE(identical(target, rendered(own, source)));
}
