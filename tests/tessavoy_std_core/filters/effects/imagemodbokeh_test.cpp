#include "filters/effects/imagemodbokeh.h"

#include "filters/engine/imagemodvaranimator.h"
#include "filters/engine/processedimagestate.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace effectstest;

namespace {

void setFloat(ImageMod& filter, int index, float value)
{
    filter.variableAt(index)->floatData()->value = value;
}

void setPositioning(ImageModBokeh& bokeh, int index)
{
    bokeh.variableAt(3)->choiceData()->selectedIndex = index;
}

// A bokeh filter that has seen an analysis copy of the picture at 1/k of its size.
void analyse(ImageModBokeh& bokeh, const FloatImage& copy, float scale)
{
    FloatImage analysis = copy;
    analysis.scale = scale;
    bokeh.processAnalysisFloat(analysis, nullptr);
}

template <typename Image>
class BokehKernel : public testing::Test
{
};
TYPED_TEST_SUITE(BokehKernel, ImageTypes);

} // namespace

TEST(ImageModBokeh, Settings)
{
    ImageModBokeh bokeh;
    EXPECT_EQ(bokeh.name, GrowString("Bokeh Lights"));
    EXPECT_EQ(bokeh.title(), GrowString("Bokeh Lights"));
    EXPECT_EQ(bokeh.frameDuration(), 1.0f);
    EXPECT_TRUE(bokeh.needsAnalysisImage());
    EXPECT_FALSE(bokeh.placedOnImage());
    ASSERT_EQ(bokeh.variables.count, 5);
    EXPECT_EQ(bokeh.floatAt(0), 0.5f);
    EXPECT_EQ(bokeh.floatAt(1), 0.5f);
    EXPECT_EQ(bokeh.variableAt(2)->name, GrowString("Custom Coloring"));
    const ImageModVariableDataChoice* positioning = bokeh.variableAt(3)->choiceData();
    ASSERT_NE(positioning, nullptr);
    ASSERT_EQ(positioning->entryCount(), 3);
    EXPECT_EQ(positioning->shownName(ImageModBokeh::kHighlights), GrowString("Highlights"));
    EXPECT_EQ(positioning->shownName(ImageModBokeh::kWholeImage), GrowString("Whole Image"));
    EXPECT_EQ(positioning->selectedIndex, ImageModBokeh::kBlurredAreas);
    EXPECT_EQ(positioning->secondIndex, -1);
    EXPECT_EQ(bokeh.variableAt(4)->shownLabel(), GrowString("Remix"));
    ASSERT_EQ(bokeh.animators.count, 2);
    EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(bokeh.animators[0])->cycleFrames, 30);
    EXPECT_EQ(static_cast<ImageModVarAnimatorFloat*>(bokeh.animators[1])->cycleFrames, 3);
}

// The analysis pass keeps an 8-bit copy in the copy's layout, with its scale (the
// region's when there is one); a clone starts without one.
TEST(ImageModBokeh, AnalysisCopy)
{
    ImageModBokeh bokeh;
    FloatImage copy = picture<FloatImage>(4, 40, 30);
    copy.scale = 5.0f;
    bokeh.processAnalysisFloat(copy, nullptr);
    EXPECT_EQ(bokeh.analysisImage.width, 40);
    EXPECT_EQ(bokeh.analysisImage.layout, IntImage::RGBA);
    EXPECT_EQ(bokeh.analysisImage.depth, IntImage::Depth8);
    EXPECT_EQ(bokeh.analysisImage.data8()[5], static_cast<uint8_t>(copy.buffer[5]));
    EXPECT_EQ(bokeh.analysisScale, 5.0f);
    EXPECT_TRUE(identical(copy, picture<FloatImage>(4, 40, 30))); // nothing drawn

    ByteImage grey = picture<ByteImage>(1, 20, 10);
    RenderRegion region = partOf(20, 10, 0, 0, 7.0f);
    const FilterRenderContext ctx = contextWith(&region);
    bokeh.processAnalysisByte(grey, &ctx);
    EXPECT_EQ(bokeh.analysisImage.layout, IntImage::Grey);
    EXPECT_EQ(bokeh.analysisImage.height, 10);
    EXPECT_EQ(bokeh.analysisScale, 7.0f);

    std::unique_ptr<ImageMod> clone(bokeh.clone());
    EXPECT_EQ(static_cast<ImageModBokeh*>(clone.get())->analysisImage.width, 0);
}

TYPED_TEST(BokehKernel, NothingWithoutAnalysisOrDensity)
{
    const TypeParam image = picture<TypeParam>(3, 80, 60);
    ImageModBokeh bokeh;
    TypeParam out = image;
    process(bokeh, out, nullptr);
    EXPECT_TRUE(identical(out, image));

    analyse(bokeh, filled<FloatImage>(40, 30, 3, 128.0f), 2.0f);
    setFloat(bokeh, 1, 0.0f);
    process(bokeh, out, nullptr);
    EXPECT_TRUE(identical(out, image));
    EXPECT_TRUE(bokeh.layout(80, 60, 1.0f, nullptr).elements.empty());

    setFloat(bokeh, 1, 0.5f);
    setFloat(bokeh, 0, 0.0f);
    process(bokeh, out, nullptr);
    EXPECT_TRUE(identical(out, image));
}

// "Whole Image" accepts every candidate: exactly trunc(Density^2 x count0) lights, never
// more than count0.
TEST(ImageModBokeh, WholeImageTakesEveryCandidate)
{
    ImageModBokeh bokeh;
    setPositioning(bokeh, ImageModBokeh::kWholeImage);
    setFloat(bokeh, 4, 0.6f);
    analyse(bokeh, picture<FloatImage>(3, 200, 150), 4.0f);
    struct Case
    {
        float density;
        float share; // of count0
    };
    for (const Case c : {Case{0.5f, 0.25f}, Case{1.0f, 1.0f}, Case{0.3f, 0.09f}, Case{1.7f, 1.0f}, Case{NAN, 0.0f},
                         Case{-2.0f, 1.0f}}) {
        setFloat(bokeh, 1, c.density);
        const BokehLayout plan = bokeh.layout(800, 600, 1.0f, nullptr);
        ASSERT_GT(plan.candidates, 0);
        const int expected = c.density > 1.0f || c.density < -1.0f
                                 ? plan.candidates
                                 : static_cast<int>(c.density * c.density * static_cast<float>(plan.candidates));
        EXPECT_EQ(static_cast<int>(plan.elements.size()), c.density == c.density ? expected : 0) << c.density;
        EXPECT_NEAR(static_cast<float>(plan.elements.size()), c.share * plan.candidates, 1.0f) << c.density;
    }
}

// Variation 0 gives the smallest lights, 0.06 x the analysis base across; the fraction
// of the variation grows them to 0.3 x base. 1.5 and -0.5 share a fraction, not a seed.
TEST(ImageModBokeh, SizesFromTheVariationFraction)
{
    ImageModBokeh bokeh;
    setPositioning(bokeh, ImageModBokeh::kWholeImage);
    analyse(bokeh, picture<FloatImage>(3, 200, 150), 4.0f);
    const float base = 175.0f; // (200 + 150) / 2
    const float k = 4.0f;      // 800 / 200
    struct Case
    {
        float variation;
        float fraction;
    };
    for (const Case c : {Case{0, 0}, Case{0.999f, 0.999f}, Case{7.25f, 0.25f}, Case{-0.75f, 0.25f}}) {
        setFloat(bokeh, 4, c.variation);
        const BokehLayout plan = bokeh.layout(800, 600, 1.0f, nullptr);
        EXPECT_EQ(plan.base, base);
        EXPECT_EQ(plan.size, static_cast<int>(base * 0.3f * (0.8f * c.fraction + 0.2f) * k)) << c.variation;
        EXPECT_LE(plan.edge, plan.size * 0.25f);
    }
    setFloat(bokeh, 4, 0);
    EXPECT_NEAR(bokeh.layout(800, 600, 1.0f, nullptr).size, 0.06f * base * k, 1.0f);

    setFloat(bokeh, 4, 1.5f);
    const BokehLayout one = bokeh.layout(800, 600, 1.0f, nullptr);
    setFloat(bokeh, 4, -0.5f);
    const BokehLayout other = bokeh.layout(800, 600, 1.0f, nullptr);
    EXPECT_EQ(one.size, other.size);
    ASSERT_FALSE(one.elements.empty());
    EXPECT_NE(one.elements[0].x, other.elements[0].x);
}

// "Blurred Areas" keeps the lights off the busy half of the copy while candidates there
// fail; "Highlights" on a black picture places them anyway once its threshold reaches 0.
TEST(ImageModBokeh, PositioningTests)
{
    // The left half a fine checkerboard: every probe (5 pixels away at scale 4) of a
    // cell there sees the other colour.
    FloatImage copy = filled<FloatImage>(200, 150, 3, 90.0f);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x)
            for (int k = 0; k < 3; ++k)
                setSample(copy, x, y, k, (x + y) % 2 ? 255.0f : 0.0f);
    ImageModBokeh bokeh;
    setFloat(bokeh, 1, 0.3f);
    analyse(bokeh, copy, 4.0f);
    const BokehLayout smooth = bokeh.layout(800, 600, 1.0f, nullptr);
    ASSERT_FALSE(smooth.elements.empty());
    for (const LightElement& light : smooth.elements)
        EXPECT_GE(light.x, 100 * 4.0f) << light.y;

    ImageModBokeh highlights;
    setPositioning(highlights, ImageModBokeh::kHighlights);
    analyse(highlights, filled<FloatImage>(200, 150, 3, 0.0f), 4.0f);
    const BokehLayout dark = highlights.layout(800, 600, 1.0f, nullptr);
    EXPECT_EQ(static_cast<int>(dark.elements.size()), static_cast<int>(0.25f * dark.candidates));
}

TYPED_TEST(BokehKernel, LightsRepeatAndKeepAlpha)
{
    const TypeParam image = picture<TypeParam>(4, 120, 90);
    FloatImage analysis(40, 30, 3);
    analysis.sampleNearestFromBytes(picture<ByteImage>(3, 120, 90));
    for (const float variation : {0.0f, 3.0f}) {
        ImageModBokeh bokeh;
        setPositioning(bokeh, ImageModBokeh::kWholeImage);
        setFloat(bokeh, 4, variation);
        analyse(bokeh, analysis, 3.0f);
        TypeParam once = image;
        process(bokeh, once, nullptr);
        TypeParam twice = image;
        process(bokeh, twice, nullptr);
        EXPECT_FALSE(identical(once, image)) << variation;
        EXPECT_TRUE(identical(once, twice)) << variation;
        for (int y = 0; y < 90; y += 3)
            for (int x = 0; x < 120; x += 3)
                ASSERT_EQ(sampleAt(once, x, y, 3), sampleAt(image, x, y, 3));
    }
}

// The stack render hands its clone the analysis copy first (200 pixels on the long side,
// scale 3 for a 600-pixel picture) and then draws with it: the lights of a filter that
// saw the same copy.
TEST(ImageModBokeh, ThroughTheStackRender)
{
    const FloatImage source = picture<FloatImage>(3, 600, 400);
    ImageModBokeh bokeh;
    setPositioning(bokeh, ImageModBokeh::kWholeImage);
    GrowArray<ImageMod*> list;
    list.append(&bokeh);
    ProcessedImageState state(false, 256);
    FloatImage input = source;
    FloatImage target;
    state.start(list, &input, &target, 0, nullptr);
    EXPECT_EQ(bokeh.analysisImage.width, 0); // the tray's filter is never run

    ImageModBokeh direct;
    setPositioning(direct, ImageModBokeh::kWholeImage);
    FloatImage analysis(200, 133, 3);
    analysis.sampleNearest(source);
    analysis.scale = 3.0f;
    direct.processAnalysisFloat(analysis, nullptr);
    FloatImage expected = source;
    direct.processFloat(expected, nullptr);
    EXPECT_FALSE(identical(expected, source));
    EXPECT_TRUE(identical(target, expected));
}
